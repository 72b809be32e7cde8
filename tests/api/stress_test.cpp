// The evaluation worker under stress: stops at random moments, every export while busy, exports
// from inside the callback, repeated and concurrent stops. Each scenario runs ZUZIZI_STRESS_CYCLES
// cycles (2000 unless set) with random pauses of up to 2 ms.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

int stressCycles()
{
    const char* text = std::getenv("ZUZIZI_STRESS_CYCLES");
    int cycles = 0;
    if (text != nullptr) std::from_chars(text, text + std::strlen(text), cycles);
    return cycles > 0 ? cycles : 2000;
}

// Random pauses of 0 to 2 ms; the seed goes into every failure message.
class Pauses {
public:
    Pauses() : seed_(std::random_device{}()), engine_(seed_) {}

    void pause() { std::this_thread::sleep_for(std::chrono::microseconds(delay_(engine_))); }
    [[nodiscard]] std::string seedText() const { return "seed " + std::to_string(seed_); }

private:
    unsigned seed_;
    std::mt19937 engine_;
    std::uniform_int_distribution<int> delay_{0, 2000};
};

// A stopped worker ends at its next poll, which qvStopEvaluation normally waits for. Should it
// outlast that wait, the next cycle waits here instead of being refused as busy.
void waitUntilIdle()
{
    for (int i = 0; i < 300000 && qvGetNumPacks() == -1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

double valueOf(const char* pack, const char* name)
{
    double value = -1;
    EXPECT_EQ(qvGetValue(0, pack, name, &value), 0) << pack << '.' << name;
    return value;
}

// A listing as text: the slots' heads and the bodies, each on a line.
std::string listing(int32_t count, int32_t (*list)(char*, char**), int32_t& status)
{
    if (count <= 0) {
        status = 0;
        return {};
    }
    std::vector<char> heads(static_cast<std::size_t>(count) * QV_SLOT_SIZE, '#');
    std::vector<std::array<char, 256>> bodyBuffers(static_cast<std::size_t>(count));
    std::vector<char*> bodies;
    for (auto& buffer : bodyBuffers) {
        buffer.fill('#');
        bodies.push_back(buffer.data());
    }
    status = list(heads.data(), bodies.data());
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        text.append(heads.data() + static_cast<std::size_t>(i) * QV_SLOT_SIZE).append("=");
        text.append(bodies[static_cast<std::size_t>(i)]).append("\n");
    }
    return text;
}

// Everything an idle host reads back: the counts, the listings, and the status and exact value
// of each named statement.
std::vector<std::string> workspaceState(const std::vector<std::pair<const char*, const char*>>& names)
{
    std::vector<std::string> state;
    state.push_back("packs " + std::to_string(qvGetNumPacks()));
    state.push_back("functions " + std::to_string(qvGetNumFunctions()));
    state.push_back("constants " + std::to_string(qvGetNumConstants()));
    int32_t status = -1;
    state.push_back(listing(qvGetNumFunctions(), qvGetUserFunctions, status));
    state.push_back("function listing " + std::to_string(status));
    state.push_back(listing(qvGetNumConstants(), qvGetUserConstants, status));
    state.push_back("constant listing " + std::to_string(status));
    for (const auto& [pack, name] : names) {
        double value = 0;
        status = qvGetValue(0, pack, name, &value);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        state.push_back(std::string(pack) + '.' + name + ' ' + std::to_string(status) + ' ' +
                        std::to_string(status == 0 ? bits : 0));
    }
    return state;
}

// The settings of every scenario: r integrates sqrt from 0 by trapezoids at the finest tolerance,
// which refines for as long as it is let run. Restored afterwards for the tests that follow.
class Stress : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qvDeleteAllPacks(), 0);
        ASSERT_EQ(qvDeleteAllFunctions(), 0);
        ASSERT_EQ(qvDeleteAllConstants(), 0);
        ASSERT_EQ(qvSetIntegrationMethod(0, 2.220446049250313e-15, 60, 5), 0);
        ASSERT_EQ(qvDeclareFunction("g(x)=sqrt(x)"), 0);
        ASSERT_EQ(qvDeclarePack(0, "P"), 0);
        ASSERT_EQ(qvAddExpression(0, "P", "a=a+1;r=g$(0,1)"), 0);
        reports.clear();
    }

    void TearDown() override
    {
        qvStopEvaluation();
        waitUntilIdle();
        EXPECT_EQ(qvSetIntegrationMethod(0, 1e-05, 20, 5), 0);
        EXPECT_EQ(qvSetIntegrationMethod(1, 1e-05, 20, 5), 0);
        EXPECT_EQ(qvDeleteAllPacks(), 0);
        EXPECT_EQ(qvDeleteAllFunctions(), 0);
        EXPECT_EQ(qvDeleteAllConstants(), 0);
    }

    const int cycles_ = stressCycles();
    Pauses pauses_;
};

// First in the file: in a process that has never evaluated, stops from two threads at once do
// nothing, and the first evaluation afterwards reports once, its first stop once more.
TEST_F(Stress, StopsBeforeAnyEvaluationDoNothing)
{
    SCOPED_TRACE(pauses_.seedText());
    for (int cycle = 0; cycle < cycles_; ++cycle) {
        std::thread other(qvStopEvaluation);
        qvStopEvaluation();
        other.join();
    }
    EXPECT_EQ(qvGetNumPacks(), 1);
    EXPECT_EQ(valueOf("P", "a"), 0);
    ASSERT_EQ(qvDeclarePack(0, "W"), 0);
    ASSERT_EQ(qvAddExpression(0, "W", "t=1"), 0);
    EXPECT_EQ(evaluateAndWait("W", "t"), 0);
    qvStopEvaluation();
    qvStopEvaluation();
    EXPECT_EQ(reports.snapshot(), (std::vector<int32_t>{0, 3}));
}

// The stop lands anywhere: before the worker's first step, in a's plain arithmetic or inside the
// integral. The integral's loop sees the flag in each case, so the only report is the stop's 3,
// from the stopping thread, and r is never written; a shows that every worker ran.
TEST_F(Stress, StopAtARandomMomentReportsThreeOnce)
{
    SCOPED_TRACE(pauses_.seedText());
    ASSERT_EQ(qvSetInitValue(0, "P", "r", -1), 0);
    for (int cycle = 0; cycle < cycles_; ++cycle) {
        SCOPED_TRACE(cycle);
        reports.clear();
        ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "P", "r"), 0);
        pauses_.pause();
        qvStopEvaluation();
        ASSERT_EQ(reports.snapshot(), std::vector<int32_t>{3});
        ASSERT_EQ(reports.lastThread(), std::this_thread::get_id());
        waitUntilIdle();
    }
    EXPECT_EQ(valueOf("P", "a"), cycles_);
    EXPECT_EQ(valueOf("P", "r"), -1);
}

// An integral of a few milliseconds, so the stop lands before, during or after its end. Stopped
// inside the loop: the stop's 3 alone and r untouched. Ended first: the worker's own report with
// the unhurried run's status, then the stop's 3, and r as that run left it.
TEST_F(Stress, StopRacingTheEndReportsOneOfTwoWays)
{
    SCOPED_TRACE(pauses_.seedText());
    ASSERT_EQ(qvSetIntegrationMethod(1, 3e-04, 20, 5), 0);
    ASSERT_EQ(qvSetInitValue(0, "P", "r", -1), 0);
    const int32_t unhurried = evaluateAndWait("P", "r");
    const double reference = valueOf("P", "r");
    ASSERT_NE(reference, -1);

    int stoppedInside = 0;
    for (int cycle = 0; cycle < cycles_; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(qvSetInitValue(0, "P", "r", -1), 0);
        reports.clear();
        ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "P", "r"), 0);
        pauses_.pause();
        qvStopEvaluation();
        const std::vector<int32_t> statuses = reports.snapshot();
        waitUntilIdle();
        if (statuses == std::vector<int32_t>{3}) {
            ++stoppedInside;
            ASSERT_EQ(valueOf("P", "r"), -1);
        } else {
            ASSERT_EQ(statuses, (std::vector<int32_t>{unhurried, 3}));
            ASSERT_EQ(valueOf("P", "r"), reference);
        }
    }
    EXPECT_EQ(valueOf("P", "a"), cycles_ + 1);
    std::printf("stopped inside the integral %d times, after its end %d times\n", stoppedInside,
                cycles_ - stoppedInside);
}

struct BusyCall {
    const char* name;
    std::function<int32_t()> call;
    int32_t expected;
};

// Every guarded export, each aimed at something it would change: while the integral runs each
// refuses, and once it is stopped the host reads back exactly what it read before.
TEST_F(Stress, EveryExportWhileBusyRefusesAndChangesNothing)
{
    SCOPED_TRACE(pauses_.seedText());
    ASSERT_EQ(qvDeclareFunction("c3(x)=x^3"), 0);
    ASSERT_EQ(qvDeclareFunction("lin(x)=2x+1"), 0);
    ASSERT_EQ(qvDeclareConstant("k=5"), 0);
    ASSERT_EQ(qvDeclarePack(0, "Q"), 0);
    ASSERT_EQ(qvAddExpression(0, "Q", "b=2;c=b*k"), 0);
    ASSERT_EQ(evaluateAndWait("Q", "c"), 0);
    // The settings show in these values: degrees, Ridders differentiation, trapezoid integration.
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    ASSERT_EQ(qvAddExpression(0, "S", "s=sin(30);d=c3'(2);i=lin$(0,3)"), 0);
    ASSERT_EQ(evaluateAndWait("S", "i"), 0);
    const std::vector<std::pair<const char*, const char*>> names = {
        {"P", "r"}, {"Q", "b"}, {"Q", "c"}, {"Q", "z"}, {"Q", "a"},
        {"S", "s"}, {"S", "d"}, {"S", "i"}, {"Z", "b"}};
    const std::vector<std::string> settled = workspaceState(names);
    const std::string functions = settled[3];
    const int32_t builtInFunctions = qvGetNumBuiltInFunctions();
    const int32_t builtInConstants = qvGetNumBuiltInConstants();

    double value = -7;
    std::array<char, 65> output{};
    output.fill('#');
    std::array<char, QV_SLOT_SIZE> head{};
    std::array<char, 64> body{};
    char* bodies[] = {body.data()};
    const BusyCall calls[] = {
        {"qvDeclarePack", [] { return qvDeclarePack(0, "Z"); }, 2},
        {"qvGetNumPacks", [] { return qvGetNumPacks(); }, -1},
        {"qvDeletePack", [] { return qvDeletePack(0, "Q"); }, 2},
        {"qvDeleteAllPacks", [] { return qvDeleteAllPacks(); }, 2},
        {"qvCopyPack", [] { return qvCopyPack(0, "P", 0, "Q"); }, 2},
        {"qvMergePack", [] { return qvMergePack(0, "P", 0, "Q"); }, 2},
        {"qvInsertPack", [] { return qvInsertPack(0, "P", 0, "Q", 0, "b", 1); }, 2},
        {"qvAddExpression", [] { return qvAddExpression(0, "Q", "z=1"); }, 2},
        {"qvSetExpression", [] { return qvSetExpression(0, "Q", "b=3"); }, 2},
        {"qvSetExpressionCte", [] { return qvSetExpressionCte(0, "Q", "b", 4); }, 2},
        {"qvSetInitValue", [] { return qvSetInitValue(0, "Q", "c", 5); }, 2},
        {"qvDeleteExpression", [] { return qvDeleteExpression(0, "Q", "c"); }, 2},
        {"qvDeleteAllExpressions", [] { return qvDeleteAllExpressions(0, "Q"); }, 2},
        {"qvGetValue", [&value] { return qvGetValue(0, "Q", "b", &value); }, 2},
        {"qvEvaluateExpression", [] { return qvEvaluateExpression(recordStatus, 0, "Q", "c"); },
         2},
        {"qvDeclareFunction", [] { return qvDeclareFunction("h(x)=x"); }, 2},
        {"qvSetFunction", [] { return qvSetFunction("lin", "x"); }, 2},
        {"qvDeleteFunction", [] { return qvDeleteFunction("lin"); }, 2},
        {"qvDeleteAllFunctions", [] { return qvDeleteAllFunctions(); }, 2},
        {"qvDeclareConstant", [] { return qvDeclareConstant("k2=1"); }, 2},
        {"qvSetConstant", [] { return qvSetConstant("k", 9); }, 2},
        {"qvSetConstantExpression", [] { return qvSetConstantExpression("k", "7"); }, 2},
        {"qvDeleteConstant", [] { return qvDeleteConstant("k"); }, 2},
        {"qvDeleteAllConstants", [] { return qvDeleteAllConstants(); }, 2},
        {"qvGetNumConstants", [] { return qvGetNumConstants(); }, -1},
        {"qvGetUserConstants", [&] { return qvGetUserConstants(head.data(), bodies); }, 2},
        {"qvBaseNumConvers", [&] { return qvBaseNumConvers("255", 10, output.data(), 16, 8); },
         2},
        {"qvGrayConversion", [&] { return qvGrayConversion("5", output.data(), 10, 0); }, 2},
        {"qvSetAngleMode", [] { return qvSetAngleMode(0); }, 2},
        {"qvSetDerivativeMethod", [] { return qvSetDerivativeMethod(1, 0.5, 9); }, 2},
        {"qvSetIntegrationMethod", [] { return qvSetIntegrationMethod(3, 1e-05, 20, 5); }, 2},
        // These read only what the worker never writes, and answer while it runs.
        {"qvGetNumFunctions", [] { return qvGetNumFunctions(); }, 3},
        {"qvGetUserFunctions",
         [&functions] {
             int32_t status = -1;
             return listing(qvGetNumFunctions(), qvGetUserFunctions, status) == functions
                        ? status
                        : -2;
         },
         0},
        {"qvGetNumBuiltInFunctions", [] { return qvGetNumBuiltInFunctions(); }, builtInFunctions},
        {"qvGetNumBuiltInConstants", [] { return qvGetNumBuiltInConstants(); }, builtInConstants},
    };

    for (int cycle = 0; cycle < cycles_; ++cycle) {
        SCOPED_TRACE(cycle);
        reports.clear();
        ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "P", "r"), 0);
        pauses_.pause();
        for (const BusyCall& c : calls) {
            SCOPED_TRACE(c.name);
            ASSERT_EQ(c.call(), c.expected);
        }
        ASSERT_EQ(value, -7);
        ASSERT_EQ(output[0], '#');
        ASSERT_EQ(head[0], '\0');
        qvStopEvaluation();
        ASSERT_EQ(reports.snapshot(), std::vector<int32_t>{3});
        waitUntilIdle();
        ASSERT_EQ(workspaceState(names), settled);
    }
    EXPECT_EQ(valueOf("P", "a"), cycles_);
    EXPECT_EQ(evaluateAndWait("S", "i"), 0);
    EXPECT_EQ(workspaceState(names), settled);
}

// What the callbacks of one cycle do besides reporting.
enum class InCallback : int { kReadAndChange, kRequestAgain, kStop, kCount };

std::atomic<int> inCallbackMode{0};
std::atomic<int> inCallbackFailures{0};
std::atomic<double> expectedN{0};

void check(bool holds)
{
    if (!holds) ++inCallbackFailures;
}

// The worker's callback, busy flag down: reads the new value and changes the workspace, requests
// the next evaluation, or stops (which calls this again, with 3, on the same thread). It reports
// last, once it has made its calls.
void busyHostCallback(int32_t status)
{
    if (status == 0) {
        double n = -1;
        check(qvGetValue(0, "N", "n", &n) == 0 && n == expectedN.load());
        switch (static_cast<InCallback>(inCallbackMode.load())) {
        case InCallback::kReadAndChange:
            check(qvDeclarePack(0, "T") == 0);
            check(qvAddExpression(0, "T", "t=1") == 0);
            check(qvGetNumPacks() == 3);
            check(qvDeletePack(0, "T") == 0);
            check(qvSetConstant("k", n) == 0);
            break;
        case InCallback::kRequestAgain:
            expectedN = n + 1;
            check(qvEvaluateExpression(recordStatus, 0, "N", "n") == 0);
            break;
        case InCallback::kStop:
            qvStopEvaluation();
            break;
        default:
            check(false);
        }
    } else if (status == 3) {
        // From the stopping thread, the worker's or the host's; the worker has ended or is
        // leaving its own callback, in which nothing changes the workspace any more.
        check(qvGetNumFunctions() == 1);
    }
    reports.record(status);
}

// The same evaluations with every kind of callback, and stops of a running integral whose 3 is
// received by a callback that calls exports on the stopping thread.
TEST_F(Stress, ExportsFromInsideTheCallback)
{
    SCOPED_TRACE(pauses_.seedText());
    ASSERT_EQ(qvDeclareConstant("k=0"), 0);
    ASSERT_EQ(qvDeclarePack(0, "N"), 0);
    ASSERT_EQ(qvAddExpression(0, "N", "n=n+1"), 0);
    inCallbackFailures = 0;
    double n = 0;
    const std::vector<int32_t> expected[] = {{0}, {0, 0}, {3, 0}};
    for (int cycle = 0; cycle < cycles_; ++cycle) {
        SCOPED_TRACE(cycle);
        reports.clear();
        const int mode = cycle % (static_cast<int>(InCallback::kCount) + 1);
        if (mode == static_cast<int>(InCallback::kCount)) {
            ASSERT_EQ(qvEvaluateExpression(busyHostCallback, 0, "P", "r"), 0);
            pauses_.pause();
            qvStopEvaluation();
            ASSERT_EQ(reports.snapshot(), std::vector<int32_t>{3});
            waitUntilIdle();
            continue;
        }
        inCallbackMode = mode;
        expectedN = ++n;
        ASSERT_EQ(qvEvaluateExpression(busyHostCallback, 0, "N", "n"), 0);
        const std::vector<int32_t>& statuses = expected[mode];
        ASSERT_TRUE(reports.waitFor(statuses.size()));
        ASSERT_EQ(reports.snapshot(), statuses);
        if (mode == static_cast<int>(InCallback::kRequestAgain)) ++n;
        ASSERT_EQ(inCallbackFailures, 0);
    }
    // The last worker may still be leaving its callback; a stop waits for it.
    qvStopEvaluation();
    EXPECT_EQ(valueOf("N", "n"), n);
    EXPECT_EQ(qvGetNumPacks(), 2);
}

// Two stops, one after the other or from two threads at once: the running integral is stopped
// and 3 is reported once. A third stop afterwards still does nothing.
TEST_F(Stress, DoubleStopsReportOnce)
{
    SCOPED_TRACE(pauses_.seedText());
    for (int cycle = 0; cycle < cycles_; ++cycle) {
        SCOPED_TRACE(cycle);
        reports.clear();
        ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "P", "r"), 0);
        pauses_.pause();
        if (cycle % 2 == 0) {
            qvStopEvaluation();
            qvStopEvaluation();
        } else {
            std::thread other(qvStopEvaluation);
            qvStopEvaluation();
            other.join();
        }
        ASSERT_TRUE(reports.waitFor(1));
        qvStopEvaluation();
        ASSERT_EQ(reports.snapshot(), std::vector<int32_t>{3});
        waitUntilIdle();
    }
    EXPECT_EQ(valueOf("P", "a"), cycles_);
}

}  // namespace
