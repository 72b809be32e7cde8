// qvGetSeriesShareable through the public interface: which series have items independent of one
// another (a leftover variable and rand make them dependent, host functions do not, thread-safe or
// not), its refusals, and the busy state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

double halve(const double* arguments, int32_t, void*, int32_t*)
{
    return arguments[0] * 0.5;
}

// Waits until the test lets it go, so that an evaluation is running meanwhile.
std::atomic<bool> entered{false};
std::atomic<bool> released{false};

double waitForRelease(const double* arguments, int32_t, void*, int32_t*)
{
    entered.store(true);
    while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return arguments[0];
}

class SeriesShareable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qvDeleteAllPacks(), 0);
        ASSERT_EQ(qvDeleteAllFunctions(), 0);
        ASSERT_EQ(qvDeleteAllConstants(), 0);
        ASSERT_EQ(qvDeclareHostFunctionWithFlags("hs", 1, halve, nullptr, QV_HOST_THREAD_SAFE), 0);
        ASSERT_EQ(qvDeclareHostFunction("hu", 1, halve, nullptr), 0);
        ASSERT_EQ(qvDeclareHostFunction("hw", 1, waitForRelease, nullptr), 0);
        ASSERT_EQ(qvDeclareFunction("f(u)=u*u+1"), 0);
        ASSERT_EQ(qvDeclareFunction("g(u)=u+rand(0,u)"), 0);
        ASSERT_EQ(qvDeclareFunction("h(u)=hu(u)+f(u)"), 0);
        reports.clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(qvDeleteAllPacks(), 0);
        EXPECT_EQ(qvDeleteAllFunctions(), 0);
        EXPECT_EQ(qvDeleteAllConstants(), 0);
        for (const char* name : {"hs", "hu", "hw"}) EXPECT_EQ(qvDeleteHostFunction(name), 0);
    }
};

TEST_F(SeriesShareable, TellsIndependentItems)
{
    struct Case {
        const char* statements;
        const char* target;
        int32_t shareable;
    };
    const Case cases[] = {
        {"x=1;r=x*x+sin(x)", "r", 1}, {"x=1;a=x+1;r=a*2", "r", 1},
        {"x=1;r=f(x)", "r", 1},       {"x=1;r=hs(x)", "r", 1},
        {"x=1;r=hu(x)", "r", 1},  // each process calls its own host functions
        {"x=1;r=h(x)", "r", 1},       {"x=1;n=n+x", "n", 0},  // n holds what the previous item left
        {"x=1;n=n+1;r=n*x", "r", 0},  {"x=1;r=x+rand(0,1)", "r", 0},
        {"x=1;r=g(x)", "r", 0},       // rand reached through a user function
        {"x=1;r=x*2;n=n+1", "r", 1},  // the statement after the target is not evaluated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements);
        ASSERT_EQ(qvDeclarePack(0, "P"), 0);
        ASSERT_EQ(qvAddExpression(0, "P", c.statements), 0);
        int32_t shareable = -1;
        EXPECT_EQ(qvGetSeriesShareable(0, "P", c.target, "x", &shareable), 0);
        EXPECT_EQ(shareable, c.shareable);
        ASSERT_EQ(qvDeletePack(0, "P"), 0);
    }
}

TEST_F(SeriesShareable, Refusals)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "x=1;r=x+1"), 0);
    struct Case {
        const char* pack;
        const char* target;
        const char* variable;
        int32_t status;
    };
    const Case cases[] = {
        {"Q", "r", "x", 257}, {nullptr, "r", "x", 257}, {"P", "s", "x", 773},
        {"P", "r", "y", 773}, {"P", nullptr, "x", 773},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pack ? c.pack : "(null)") << " "
                                        << (c.target ? c.target : "(null)") << " " << c.variable);
        int32_t shareable = -7;
        EXPECT_EQ(qvGetSeriesShareable(0, c.pack, c.target, c.variable, &shareable), c.status);
        EXPECT_EQ(shareable, -7);
    }
    // A null output pointer is not written through; the status still tells.
    EXPECT_EQ(qvGetSeriesShareable(0, "P", "r", "x", nullptr), 0);
}

TEST_F(SeriesShareable, BusyWhileAnEvaluationRuns)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "x=1;r=x+1;w=hw(x)"), 0);
    entered.store(false);
    released.store(false);
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "P", "w"), 0);
    while (!entered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int32_t shareable = -7;
    EXPECT_EQ(qvGetSeriesShareable(0, "P", "r", "x", &shareable), 2);
    EXPECT_EQ(shareable, -7);
    released.store(true);
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_EQ(reports.snapshot().front(), 0);
    EXPECT_EQ(qvGetSeriesShareable(0, "P", "r", "x", &shareable), 0);
    EXPECT_EQ(shareable, 1);
}

}  // namespace
