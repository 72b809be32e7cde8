// Host functions through the public interface: declaring and deleting them, calling them in every
// position of the language, the statuses they pass on, and the busy state they run in.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

// What a host function saw and what it is to answer: handed to it as userData.
struct Probe {
    std::vector<std::vector<double>> calls;  // the arguments of each call
    double answer = 0.0;                     // returned when nonzero ...
    int32_t status = 0;                      // ... and this set as the status
    std::vector<int32_t> exportStatuses;     // what the exports it called returned
};

// Records its arguments; returns the probe's answer and sets the probe's status.
double answerProbe(const double* arguments, int32_t count, void* userData, int32_t* status)
{
    Probe& probe = *static_cast<Probe*>(userData);
    probe.calls.emplace_back(arguments, arguments + count);
    *status = probe.status;
    return probe.answer;
}

double seven(const double*, int32_t, void*, int32_t*) { return 7.0; }
double cube(const double* x, int32_t, void*, int32_t*) { return x[0] * x[0] * x[0]; }
double squareTimes(const double* x, int32_t, void*, int32_t*) { return x[0] * x[0] * x[1]; }
double digits(const double* x, int32_t, void*, int32_t*) { return x[0] * 100 + x[1] * 10 + x[2]; }

// Calls state-changing exports from the evaluation thread and records what they return.
double callExports(const double*, int32_t, void* userData, int32_t* status)
{
    Probe& probe = *static_cast<Probe*>(userData);
    double value = 0.0;
    probe.exportStatuses = {
        qvDeclarePack(0, "Q"),
        qvAddExpression(0, "P", "z=1"),
        qvDeclareFunction("g(x)=x"),
        qvDeclareHostFunction("other", 0, seven, nullptr),
        qvDeleteHostFunction("busy"),
        qvDeleteAllPacks(),
        qvGetValue(0, "P", "r", &value),
        qvGetNumConstants(),
    };
    *status = std::string(qvGetStatusText(2)).empty() ? 65536 : 0;
    return 1.0;
}

// Names every test may declare, released before and after each one.
const char* const kHostNames[] = {"h0", "h1", "h2", "h3", "probe", "busy", "other", "h"};

class HostFunctions : public EmptyWorkspace {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        EmptyWorkspace::clear();
        for (const char* name : kHostNames) (void)qvDeleteHostFunction(name);
    }

    static void declareShapes()
    {
        ASSERT_EQ(qvDeclareHostFunction("h0", 0, seven, nullptr), 0);
        ASSERT_EQ(qvDeclareHostFunction("h1", 1, cube, nullptr), 0);
        ASSERT_EQ(qvDeclareHostFunction("h2", 2, squareTimes, nullptr), 0);
        ASSERT_EQ(qvDeclareHostFunction("h3", 3, digits, nullptr), 0);
    }

    static double valueOf(const char* name)
    {
        double value = std::nan("");
        EXPECT_EQ(qvGetValue(0, "P", name, &value), 0) << name;
        return value;
    }
};

struct DeclarationCase {
    const char* what;
    const char* name;
    int32_t count;
    QvHostFunction function;
    int32_t status;
};

TEST_F(HostFunctions, DeclarationRefusalsInTheirOrder)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvDeclareFunction("f(x)=x"), 0);
    ASSERT_EQ(qvDeclareConstant("c=2"), 0);
    ASSERT_EQ(qvDeclareHostFunction("h", 1, cube, nullptr), 0);
    const std::string tooLong(129, 'a');
    const DeclarationCase cases[] = {
        {"null function", "h1", 1, nullptr, 1322},
        {"negative count", "h1", -1, cube, 1322},
        {"count above 3", "h1", 4, cube, 1322},
        {"the function before the name", "2x", 1, nullptr, 1322},
        {"empty name", "", 1, cube, 768},
        {"name too long", tooLong.c_str(), 1, cube, 17},
        {"forbidden character", "2x", 1, cube, 18},
        {"built-in function", "sin", 1, cube, 16},
        {"exponent operator", "E", 1, cube, 16},
        {"the name rule before the clash", "sin", 4, cube, 1322},
        {"host pack", "P", 1, cube, 256},
        {"user function", "f", 1, cube, 256},
        {"user constant", "c", 0, cube, 256},
        {"host function", "h", 2, cube, 256},
        {"parameter of a user function", "x", 1, cube, 769},
    };
    for (const DeclarationCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qvDeclareHostFunction(c.name, c.count, c.function, nullptr), c.status);
    }
    // Nothing of the refused declarations is left: the clashing names keep their meaning.
    EXPECT_EQ(qvGetNumPacks(), 1);
    EXPECT_EQ(qvGetNumFunctions(), 1);
    EXPECT_EQ(qvGetNumConstants(), 1);
    ASSERT_EQ(qvAddExpression(0, "P", "r=f(2)+c+h(2)"), 0);
    ASSERT_EQ(evaluateAndWait("P", "r"), 0);
    EXPECT_DOUBLE_EQ(valueOf("r"), 12);
}

struct PositionCase {
    const char* statements;
    double r;
    double tolerance;
};

TEST_F(HostFunctions, EveryPositionOfTheLanguage)
{
    declareShapes();
    ASSERT_EQ(qvDeclareFunction("u(x)=h1(x)+h0"), 0);
    ASSERT_EQ(qvDeclareConstant("k=h2(2,3)"), 0);
    const PositionCase cases[] = {
        {"r=2*h0", 14, 0},
        {"r=h0(2)", 14, 0},  // bare, like a constant: before "(" it is a product
        {"r=h1(2)", 8, 0},
        {"r=h3(1,2,3)", 123, 0},
        {"r=h1'(2)", 12, 1e-6},
        {"r=h2'(3,2)", 6, 1e-6},  // d2(x^2*y)/dxdy = 2x
        {"r=h1$(0,2)", 4, 1e-6},
        {"r=u(2)", 15, 0},
        {"r=k", 12, 0},
        {"r=u'(2)", 12, 1e-6},
        {"r=u$(0,2)", 18, 1e-6},
    };
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.statements);
        ASSERT_EQ(qvDeleteAllExpressions(0, "P"), 0);
        ASSERT_EQ(qvAddExpression(0, "P", c.statements), 0);
        ASSERT_EQ(evaluateAndWait("P", "r"), 0);
        EXPECT_NEAR(valueOf("r"), c.r, c.tolerance * std::fabs(c.r));
    }
}

TEST_F(HostFunctions, ReceivesTheExactValuesAndItsUserData)
{
    Probe probe;
    probe.answer = 0.5;
    ASSERT_EQ(qvDeclareHostFunction("probe", 2, answerProbe, &probe), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=0.1;r=probe(a+0.2,1/3)"), 0);
    ASSERT_EQ(evaluateAndWait("P", "r"), 0);
    ASSERT_EQ(probe.calls.size(), 1u);
    ASSERT_EQ(probe.calls[0].size(), 2u);
    // No text in between: 0.1+0.2 keeps its last bit, which "%.15G" would lose.
    EXPECT_EQ(probe.calls[0][0], 0.1 + 0.2);
    EXPECT_EQ(probe.calls[0][1], 1.0 / 3.0);
    EXPECT_EQ(valueOf("r"), 0.5);
}

struct StatusCase {
    const char* what;
    const char* statements;
    double answer;
    int32_t hostStatus;
    int32_t status;
};

TEST_F(HostFunctions, StatusesAndValuesThatAreNotFinite)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const StatusCase cases[] = {
        {"host status", "a=1;r=probe(1)", 1.0, 65541, 65541},
        {"host status wins over its value", "a=1;r=probe(1)", kInfinity, 65536, 65536},
        {"host status in a derivative", "a=1;r=probe'(1)", 1.0, 70000, 70000},
        {"host status in an integral", "a=1;r=probe$(0,1)", 1.0, 70001, 70001},
        {"host status in a user function", "a=1;r=2*u(1)", 1.0, 70002, 70002},
        // Not a stop: nothing else reports it, so the evaluation's callback does.
        {"host status of a stop", "a=1;r=probe(1)", 1.0, 3, 3},
        {"minus infinity", "a=1;r=probe(1)", -kInfinity, 0, 1024},
        {"plus infinity", "a=1;r=probe(1)", kInfinity, 0, 1025},
        {"not a number", "a=1;r=probe(1)", std::nan(""), 0, 1026},
        {"not finite inside an integral", "a=1;r=probe$(0,1)", kInfinity, 0, 1025},
    };
    Probe probe;
    ASSERT_EQ(qvDeclareHostFunction("probe", 1, answerProbe, &probe), 0);
    ASSERT_EQ(qvDeclareFunction("u(x)=probe(x)"), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.what);
        probe = Probe{{}, c.answer, c.hostStatus, {}};
        ASSERT_EQ(qvDeleteAllExpressions(0, "P"), 0);
        ASSERT_EQ(qvAddExpression(0, "P", c.statements), 0);
        EXPECT_EQ(evaluateAndWait("P", "r"), c.status);
        // The first failing call ends the evaluation; the statements before it keep their values.
        EXPECT_EQ(probe.calls.size(), 1u);
        EXPECT_EQ(valueOf("a"), 1.0);
    }
}

TEST_F(HostFunctions, ExportsCalledFromInsideAreRefusedAndChangeNothing)
{
    Probe probe;
    ASSERT_EQ(qvDeclareHostFunction("busy", 0, callExports, &probe), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "r=busy+1"), 0);
    ASSERT_EQ(evaluateAndWait("P", "r"), 0);
    EXPECT_EQ(probe.exportStatuses, (std::vector<int32_t>{2, 2, 2, 2, 2, 2, 2, -1}));
    EXPECT_EQ(valueOf("r"), 2.0);
    EXPECT_EQ(qvGetNumPacks(), 1);
    EXPECT_EQ(qvGetNumFunctions(), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "s=other"), 0);
    EXPECT_EQ(evaluateAndWait("P", "s"), 1035);  // "other" was not declared
    double z = 0.0;
    EXPECT_EQ(qvGetValue(0, "P", "z", &z), 773);
    EXPECT_EQ(evaluateAndWait("P", "r"), 0);  // "busy" was not deleted
}

TEST_F(HostFunctions, DeletionAndTheUserFunctionExports)
{
    declareShapes();
    ASSERT_EQ(qvDeclareFunction("u(x)=h1(x)"), 0);
    EXPECT_EQ(qvDeleteHostFunction("h1"), 1320);
    EXPECT_EQ(qvDeleteHostFunction("nothing"), 257);
    EXPECT_EQ(qvDeleteHostFunction("u"), 257);  // a user function is no host function
    EXPECT_EQ(qvDeleteFunction("h2"), 257);
    EXPECT_EQ(qvSetFunction("h2", "1"), 257);
    EXPECT_EQ(qvSetConstant("h0", 1.0), 257);
    // Its name is taken for user functions, constants and their parameters.
    EXPECT_EQ(qvDeclareFunction("h1(x)=x"), 256);
    EXPECT_EQ(qvDeclareConstant("h0=1"), 256);
    EXPECT_EQ(qvDeclareFunction("g(h1)=h1"), 769);
    // Host functions are not user functions: not counted, not listed, not deleted with them.
    EXPECT_EQ(qvGetNumFunctions(), 1);
    EXPECT_EQ(qvGetNumConstants(), 0);
    char heads[2 * QV_SLOT_SIZE] = {};
    EXPECT_EQ(qvGetUserFunctions(heads, nullptr), 0);
    EXPECT_STREQ(heads, "u(x)");
    ASSERT_EQ(qvDeleteAllFunctions(), 0);
    // A pack declared now still learns every host function; a name of one is no statement name.
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    EXPECT_EQ(qvAddExpression(0, "P", "h1=2"), 769);
    EXPECT_EQ(qvDeclarePack(0, "h1"), 256);
    ASSERT_EQ(qvAddExpression(0, "P", "r=h1(2)+h2(1,1)+h0"), 0);
    ASSERT_EQ(evaluateAndWait("P", "r"), 0);
    EXPECT_EQ(valueOf("r"), 16.0);
    ASSERT_EQ(qvDeleteHostFunction("h1"), 0);
    EXPECT_EQ(qvDeleteHostFunction("h1"), 257);
    EXPECT_EQ(evaluateAndWait("P", "r"), 1035);  // its name is unknown again
    ASSERT_EQ(qvDeclareHostFunction("h1", 1, cube, nullptr), 0);  // and free again
    EXPECT_EQ(evaluateAndWait("P", "r"), 0);
}

// Counts its calls; the first one returns only after the stop has reported 3 to the callback, so
// the stop flag is set when it returns.
std::atomic<int> gateCalls{0};

double waitForTheStop(const double*, int32_t, void*, int32_t*)
{
    if (gateCalls++ == 0) {
        EXPECT_TRUE(reports.waitFor(1));
    }
    return 1.0;
}

TEST_F(HostFunctions, AStopEndsTheEvaluationWhenTheHostFunctionReturns)
{
    gateCalls = 0;
    reports.clear();
    ASSERT_EQ(qvDeclareHostFunction("h", 0, waitForTheStop, nullptr), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=h;b=h+1;r=h+2"), 0);
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "P", "r"), 0);
    while (gateCalls.load() == 0) std::this_thread::yield();
    qvStopEvaluation();  // waits its 3.5 s for the worker, which waits for this report
    while (qvGetNumPacks() < 0) std::this_thread::yield();
    // The worker ended with 3 after the first call: no further call, no report of its own.
    EXPECT_EQ(gateCalls.load(), 1);
    EXPECT_EQ(reports.snapshot(), (std::vector<int32_t>{3}));
    // The next evaluation runs in full.
    EXPECT_EQ(evaluateAndWait("P", "r"), 0);
    EXPECT_EQ(valueOf("r"), 3.0);
}

TEST_F(HostFunctions, PolynomialDerivativeTakesCountLessOneSamples)
{
    Probe probe;
    probe.answer = 1.0;
    ASSERT_EQ(qvDeclareHostFunction("probe", 1, answerProbe, &probe), 0);
    ASSERT_EQ(qvSetDerivativeMethod(2, 0.5, 5), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "r=probe'(1)"), 0);
    const int32_t status = evaluateAndWait("P", "r");
    // Back to the initial settings: method 2's spacing and count first, then method 0.
    ASSERT_EQ(qvSetDerivativeMethod(2, 0.001, 9), 0);
    ASSERT_EQ(qvSetDerivativeMethod(0, 20, 0), 0);
    ASSERT_EQ(status, 0);
    // Count 5: four samples from x - (5 div 2) * spacing on.
    const std::vector<std::vector<double>> expected = {{0.0}, {0.5}, {1.0}, {1.5}};
    EXPECT_EQ(probe.calls, expected);
}

struct CountCase {
    const char* name;
    int32_t status;
    int32_t count;
};

TEST_F(HostFunctions, ParameterCountsOfEveryKindOfFunction)
{
    declareShapes();
    ASSERT_EQ(qvDeclareFunction("u(x,y)=x+y"), 0);
    ASSERT_EQ(qvDeclareConstant("k=2"), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1"), 0);
    const CountCase cases[] = {
        {"sin", 0, 1},  {"atan2", 0, 2}, {"round", 0, 2}, {"betai", 0, 3},
        {"u", 0, 2},    {"k", 0, 0},     {"h0", 0, 0},    {"h3", 0, 3},
        {"PI", 257, -7}, {"a", 257, -7}, {"P", 257, -7},  {"x", 257, -7},
        {"", 257, -7},  {"nothing", 257, -7},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t count = -7;
        EXPECT_EQ(qvGetFunctionParameterCount(c.name, &count), c.status);
        EXPECT_EQ(count, c.count);
    }
    EXPECT_EQ(qvGetFunctionParameterCount("sin", nullptr), 0);
    EXPECT_EQ(qvGetFunctionParameterCount(nullptr, nullptr), 257);
}

}  // namespace
