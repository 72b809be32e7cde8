// The evaluation worker: request copies, the order of its checks, and shut-down while it runs.
#include "api/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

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

}  // namespace
}  // namespace zuzizi
