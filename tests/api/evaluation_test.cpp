// Evaluation through the public interface: the language end to end, the worker, its callback and
// stopping it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

double valueOf(const char* pack, const char* name)
{
    double value = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(qvGetValue(0, pack, name, &value), 0) << name;
    return value;
}

// A pack whose evaluation takes long: many statements, each a long sum.
void declareSlowPack(const char* name)
{
    ASSERT_EQ(qvDeclarePack(0, name), 0);
    std::string sum = "1";
    for (int i = 0; i < 20000; ++i) sum += "+1";
    for (int i = 0; i < 40; ++i) {
        std::string statement(1, 's');
        statement.append(std::to_string(i)).append(1, '=').append(sum);
        ASSERT_EQ(qvAddExpression(0, name, statement.c_str()), 0);
    }
}

class Evaluation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qvDeleteAllPacks(), 0);
        reports.clear();
    }
    void TearDown() override { EXPECT_EQ(qvDeleteAllPacks(), 0); }
};

// First in the file: in a process that has not evaluated anything a stop does nothing.
TEST_F(Evaluation, StopBeforeAnyEvaluationDoesNothing)
{
    qvStopEvaluation();
    qvStopEvaluation();
    EXPECT_TRUE(reports.snapshot().empty());
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1"), 0);
    EXPECT_EQ(evaluateAndWait("P", "a"), 0);
}

TEST_F(Evaluation, HostDeclaresEvaluatesAndReads)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a = 2; b = a^2 + 3"), 0);
    EXPECT_EQ(evaluateAndWait("P", "b"), 0);
    EXPECT_EQ(valueOf("P", "a"), 2);
    EXPECT_EQ(valueOf("P", "b"), 7);

    // A pack addressed by its handle.
    ASSERT_EQ(qvDeclarePack(12, ""), 0);
    ASSERT_EQ(qvAddExpression(12, nullptr, "c=5;d=c*c"), 0);
    reports.clear();
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 12, nullptr, "d"), 0);
    ASSERT_TRUE(reports.waitFor(1));
    double d = 0;
    EXPECT_EQ(qvGetValue(12, "", "d", &d), 0);
    EXPECT_EQ(d, 25);
}

struct ValueCase {
    const char* statements;  // the last statement is the target, named r
    double r;
};

// Exact values: whole numbers, powers of ten and two, or one rounding from one.
const ValueCase kLanguage[] = {
    {"x=3; r=2x", 6},
    {"x=3; r=2(x+1)", 8},
    {"x=3; r=(x)(x+1)", 12},
    {"x=3; r=x(2)", 6},
    {"r=3!2", 12},
    {"r=(2)3", 6},
    {"r=2+3*4", 14},
    {"r=10-4-3", 3},
    {"r=2^3^2", 512},
    {"r=-2^2", 4},
    {"x=3; r=-x^2", 9},
    {"r=2^-1", 0.5},
    {"r=2*-3", -6},
    {"r=7\\2", 3},
    {"r=-7\\2", -4},
    {"r=7%3", 1},
    {"r=-7%3", -1},
    {"r=2E3", 2000},
    {"r=E3", 1000},
    {"r=2E-3", 0.002},
    {"r=2E+3", 2000},  // the "+" after E is dropped when the text is stored
    {"r=2^3E1", 1073741824},
    {"r=E2^3", 1e6},
    {"r=2E3E2", 2e300},
    {"r=2E3!", 2e6},
    {"r=2^3!", 64},
    {"r=3!", 6},
    {"Ex=4; r=Ex+1", 5},    // a name beginning with E
    {"xE2=4; r=xE2*2", 8},  // letters then digits: one name
    {"x2=4; r=x2E1", 40},   // the name x2, then the exponent operator
    {"x1=2; y=5; r=x1y", 10},
    {"a=2; b=a*3; r=b-a", 4},
};

TEST_F(Evaluation, Language)
{
    for (const ValueCase& c : kLanguage) {
        SCOPED_TRACE(c.statements);
        EXPECT_EQ(evaluateInFreshPack("L", c.statements), 0);
        EXPECT_DOUBLE_EQ(valueOf("L", "r"), c.r);
    }
}

struct StatusCase {
    const char* statements;
    int32_t status;
};

const StatusCase kStatuses[] = {
    {"r=1/0", 1027},
    {"r=1/1E-17", 1027},
    {"r=7.5\\2", 1032},
    {"r=7\\0", 1027},
    {"r=7%0.5", 1029},
    {"r=7%0", 1027},
    {"r=E400", 1025},
    {"r=-E400", 1025},
    {"r=10^400", 1025},
    {"r=-1E308*10", 1024},
    {"r=(-8)^(1/3)", 1026},
    {"r=171!", 1281},
    {"r=1.2.3", 1033},
    {"r=11111111111111111111111111111111111111111111111111111111111111111", 1034},  // 65 digits
    {"r=nowhere+1", 1035},
    {"r=.+1", 1038},  // a literal that is a lone decimal point
    {"x1=1; r=x1.5", 1038},
    {"r=1,2", 1321},
    {"r=2$(1)", 1545},
    {"r=2'", 1306},
    {"r=(1))+(1", 1038},
    {"r=-", 1038},
};

// Built-in names: the default angle mode is degrees. Reference values: sin 30° = 1/2, π to double
// precision, 8^(1/3) = 2, atan2(1, 1) = 45°; relative tolerance 1e-15.
const ValueCase kBuiltIns[] = {
    {"a=2; r=a^2+sin(30)", 4.5},  {"x=30; r=2sin(x)", 1},
    {"r=2PI", 6.283185307179586}, {"r=PI(2)", 6.283185307179586},  // a constant is an operand
    {"r=(2)sin(30)", 1},          {"r=nthroot(8,3.9)", 2},  // the integer argument is truncated
    {"r=atan2(1,1)", 45},         {"r=EXP1-EXP1", 0},       // a built-in name beginning with E
    {"Ei2=3; r=Ei2", 3},  // letters then digits: not the built-in Ei
};

TEST_F(Evaluation, BuiltInNames)
{
    for (const ValueCase& c : kBuiltIns) {
        SCOPED_TRACE(c.statements);
        EXPECT_EQ(evaluateInFreshPack("B", c.statements), 0);
        EXPECT_NEAR(valueOf("B", "r"), c.r, 1e-15 * std::fabs(c.r));
    }
}

const StatusCase kBuiltInStatuses[] = {
    {"r=2pi", 1035},  // names are case-sensitive
    {"r=sin", 1036},         {"r=sin+1", 1036},         {"r=sin'x", 1301},
    {"r=sin$1", 1536},       {"r=atan2(1)", 1038},      {"r=sin(1,2)", 1321},
    {"r=atan2$(0,1)", 1545}, {"r=nthroot'(8,3)", 1306}, {"r=betai'(1,2,3)", 1306},
};

TEST_F(Evaluation, BuiltInNameStatuses)
{
    for (const StatusCase& c : kBuiltInStatuses) {
        SCOPED_TRACE(c.statements);
        EXPECT_EQ(evaluateInFreshPack("S", c.statements), c.status);
    }
}

TEST_F(Evaluation, FailureStatusesReachTheCallback)
{
    for (const StatusCase& c : kStatuses) {
        SCOPED_TRACE(c.statements);
        EXPECT_EQ(evaluateInFreshPack("S", c.statements), c.status);
    }
}

TEST_F(Evaluation, NameLengthInsideAnExpression)
{
    const std::string name128(128, 'n');
    const std::string name129(129, 'n');
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    ASSERT_EQ(qvAddExpression(0, "S", (name128 + "=2;r=" + name128 + "+1").c_str()), 0);
    EXPECT_EQ(evaluateAndWait("S", "r"), 0);
    EXPECT_EQ(valueOf("S", "r"), 3);
    ASSERT_EQ(qvAddExpression(0, "S", ("t=" + name129 + "+1").c_str()), 0);
    EXPECT_EQ(evaluateAndWait("S", "t"), 17);
}

TEST_F(Evaluation, NamesTooLongForTheRequestNeverMatch)
{
    const std::string pack(128, 'p');
    const std::string statement(128, 's');
    ASSERT_EQ(qvDeclarePack(0, pack.c_str()), 0);
    ASSERT_EQ(qvAddExpression(0, pack.c_str(), (statement + "=4").c_str()), 0);
    EXPECT_EQ(evaluateAndWait(pack.c_str(), statement.c_str()), 0);
    EXPECT_EQ(valueOf(pack.c_str(), statement.c_str()), 4);

    // Cut to 128 characters, each longer name would name the pack or the statement.
    for (std::size_t extra : {1, 3, 4, 100}) {
        SCOPED_TRACE(extra);
        std::string longPack = pack + std::string(extra, 'p');
        std::string longStatement = statement + std::string(extra, 's');
        EXPECT_EQ(evaluateAndWait(longPack.c_str(), statement.c_str()), 257);
        EXPECT_EQ(evaluateAndWait(pack.c_str(), longStatement.c_str()), 773);
        EXPECT_EQ(evaluateAndWait(longPack.c_str(), longStatement.c_str()), 257);
    }
}

TEST_F(Evaluation, RequestStatusesArriveThroughTheCallback)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1;b=a+1;c=b*2"), 0);
    EXPECT_EQ(evaluateAndWait("Q", "a"), 257);
    EXPECT_EQ(evaluateAndWait("p", "a"), 257);  // names are case-sensitive
    EXPECT_EQ(evaluateAndWait("P", "d"), 773);
    EXPECT_EQ(evaluateAndWait("", "a"), 257);  // no pack with handle 0
    EXPECT_EQ(evaluateAndWait(nullptr, nullptr), 257);

    // Up to b only: c keeps its previous value.
    EXPECT_EQ(evaluateAndWait("P", "b"), 0);
    EXPECT_EQ(valueOf("P", "b"), 2);
    EXPECT_EQ(valueOf("P", "c"), 0);
}

TEST_F(Evaluation, FailureKeepsWhatWasStoredBefore)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "x=1; y=x/0; z=5"), 0);
    ASSERT_EQ(qvSetInitValue(0, "P", "z", -1), 0);
    EXPECT_EQ(evaluateAndWait("P", "z"), 1027);
    EXPECT_EQ(valueOf("P", "x"), 1);
    EXPECT_EQ(valueOf("P", "z"), -1);

    // A default reduction stores w before the comma fails.
    ASSERT_EQ(qvDeclarePack(0, "D"), 0);
    ASSERT_EQ(qvAddExpression(0, "D", "w=2,3"), 0);
    EXPECT_EQ(evaluateAndWait("D", "w"), 1321);
    EXPECT_EQ(valueOf("D", "w"), 2);
}

TEST_F(Evaluation, LaterEvaluationsStartFromEarlierValues)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "n=n+1"), 0);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(evaluateAndWait("P", "n"), 0);
        EXPECT_EQ(valueOf("P", "n"), i);
    }
}

TEST_F(Evaluation, DeepNestingOnTheWorker)
{
    const int kDepth = 100000;
    std::string text = "r=" + std::string(kDepth, '(') + "2" + std::string(kDepth, ')') + "+1";
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", text.c_str()), 0);
    EXPECT_EQ(evaluateAndWait("P", "r"), 0);
    EXPECT_EQ(valueOf("P", "r"), 3);
}

TEST_F(Evaluation, WhileBusyStateChangingExportsRefuse)
{
    declareSlowPack("slow");
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1"), 0);
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "slow", "s39"), 0);
    // The busy flag is up from the moment the request returns.
    EXPECT_EQ(qvEvaluateExpression(recordStatus, 0, "P", "a"), 2);
    EXPECT_EQ(qvDeclarePack(0, "Q"), 2);
    double value = -1;
    EXPECT_EQ(qvGetValue(0, "P", "a", &value), 2);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(qvGetNumPacks(), -1);
    EXPECT_STREQ(qvGetStatusText(QV_BUSY), "An evaluation is running; nothing was changed.");
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_EQ(reports.snapshot(), std::vector<int32_t>{0});
    EXPECT_EQ(valueOf("slow", "s39"), 20001);
    EXPECT_EQ(qvGetNumPacks(), 2);  // Q was never declared
}

TEST_F(Evaluation, CallbackComesFromTheWorkerAfterBusyIsCleared)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=6*7"), 0);
    static double seen = 0;
    static int32_t seenStatus = -1;
    static std::thread::id worker;
    static std::mutex mutex;
    static std::condition_variable done;
    static bool finished = false;
    finished = false;
    auto callback = [](int32_t status) {
        double value = 0;
        int32_t read = qvGetValue(0, "P", "a", &value);  // any export works inside the callback
        std::lock_guard lock(mutex);
        seen = value;
        seenStatus = status == 0 ? read : -status;
        worker = std::this_thread::get_id();
        finished = true;
        done.notify_all();
    };
    ASSERT_EQ(qvEvaluateExpression(callback, 0, "P", "a"), 0);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::minutes(5), [] { return finished; }));
    EXPECT_EQ(seenStatus, 0);
    EXPECT_EQ(seen, 42);
    EXPECT_NE(worker, std::this_thread::get_id());
}

TEST_F(Evaluation, StopAfterTheEndReportsOnce)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1"), 0);
    EXPECT_EQ(evaluateAndWait("P", "a"), 0);
    qvStopEvaluation();
    qvStopEvaluation();
    std::vector<int32_t> statuses = reports.snapshot();
    EXPECT_EQ(statuses, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(reports.lastThread(), std::this_thread::get_id());  // from the stopping thread
}

TEST_F(Evaluation, StopDuringAnEvaluationWithoutNumericalLoops)
{
    // Nothing polls the stop flag here: the worker's own status comes as well as the stop's 3.
    declareSlowPack("slow");
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "slow", "s39"), 0);
    qvStopEvaluation();
    qvStopEvaluation();
    ASSERT_TRUE(reports.waitFor(2));
    std::vector<int32_t> statuses = reports.snapshot();
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<int32_t>{0, 3}));
    // The stop flag is cleared by the next request.
    reports.clear();
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "slow", "s0"), 0);
    ASSERT_TRUE(reports.waitFor(1));
    qvStopEvaluation();
    EXPECT_EQ(reports.snapshot(), (std::vector<int32_t>{0, 3}));
}

TEST_F(Evaluation, ManyEvaluateStopCyclesLoseAndDuplicateNothing)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "n=n+1"), 0);
    const int kCycles = 1000;
    for (int i = 0; i < kCycles; ++i) {
        ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "P", "n"), 0) << i;
        qvStopEvaluation();  // waits for the worker, which has reported by then
        if (i % 2 == 0) qvStopEvaluation();
    }
    std::vector<int32_t> statuses = reports.snapshot();
    ASSERT_EQ(statuses.size(), 2u * kCycles);
    for (int i = 0; i < kCycles; ++i) {
        EXPECT_EQ(statuses[2 * i], 0) << i;
        EXPECT_EQ(statuses[2 * i + 1], 3) << i;
    }
    EXPECT_EQ(valueOf("P", "n"), kCycles);
}

std::atomic<int> chainRemaining{0};
std::atomic<int> chainRefused{0};

// Reports, then requests the next evaluation of the chain from inside the callback.
void chainedCallback(int32_t status)
{
    if (--chainRemaining > 0 && qvEvaluateExpression(chainedCallback, 0, "P", "n") != 0) {
        ++chainRefused;
    }
    reports.record(status);
}

TEST_F(Evaluation, RequestFromInsideTheCallback)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "n=n+1"), 0);
    chainRemaining = 50;
    chainRefused = 0;
    ASSERT_EQ(qvEvaluateExpression(chainedCallback, 0, "P", "n"), 0);
    ASSERT_TRUE(reports.waitFor(50));
    EXPECT_EQ(chainRefused, 0);
    EXPECT_EQ(reports.snapshot(), std::vector<int32_t>(50, 0));
    // The last worker may still be leaving its callback; the stop waits for it.
    qvStopEvaluation();
    EXPECT_EQ(valueOf("P", "n"), 50);
}

// A callback that requests another evaluation and waits for its result before it returns: the
// request runs beside the waiting callback instead of behind it.
TEST_F(Evaluation, CallbackWaitingForItsOwnRequest)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "n=n+1"), 0);
    static Reports inner;
    static std::atomic<int32_t> requested{-1};
    static std::atomic<bool> arrived{false};
    inner.clear();
    auto waiting = [](int32_t status) {
        requested = qvEvaluateExpression([](int32_t s) { inner.record(s); }, 0, "P", "n");
        arrived = requested == 0 && inner.waitFor(1);
        reports.record(status);
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        reports.clear();
        inner.clear();
        ASSERT_EQ(qvEvaluateExpression(waiting, 0, "P", "n"), 0);
        ASSERT_TRUE(reports.waitFor(1));
        EXPECT_EQ(requested, 0);
        EXPECT_TRUE(arrived);
        EXPECT_EQ(inner.snapshot(), std::vector<int32_t>{0});
        qvStopEvaluation();  // waits for the inner request to leave its callback
        EXPECT_EQ(valueOf("P", "n"), 2 * (round + 1));
    }
}

// Requests one after the other are served by one thread that waits between them: a count kept in
// the callback thread's own storage keeps growing. (A thread started per request would start each
// count again, whatever its identifier.)
TEST_F(Evaluation, OneThreadServesSuccessiveRequests)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "n=n+1"), 0);
    static std::atomic<int> highest{0};
    highest = 0;
    auto counting = [](int32_t status) {
        thread_local int served = 0;
        ++served;
        if (served > highest) highest = served;
        reports.record(status);
    };
    const int kRequests = 20;
    for (int i = 0; i < kRequests; ++i) {
        // The pause lets the thread leave its callback and park, which is the case this is about.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        reports.clear();
        ASSERT_EQ(qvEvaluateExpression(counting, 0, "P", "n"), 0);
        ASSERT_TRUE(reports.waitFor(1));
    }
    qvStopEvaluation();  // waits for the last callback to return
    EXPECT_GE(highest, kRequests / 2);
    EXPECT_EQ(valueOf("P", "n"), kRequests);
}

class EvaluationWithFunctions : public Evaluation {
protected:
    void SetUp() override
    {
        Evaluation::SetUp();
        ASSERT_EQ(qvDeleteAllFunctions(), 0);
        ASSERT_EQ(qvDeleteAllConstants(), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(qvDeleteAllFunctions(), 0);
        EXPECT_EQ(qvDeleteAllConstants(), 0);
        Evaluation::TearDown();
    }
};

TEST_F(EvaluationWithFunctions, UserFunctionsAndConstants)
{
    ASSERT_EQ(qvDeclareFunction("f(x)=x^2"), 0);
    ASSERT_EQ(qvDeclareFunction("h(a,b)=a-b"), 0);
    ASSERT_EQ(qvDeclareFunction("g(a,b,z)=a*b+z"), 0);
    ASSERT_EQ(qvDeclareFunction("id(x)=x"), 0);
    ASSERT_EQ(qvDeclareFunction("inv(x)=1/x"), 0);
    ASSERT_EQ(qvDeclareConstant("k=5"), 0);
    const ValueCase cases[] = {
        {"r=f(3)", 9},
        {"r=f(f(2))", 16},  // the inner call completes before the outer writes its argument
        {"r=h(5,2)*g(2,3,1)", 21},
        {"r=2k+k", 15},
        {"r=k(2)", 10},                    // a parameterless name is an operand
        {"r=id(1/3)", 0.333333333333333},  // arguments travel as 15-digit text
        {"r=id(1E15)", 1e15},
        {"r=id(0.00001)", 1e-05},
        {"r=id(-1.5E-7)", -1.5e-7},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.statements);
        EXPECT_EQ(evaluateInFreshPack("F", c.statements), 0);
        EXPECT_DOUBLE_EQ(valueOf("F", "r"), c.r);
    }
    ASSERT_EQ(qvAddExpression(0, "F", "s=inv(0)"), 0);
    EXPECT_EQ(evaluateAndWait("F", "s"), 1027);  // a failure in a body ends the caller's parse
}

TEST_F(EvaluationWithFunctions, CycleIsRefusedBeforeEvaluating)
{
    ASSERT_EQ(qvDeclareFunction("f(x)=x+1"), 0);
    ASSERT_EQ(qvDeclareFunction("g(x)=f(x)*2"), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1; r=g(a)"), 0);
    ASSERT_EQ(qvSetInitValue(0, "P", "a", 7), 0);
    ASSERT_EQ(qvSetFunction("f", "g(x)-1"), 0);
    EXPECT_EQ(evaluateAndWait("P", "r"), 781);
    EXPECT_EQ(valueOf("P", "a"), 7);  // nothing was evaluated
    ASSERT_EQ(qvSetFunction("f", "x+1"), 0);
    EXPECT_EQ(evaluateAndWait("P", "r"), 0);
    EXPECT_EQ(valueOf("P", "r"), 4);
}

TEST_F(EvaluationWithFunctions, ChainOfAThousandFunctions)
{
    // f1(x)=f2(x)+1, ..., f1000(x)=x, declared from the end so every call has a callee.
    const int kLength = 1000;
    for (int i = kLength; i >= 1; --i) {
        std::string declaration(1, 'f');
        declaration.append(std::to_string(i)).append("(x)=");
        if (i == kLength) {
            declaration.append(1, 'x');
        } else {
            declaration.append(1, 'f').append(std::to_string(i + 1)).append("(x)+1");
        }
        ASSERT_EQ(qvDeclareFunction(declaration.c_str()), 0) << i;
    }
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "r=f1(5)"), 0);
    EXPECT_EQ(evaluateAndWait("P", "r"), 0);
    EXPECT_EQ(valueOf("P", "r"), 5 + kLength - 1);
}

TEST_F(EvaluationWithFunctions, DerivativesAndIntegrals)
{
    // Exact references: d/dx x^3 at 2 is 12, the mixed derivative of x*y^2 at (1, 3) is 6,
    // the integral of x^2 from 0 to 3 is 9, of sqrt from 0 to 1 is 2/3 (a 1e-4 tolerance
    // covers every default method); sin in degrees: d/dx at 0 is pi/180.
    ASSERT_EQ(qvDeclareFunction("c3(x)=x^3"), 0);
    ASSERT_EQ(qvDeclareFunction("m(x,y)=x*y^2"), 0);
    ASSERT_EQ(qvDeclareFunction("q(x)=x^2"), 0);
    const ValueCase cases[] = {
        {"r=c3'(2)", 12},
        {"r=m'(1,3)", 6},
        {"r=q$(0,3)", 9},
        {"r=sqrt$(0,1)", 2.0 / 3},
        {"r=sin'(0)", 3.141592653589793 / 180},
        {"r=2q$(0,3)+1", 19},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.statements);
        EXPECT_EQ(evaluateInFreshPack("D", c.statements), 0);
        EXPECT_NEAR(valueOf("D", "r"), c.r, 1e-4 * std::fabs(c.r));
    }
}

TEST_F(EvaluationWithFunctions, StopDuringAnIntegralReportsOnce)
{
    // Trapezoid refinement of sqrt near 0 at the finest tolerance does not settle within any
    // time a test waits: the stop is what ends it.
    ASSERT_EQ(qvSetIntegrationMethod(0, 2.220446049250313e-15, 60, 5), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "r=sqrt$(0,1)"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "t=1"), 0);
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "P", "r"), 0);
    qvStopEvaluation();
    qvStopEvaluation();
    EXPECT_EQ(reports.snapshot(), std::vector<int32_t>{3});
    // The worker ended without a report of its own: the next request is accepted and reports.
    ASSERT_EQ(qvSetIntegrationMethod(1, 1e-05, 20, 5), 0);
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "P", "t"), 0);
    ASSERT_TRUE(reports.waitFor(2));
    EXPECT_EQ(reports.snapshot(), (std::vector<int32_t>{3, 0}));
}

}  // namespace
