// Start-up and shut-down of the library instance.
#include "api/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "api/context.h"
#include "workspace/pack.h"

namespace zuzizi {
namespace {

// Returns the whole stream from its first byte, wherever the last write left the position. The
// character stays an int until after the EOF test, so a 0xFF byte is not taken for the end.
std::string readAll(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(char(c));
    return text;
}

// Needs a running instance on entry. Its workspace address and built-in count are noted first, so
// a refused start that rebuilt either would show.
TEST(Platform, SecondStartUpIsRefusedAndLeavesTheInstance)
{
    LibraryContext& ctx = context();
    ASSERT_EQ(ctx.instanceCount, 1);
    Workspace* live = ctx.workspace.get();
    std::size_t builtIns = ctx.builtIns.size();

    std::FILE* errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    EXPECT_FALSE(startUp(errors));
    std::string message = readAll(errors);
    std::fclose(errors);

    const std::string prefix = "Cannot launch more QV-Zuzizi instances: ";
    // Searching backwards from position 0 can match only there, so a result of 0 means that the
    // message starts with the prefix.
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    // The extra 1 is the closing newline, so some reason must stand between prefix and newline.
    EXPECT_GT(message.size(), prefix.size() + 1);
    EXPECT_EQ(message.back(), '\n');
    EXPECT_EQ(ctx.instanceCount, 1);
    EXPECT_EQ(ctx.workspace.get(), live);
    EXPECT_EQ(ctx.builtIns.size(), builtIns);
}

TEST(Platform, ShutDownFromAnotherThreadReleasesNothing)
{
    LibraryContext& ctx = context();
    Workspace* live = ctx.workspace.get();
    std::thread other([] { shutDown(); });
    // The join comes before the context is read, so the checks see the finished call and do not
    // race with it.
    other.join();
    EXPECT_EQ(ctx.instanceCount, 1);
    EXPECT_EQ(ctx.workspace.get(), live);
    EXPECT_NE(ctx.ownerThread, 0);
}

TEST(Platform, ShutDownReleasesEverythingAndStartUpBuildsAnew)
{
    LibraryContext& ctx = context();
    // A pack and a function are planted so that the empty lists after the restart prove a new
    // workspace. The test ends with an instance running again, which the other tests here rely on.
    ctx.workspace->packs.push_back(Pack{});
    Pack function;
    function.name.push_back('f');
    function.isNamed = true;
    ctx.workspace->functionPacks.push_back(std::move(function));
    shutDown();
    EXPECT_EQ(ctx.instanceCount, 0);
    EXPECT_EQ(ctx.workspace, nullptr);
    EXPECT_TRUE(ctx.builtIns.empty());
    EXPECT_EQ(ctx.ownerThread, 0);

    ASSERT_TRUE(startUp());
    EXPECT_EQ(ctx.instanceCount, 1);
    EXPECT_EQ(ctx.ownerThread, currentThreadId());
    ASSERT_NE(ctx.workspace, nullptr);
    EXPECT_TRUE(ctx.workspace->packs.empty());
    EXPECT_TRUE(ctx.workspace->functionPacks.empty());
}

TEST(Platform, ThreadIdentifiersComeFromTheKernel)
{
    std::int32_t here = currentThreadId();
    std::int32_t there = 0;
    std::thread other([&there] { there = currentThreadId(); });
    other.join();
    EXPECT_GT(here, 0);
    EXPECT_GT(there, 0);
    EXPECT_NE(here, there);
}

}  // namespace
}  // namespace zuzizi
