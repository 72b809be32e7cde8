// The evaluation worker: request copies, the order of its checks, shut-down while it runs, and the
// stack a parked thread keeps.
#include "api/worker.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "api/platform.h"
#include "workspace/pack.h"

namespace zuzizi {
namespace {

TEST(Worker, RequestNamesAreCopiedOrMarkedTooLong)
{
    EvaluationRequest request;
    const std::string longest(128, 'n');
    storeRequest(request, 9, longest, "s");
    EXPECT_EQ(request.packHandle, 9);
    EXPECT_EQ(std::string(request.packName.data()), longest);
    EXPECT_FALSE(request.packNameTooLong);
    EXPECT_EQ(std::string(request.statementName.data()), "s");

    for (std::size_t length : {129, 131, 132, 1000}) {
        SCOPED_TRACE(length);
        const std::string tooLong(length, 'n');
        storeRequest(request, 0, tooLong, tooLong);
        EXPECT_TRUE(request.packNameTooLong);
        EXPECT_TRUE(request.statementNameTooLong);
        EXPECT_EQ(request.packName[0], '\0');
        EXPECT_EQ(request.statementName[0], '\0');
    }
}

TEST(Worker, EvaluateRequestChecksPackThenStatement)
{
    Workspace workspace;
    Pack built;
    built.handle = 3;
    built.expressions.push_back(Expression{"a", "2", 0});
    Pack& pack = workspace.packs.push_back(std::move(built));
    const std::string tooLong(129, 'a');
    const struct {
        std::int32_t handle;
        std::string statement;
        std::string pack;
        int status;
    } cases[] = {
        {3, "a", "", 0},
        {4, "a", "", 257},
        {4, tooLong, "", 257},  // the pack is looked for first
        {3, tooLong, "", 773},
        {3, "b", "", 773},
        {3, "a", tooLong, 257},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EvaluationRequest request;
        storeRequest(request, c.handle, c.pack, c.statement);
        EXPECT_EQ(toInt(evaluateRequest(workspace, request)), c.status);
    }
    EXPECT_EQ(pack.expressions.front().value, 2);
}

std::atomic<int> reported{0};
std::atomic<int> lastStatus{-1};

void report(int32_t status)
{
    lastStatus = status;
    ++reported;
}

TEST(Worker, ShutDownWaitsForTheRunningWorker)
{
    LibraryContext& ctx = context();
    Pack built;
    built.name = std::string("slow");
    built.isNamed = true;
    Pack& pack = ctx.workspace->packs.push_back(std::move(built));
    std::string sum = "1";
    for (int i = 0; i < 200000; ++i) sum += "+1";
    for (int i = 0; i < 10; ++i) {
        pack.expressions.push_back(Expression{std::to_string(i).insert(0, 1, 's'), sum, 0});
    }

    reported = 0;
    ASSERT_EQ(qvEvaluateExpression(report, 0, "slow", "s9"), 0);
    shutDown();
    // The worker ended, callback made, before the workspace was released.
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(lastStatus, 0);
    EXPECT_EQ(ctx.workspace, nullptr);
    EXPECT_EQ(ctx.busy.load(), 0);
    EXPECT_EQ(ctx.stop.load(), 0);

    ASSERT_TRUE(startUp());
    // A new instance has no worker: a stop does nothing.
    qvStopEvaluation();
    EXPECT_EQ(reported, 1);
}

// The resident pages of `thread`'s stack, leaving out the `kept` bytes at its top.
int residentStackPages(pthread_t thread, std::size_t kept)
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(thread, &attributes) != 0) return -1;
    void* low = nullptr;
    std::size_t size = 0;
    const int failed = pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    if (failed != 0 || size <= kept) return -1;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t length = (size - kept) / page * page;
    std::vector<unsigned char> resident(length / page);
    if (mincore(low, length, resident.data()) != 0) return -1;
    int count = 0;
    for (unsigned char flags : resident) count += flags & 1;
    return count;
}

// The resident stack pages of the worker below its top MiB, counted from inside its callback:
// the evaluation's frames are still there, since a thread gives them back only once parked.
std::atomic<int> residentInCallback{-1};

void reportWithStack(int32_t status)
{
    residentInCallback = residentStackPages(pthread_self(), std::size_t{1} << 20);
    report(status);
}

// A chain of user functions nests deep on the worker's stack; once the thread parks, the pages
// that deep evaluation touched are given back.
TEST(Worker, AParkedThreadKeepsOnlyTheTopOfItsStack)
{
    const int kChain = 3000;
    ASSERT_EQ(qvDeclareFunction("link0(x)=x+1"), 0);
    for (int i = 1; i < kChain; ++i) {
        std::string declaration = "link" + std::to_string(i);
        declaration += "(x)=link" + std::to_string(i - 1) + "(x)+1";
        ASSERT_EQ(qvDeclareFunction(declaration.c_str()), 0);
    }
    ASSERT_EQ(qvDeclarePack(0, "deep"), 0);
    const std::string statement = "r=link" + std::to_string(kChain - 1) + "(0)";
    ASSERT_EQ(qvAddExpression(0, "deep", statement.c_str()), 0);
    reported = 0;
    ASSERT_EQ(qvEvaluateExpression(reportWithStack, 0, "deep", "r"), 0);
    while (reported == 0) std::this_thread::yield();
    EXPECT_EQ(lastStatus, 0);
    // The deep evaluation left about a megabyte resident below the top MiB; 512 KiB at least.
    const auto page = static_cast<int>(sysconf(_SC_PAGESIZE));
    std::printf("resident stack pages in the callback: %d\n", residentInCallback.load());
    EXPECT_GE(residentInCallback.load(), (1 << 19) / page);

    LibraryContext& ctx = context();
    pthread_t thread{};
    {
        std::lock_guard lock(ctx.workersMutex);
        ASSERT_EQ(ctx.evaluationThreads.size(), 1u);
        thread = ctx.evaluationThreads.front()->handle;
    }
    // Megabytes of frames were touched; the thread gives them back a few milliseconds after it
    // parks. A sanitizer's runtime may keep a page or two of its own at the stack's low end.
    const int kFewPages = 16;
    int resident = -1;
    for (int tries = 0; tries < 1000; ++tries) {
        resident = residentStackPages(thread, std::size_t{1} << 20);
        if (resident >= 0 && resident <= kFewPages) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(resident, 0);
    EXPECT_LE(resident, kFewPages);
    EXPECT_EQ(qvDeleteAllPacks(), 0);
    EXPECT_EQ(qvDeleteAllFunctions(), 0);
}

}  // namespace
}  // namespace zuzizi
