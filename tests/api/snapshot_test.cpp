// The workspace text through the public interface: the lines it writes, save-load-save byte
// identity, bit-identical evaluations on a loaded copy, refused loads that change nothing, host
// functions, the size query, the busy state and the host's locale.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "api/evaluation_reports.h"
#include "support/locale_scope.h"
#include "zuzizi/zuzizi.h"

namespace {

// The whole workspace text, or the status of a failed save as "status N".
std::string saved()
{
    // The first call passes no buffer and only asks for the size, which counts the terminating
    // null; the second call fills a string of exactly that size. The null is checked and then
    // dropped, so callers compare the plain text.
    int32_t size = -1;
    int32_t status = qvSaveWorkspace(nullptr, 0, &size);
    if (status != 0) return "status " + std::to_string(status);
    // The filler is neither text nor null, so a save that stopped short of its promised size would
    // fail the check on the last character below.
    std::string text(static_cast<std::size_t>(size), '#');
    status = qvSaveWorkspace(text.data(), size, &size);
    if (status != 0) return "status " + std::to_string(status);
    EXPECT_EQ(text.back(), '\0');
    text.pop_back();
    return text;
}

// What one load call returned and wrote: its status, the line it reported and the name it
// reported. A successful load is expected to give 0, 0 and an empty name; a refused one gives the
// line, counted from 1.
struct Loaded {
    int32_t status;
    int32_t line;
    std::string name;
};

Loaded load(const std::string& text)
{
    // Markers that differ from a successful load's 0 and 0, so an output that was not written
    // shows up in the comparisons.
    Loaded loaded{-1, -7, {}};
    char name[QV_SLOT_SIZE];
    // With the slot full of '#' and strnlen bounding the read, a name left unwritten or without
    // its terminator comes back as visible filler and the read stays inside the array.
    std::memset(name, '#', sizeof name);
    loaded.status = qvLoadWorkspace(text.c_str(), &loaded.line, name);
    loaded.name.assign(name, strnlen(name, sizeof name));
    return loaded;
}

double cube(const double* x, int32_t, void*, int32_t*)
{
    return x[0] * x[0] * x[0];
}
double halve(const double* x, int32_t, void*, int32_t*)
{
    return x[0] / 2 + x[1];
}

// A host function that fails for negative arguments with a host status.
double checkedRoot(const double* x, int32_t, void*, int32_t* status)
{
    // The status is what makes the evaluation fail; the NaN that sqrt then returns is not relied
    // on. In the rich workspace a is 1/3, so bad=root(-a) ends with 65536.
    if (x[0] < 0) *status = 65536;
    return std::sqrt(x[0]);
}

// The host function names that the WorkspaceText tests declare. A test that declares a new name
// must add it here, or the function outlives reset and reaches the next test.
const char* const kHostNames[] = {"cube", "halve", "root", "spare"};

// Puts back every setting a test may change, through the setters.
void defaultSettings()
{
    // A setter call both stores the parameters of one method and selects that method, so the order
    // counts: the last call of each group leaves derivative method 0 and integration method 1
    // selected.
    EXPECT_EQ(qvSetAngleMode(1), 0);
    // Method 2 is the one that uses the last argument. The zeros passed for methods 0 and 1 do not
    // overwrite it: the settings line still ends in 9 for derivatives and 5 for integration.
    EXPECT_EQ(qvSetDerivativeMethod(2, 0.001, 9), 0);
    EXPECT_EQ(qvSetDerivativeMethod(1, 0.0001, 0), 0);
    EXPECT_EQ(qvSetDerivativeMethod(0, 20, 0), 0);
    EXPECT_EQ(qvSetIntegrationMethod(2, 1e-05, 20, 5), 0);
    EXPECT_EQ(qvSetIntegrationMethod(0, 1e-05, 20, 0), 0);
    EXPECT_EQ(qvSetIntegrationMethod(1, 1e-05, 20, 0), 0);
}

// Runs reset before and after each test in place of the base fixture's own steps, and tests also
// call it halfway to imitate a fresh process between a save and a load.
class WorkspaceText : public EmptyWorkspace {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Everything a workspace holds back to what a fresh library has.
    static void reset()
    {
        clear();
        // The status is dropped because a test declares just some of these names, and deleting an
        // undeclared one is no failure here.
        for (const char* name : kHostNames) (void)qvDeleteHostFunction(name);
        defaultSettings();
    }

    // A workspace text holds the name and parameter count of a host function, not its code, so a
    // test calls this again after reset and before it loads. The helper returns void because the
    // ASSERT macros need that.
    static void declareHostFunctions()
    {
        ASSERT_EQ(qvDeclareHostFunction("cube", 1, cube, nullptr), 0);
        ASSERT_EQ(qvDeclareHostFunction("halve", 2, halve, nullptr), 0);
        ASSERT_EQ(qvDeclareHostFunction("root", 1, checkedRoot, nullptr), 0);
    }

    // Functions that call each other and host functions, settings away from the defaults, a named
    // and a handle pack with values from an evaluation, a variable that counts evaluations, a
    // statement that fails, and a variable that hides a function declared after it.
    static void buildRichWorkspace()
    {
        declareHostFunctions();
        ASSERT_EQ(qvDeclareFunction("f(x,y)=x*y+cube(x)/3"), 0);
        // The body names k before the constant k is declared below. A save writes functions ahead
        // of constants, so a load has to accept the same forward reference.
        ASSERT_EQ(qvDeclareFunction("g(u)=f(u,u+1)-sqrt(u)+k"), 0);
        ASSERT_EQ(qvDeclareFunction("three(a,b,d)=a*b-d+halve(a,b)"), 0);
        ASSERT_EQ(qvDeclareConstant("k=1/7"), 0);
        // A body that reads its own result name sums its arguments over the calls: the
        // function's variables are part of the workspace too.
        ASSERT_EQ(qvDeclareFunction("total(x)=qvzUserFunctionValue+x"), 0);
        // These settings differ from the defaults and enter the derivative and integral in d, so a
        // load that lost one would change the text and could change the values too.
        ASSERT_EQ(qvSetAngleMode(0), 0);
        ASSERT_EQ(qvSetDerivativeMethod(1, 0.01, 0), 0);
        ASSERT_EQ(qvSetIntegrationMethod(2, 1e-07, 14, 4), 0);
        ASSERT_EQ(qvDeclarePack(0, "P"), 0);
        ASSERT_EQ(qvAddExpression(0, "P",
                                  "a=1/3; n=n+1; b=g(a)+sin(a)*n; d=f'(a,2)+g$(0,1);"
                                  "e=three(a,b,d)+root(a)+total(a); bad=root(-a)"),
                  0);
        // With 0.1 as the start, n becomes 1.1 in the first evaluation rather than a whole number,
        // so its exact digits have to survive the text as well.
        ASSERT_EQ(qvSetInitValue(0, "P", "n", 0.1), 0);
        ASSERT_EQ(evaluateAndWait("P", "e"), 0);
        ASSERT_EQ(evaluateAndWait("P", "bad"), 65536);
        // A pack without a name is reached through its handle alone. evaluateAndWait takes a name,
        // so the evaluation of q is started and awaited by hand.
        ASSERT_EQ(qvDeclarePack(42, nullptr), 0);
        ASSERT_EQ(qvAddExpression(42, nullptr, "hid=2; q=hid*k+1E-3"), 0);
        reports.clear();
        ASSERT_EQ(qvEvaluateExpression(recordStatus, 42, nullptr, "q"), 0);
        ASSERT_TRUE(reports.waitFor(1));
        // hid is a variable of pack 42: the constant declared now stays hidden there.
        ASSERT_EQ(qvDeclareConstant("hid=5"), 0);
        // With its statement gone, hid is left as a variable that q still reads, and the text
        // needs a "hidden hid" line to say so. Without it a loaded q would take the constant 5.
        ASSERT_EQ(qvDeleteExpression(42, nullptr, "hid"), 0);
        // Comes last because an evaluation would overwrite it with 1/3. Negative zero equals zero
        // in a plain comparison, so only the text or the bits can tell whether the sign survived.
        ASSERT_EQ(qvSetInitValue(0, "P", "a", -0.0), 0);
    }
};

TEST_F(WorkspaceText, WritesTheDocumentedLines)
{
    ASSERT_EQ(qvDeclareHostFunction("cube", 1, cube, nullptr), 0);
    ASSERT_EQ(qvDeclareHostFunction("spare", 2, halve, nullptr), 0);
    ASSERT_EQ(qvDeclareFunction("f(x,y)=x*cube(y)"), 0);
    // z is declared but not called, so the expected text has no variable line under it, whereas f
    // and c list the values their evaluation left.
    ASSERT_EQ(qvDeclareFunction("z()=3"), 0);
    ASSERT_EQ(qvDeclareConstant("c = 2.5E+3"), 0);
    // Changes the parameter of method 1 and selects it: the settings line becomes "1 20 0.5 0.001
    // 9", with the parameters of the other two methods as they were.
    ASSERT_EQ(qvSetDerivativeMethod(1, 0.5, 0), 0);
    ASSERT_EQ(qvDeclarePack(3, "P"), 0);
    ASSERT_EQ(qvAddExpression(3, "P", "a = 1/3; b = f(a, 2) + c"), 0);
    // The call passes a as 0.333333333333333, so f gives 8 times that, 2.666666666666664. Adding
    // c, 2500, gives the 2502.6666666666665 expected for b, while a itself keeps its full
    // 0.3333333333333333.
    ASSERT_EQ(evaluateAndWait("P", "b"), 0);
    ASSERT_EQ(qvDeclarePack(-5, nullptr), 0);
    ASSERT_EQ(qvAddExpression(-5, nullptr, "t=1E+300*10"), 0);
    // Pack -5 is not evaluated, so the infinity set here is what the text shows beside the
    // normalised expression; an evaluation would have replaced it with 1e301.
    ASSERT_EQ(qvSetInitValue(-5, nullptr, "t", -std::numeric_limits<double>::infinity()), 0);
    // The numbers as Python's repr writes the shortest text that reads back to each double.
    EXPECT_EQ(saved(),
              "zuzizi-workspace 1\n"
              "angle 1\n"
              "derivative 1 20 0.5 0.001 9\n"
              "integration 1 1e-05 1e-05 1e-05 20 20 20 5\n"
              "host cube 1\n"
              "function f(x,y)=x*cube(y)\n"
              "variable x 0.333333333333333\n"  // a call passes 15 significant digits
              "variable y 2\n"
              "variable qvzUserFunctionValue 2.666666666666664\n"
              "function z()=3\n"
              "constant c=2.5E3\n"
              "variable qvzUserFunctionValue 2500\n"
              "pack 3 P\n"
              "statement a 0.3333333333333333 1/3\n"
              "statement b 2502.6666666666665 f(a,2)+c\n"
              "variable a 0.3333333333333333\n"
              "variable b 2502.6666666666665\n"
              "pack -5\n"
              "statement t -inf 1E300*10\n"
              "variable t -inf\n"
              "end\n");
}

TEST_F(WorkspaceText, ExactValuesReadBackBitForBit)
{
    const double kValues[] = {
        -0.0,
        5e-324,  // the smallest subnormal
        std::numeric_limits<double>::max(),
        0.1 + 0.2,
        std::numeric_limits<double>::infinity(),
        std::bit_cast<double>(std::uint64_t{0x7ff8000000000001}),  // a NaN with a payload
        std::bit_cast<double>(std::uint64_t{0xfff0000000000abc}),  // a negative signalling NaN
    };
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    std::string names;
    for (std::size_t i = 0; i < std::size(kValues); ++i) {
        names.append("v").append(std::to_string(i)).append("=1;");
    }
    ASSERT_EQ(qvAddExpression(0, "P", names.c_str()), 0);
    for (std::size_t i = 0; i < std::size(kValues); ++i) {
        // The statements exist to carry these values and are not evaluated, since that would turn
        // each of them into 1.
        ASSERT_EQ(qvSetInitValue(0, "P", ("v" + std::to_string(i)).c_str(), kValues[i]), 0);
    }
    const std::string text = saved();
    EXPECT_NE(text.find("statement v0 -0 1\n"), std::string::npos) << text;
    // A NaN is written with all 64 bits in hexadecimal after "nan", and with a minus sign in front
    // when its sign bit is set, because its payload has no decimal form.
    EXPECT_NE(text.find("statement v5 nan7ff8000000000001 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("statement v6 -nanfff0000000000abc 1\n"), std::string::npos) << text;
    reset();
    ASSERT_EQ(load(text).status, 0);
    for (std::size_t i = 0; i < std::size(kValues); ++i) {
        SCOPED_TRACE(i);
        double value = 0.0;
        ASSERT_EQ(qvGetValue(0, "P", ("v" + std::to_string(i)).c_str(), &value), 0);
        // Bits are compared because a NaN is unequal to itself and -0.0 equals 0.0, so comparing
        // the doubles would fail for the first and miss a lost sign for the second.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(kValues[i]));
    }
    EXPECT_EQ(saved(), text);
}

TEST_F(WorkspaceText, SaveLoadSaveGivesTheSameBytes)
{
    buildRichWorkspace();
    const std::string first = saved();
    ASSERT_EQ(first.rfind("zuzizi-workspace 1\n", 0), 0u) << first;
    EXPECT_NE(first.find("hidden hid\n"), std::string::npos) << first;
    EXPECT_EQ(saved(), first) << "two saves of one workspace";
    reset();
    declareHostFunctions();
    // Shows that reset really emptied the workspace, so the equal bytes below come from the load
    // and not from leftovers.
    ASSERT_EQ(saved().find("pack"), std::string::npos);
    const Loaded loaded = load(first);
    EXPECT_EQ(loaded.status, 0);
    EXPECT_EQ(loaded.line, 0);
    EXPECT_EQ(loaded.name, "");
    EXPECT_EQ(saved(), first);
    EXPECT_EQ(qvGetNumPacks(), 2);
    // The four functions are f, g, three and total; the host functions are not counted. The two
    // constants are k and hid.
    EXPECT_EQ(qvGetNumFunctions(), 4);
    EXPECT_EQ(qvGetNumConstants(), 2);
}

// One step of a plan run on a workspace: an evaluation, or a series, with what it left.
struct Outcome {
    // One sequence of statuses and one of value bits, both in the order the plan produced them, so
    // two runs can be compared index by index. Bits let equal NaNs match.
    std::vector<int32_t> statuses;
    std::vector<std::uint64_t> bits;
};

void recordValues(Outcome& outcome, int32_t handle, const char* pack,
                  const std::vector<const char*>& names)
{
    for (const char* name : names) {
        double value = 0.0;
        // The status of the read is recorded too, so a name missing from one workspace shows as a
        // difference and not just as the value 0.
        outcome.statuses.push_back(qvGetValue(handle, pack, name, &value));
        outcome.bits.push_back(std::bit_cast<std::uint64_t>(value));
    }
}

// Evaluations through every statement twice (the counter goes on), a series, and the pack with
// the hidden constant.
Outcome runPlan()
{
    Outcome outcome;
    const std::vector<const char*> names = {"a", "n", "b", "d", "e", "bad"};
    // Each of the 12 evaluations adds its own status and six read statuses, 84 in all, followed by
    // 5 for the series and 2 for q. An index below 84 divided by 7 gives the evaluation that
    // differs.
    for (int round = 0; round < 2; ++round) {
        for (const char* target : names) {
            outcome.statuses.push_back(evaluateAndWait("P", target));
            recordValues(outcome, 0, "P", names);
        }
    }
    // The item -1.0 makes sqrt fail inside g, so the comparison covers a failed item between good
    // ones as well as its result.
    std::vector<double> values = {-1.0, 0.0, 0.25, 1e-9, 3.0};
    std::vector<double> results(values.size());
    std::vector<int32_t> statuses(values.size());
    reports.clear();
    EXPECT_EQ(
        qvEvaluateSeries(recordStatus, 0, "P", "e", "a", values.data(),
                         static_cast<int32_t>(values.size()), results.data(), statuses.data()),
        0);
    // The series runs after the call returns and writes into these vectors, so they must stay
    // alive and unread until its report arrives.
    EXPECT_TRUE(reports.waitFor(1));
    for (std::size_t i = 0; i < values.size(); ++i) {
        outcome.statuses.push_back(statuses[i]);
        outcome.bits.push_back(std::bit_cast<std::uint64_t>(results[i]));
    }
    reports.clear();
    EXPECT_EQ(qvEvaluateExpression(recordStatus, 42, nullptr, "q"), 0);
    EXPECT_TRUE(reports.waitFor(1));
    outcome.statuses.push_back(reports.snapshot().front());
    recordValues(outcome, 42, nullptr, {"q"});
    return outcome;
}

TEST_F(WorkspaceText, EvaluationsOnTheLoadedCopyAreBitIdentical)
{
    buildRichWorkspace();
    // Taken before the plan runs, since the plan moves n and the sum kept in total onward. The
    // loaded copy then starts from the same state as the original did.
    const std::string text = saved();
    const Outcome original = runPlan();
    reset();
    declareHostFunctions();
    ASSERT_EQ(load(text).status, 0);
    const Outcome copy = runPlan();
    ASSERT_EQ(copy.statuses.size(), original.statuses.size());
    for (std::size_t i = 0; i < original.statuses.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy.statuses[i], original.statuses[i]);
    }
    ASSERT_EQ(copy.bits.size(), original.bits.size());
    for (std::size_t i = 0; i < original.bits.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copy.bits[i], original.bits[i]);
    }
    // The plan saw failures and the counter: it could tell two workspaces apart.
    EXPECT_NE(std::count(original.statuses.begin(), original.statuses.end(), 65536), 0);
}

// A valid text, and line by line what replaces one of its lines in each refused case.
const char* const kValidText =
    "zuzizi-workspace 1\n"                          // 1
    "angle 0\n"                                     // 2
    "derivative 2 20 1e-04 0.01 7\n"                // 3
    "integration 2 1e-05 1e-05 1e-07 20 20 14 4\n"  // 4
    "host cube 1\n"                                 // 5
    "function f(x,y)=x*cube(y)\n"                   // 6
    "constant c=2.5\n"                              // 7
    "pack 0 P\n"                                    // 8
    "statement a 0.5 1/2\n"                         // 9
    "statement b 3 f(a,2)+c\n"                      // 10
    "variable a 0.5\n"                              // 11
    "pack 9\n"                                      // 12
    "statement z 0 2\n"                             // 13
    "end\n";                                        // 14

std::string withLine(int line, const std::string& replacement)
{
    std::string text = kValidText;
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) start = text.find('\n', start) + 1;
    // The range includes the newline, so a replacement brings its own. An empty one removes the
    // line, and one with two lines shifts those after it down.
    const std::size_t end = text.find('\n', start) + 1;
    return text.replace(start, end - start, replacement);
}

struct RefusedCase {
    const char* what;
    std::string text;
    int32_t status;
    int32_t line;
    // Empty when a line is refused for its form, its version or a setting's value; otherwise the
    // name that the refused line declares or asks for.
    const char* name;
};

TEST_F(WorkspaceText, RefusedLoadsChangeNothing)
{
    declareHostFunctions();
    ASSERT_EQ(qvDeclareHostFunction("spare", 2, halve, nullptr), 0);
    const std::string longName(129, 'n');
    const RefusedCase kCases[] = {
        {"empty text", "", 1795, 1, ""},
        {"no workspace text", "hello\n", 1795, 1, ""},
        {"a later version", withLine(1, "zuzizi-workspace 2\n"), 1794, 1, ""},
        {"a version line of no version", withLine(1, "zuzizi-workspace\n"), 1795, 1, ""},
        {"a carriage return", withLine(2, "angle 0\r\n"), 1795, 2, ""},
        {"a leading zero", withLine(2, "angle 00\n"), 1795, 2, ""},
        {"settings out of order", withLine(2, "angle 0\nangle 1\n"), 1795, 3, ""},
        {"a number spelt otherwise", withLine(3, "derivative 2 20 0.0001 0.01 7\n"), 1795, 3, ""},
        {"a step too small", withLine(3, "derivative 2 20 1e-04 1e-20 7\n"), 1305, 3, ""},
        {"a count below one", withLine(3, "derivative 2 20 1e-04 0.01 0\n"), 1304, 3, ""},
        {"a tolerance that is NaN",
         withLine(4, "integration 2 1e-05 nan7ff8000000000000 1e-07 20 20 14 4\n"), 1537, 4, ""},
        {"no Romberg stage", withLine(4, "integration 2 1e-05 1e-05 1e-07 20 20 14 0\n"), 1538, 4,
         ""},
        {"a missing host function", withLine(5, "host cube 1\nhost absent 0\n"), 1796, 6, "absent"},
        {"another parameter count", withLine(5, "host cube 2\n"), 1796, 5, "cube"},
        {"a host function twice", withLine(5, "host cube 1\nhost cube 1\n"), 256, 6, "cube"},
        {"a host name against the rule", withLine(5, "host 9cube 1\n"), 18, 5, "9cube"},
        {"a function twice", withLine(7, "function f(x)=x\n"), 256, 7, "f"},
        {"a body that does not balance", withLine(6, "function f(x,y)=(x\n"), 771, 6, "f"},
        {"a blank in a declaration", withLine(6, "function f(x,y)= x\n"), 1795, 6, ""},
        {"a declaration written otherwise", withLine(7, "constant c=2.5E+0\n"), 1795, 7, ""},
        {"a constant named against the rule", withLine(7, "constant 1c=2\n"), 18, 7, "1c"},
        {"a pack name too long", withLine(8, "pack 0 " + longName + "\n"), 17, 8, longName.c_str()},
        {"a pack twice", withLine(12, "pack 1 P\n"), 256, 12, "P"},
        {"a statement twice", withLine(10, "statement a 3 2\n"), 772, 10, "a"},
        {"an assignment in a text", withLine(10, "statement b 3 f(a,2)=c\n"), 776, 10, "b"},
        {"a text not normalised", withLine(10, "statement b 3 2E+3\n"), 1795, 10, ""},
        {"a forbidden character", withLine(10, "statement b 3 2#3\n"), 18, 10, "b"},
        {"an empty parenthesis", withLine(10, "statement b 3 sin()\n"), 782, 10, "b"},
        {"a statement after the variables", withLine(11, "variable a 0.5\nstatement y 1 1\n"), 1795,
         12, ""},
        {"a variable twice", withLine(11, "variable a 0.5\nvariable a 1\n"), 772, 12, "a"},
        {"a hidden name of no function", withLine(11, "hidden nothing\n"), 1795, 11, ""},
        {"a NaN without its bits", withLine(11, "variable a nan\n"), 1795, 11, ""},
        {"a double blank", withLine(9, "statement a  0.5 1/2\n"), 1795, 9, ""},
        {"a trailing blank", withLine(13, "statement z 0 2 \n"), 1795, 13, ""},
        {"cut short", std::string(kValidText).substr(0, std::strlen(kValidText) - 1), 1795, 14, ""},
        {"no end line", withLine(14, ""), 1795, 14, ""},
        {"text after the end", std::string(kValidText) + "pack 3\n", 1795, 14, ""},
    };
    // The unaltered text has to load and save back unchanged first; that ties each refusal below
    // to the one line its case alters.
    ASSERT_EQ(load(kValidText).status, 0);
    ASSERT_EQ(saved(), kValidText);
    // A different workspace stands when each refused load is tried.
    ASSERT_EQ(qvDeclarePack(0, "Before"), 0);
    ASSERT_EQ(qvAddExpression(0, "Before", "x=2;y=x^2"), 0);
    ASSERT_EQ(evaluateAndWait("Before", "y"), 0);
    // The valid text sets angle 0, so a load that applied its early lines before finding the bad
    // one would show as a changed angle in the comparison.
    ASSERT_EQ(qvSetAngleMode(1), 0);
    const std::string before = saved();
    for (const RefusedCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = load(c.text);
        EXPECT_EQ(loaded.status, c.status);
        EXPECT_EQ(loaded.line, c.line);
        // A reported name is cut to the slot less its terminator, which matters for the pack name
        // of 129 characters; shorter names pass through substr whole.
        EXPECT_EQ(loaded.name, std::string(c.name).substr(0, QV_SLOT_SIZE - 1));
        EXPECT_EQ(saved(), before);
    }
    double y = 0.0;
    EXPECT_EQ(qvGetValue(0, "Before", "y", &y), 0);
    EXPECT_EQ(y, 4.0);
    // A null text is refused like a malformed one, and the null outputs are accepted.
    EXPECT_EQ(qvLoadWorkspace(nullptr, nullptr, nullptr), 1795);
    EXPECT_EQ(saved(), before);
}

TEST_F(WorkspaceText, HostFunctionsAreNamedAndKept)
{
    declareHostFunctions();
    ASSERT_EQ(qvDeclareHostFunction("spare", 2, halve, nullptr), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "r=root(16)+cube(2)"), 0);
    const std::string text = saved();
    // Only the host functions that a text uses are named, in declaration order.
    EXPECT_NE(text.find("host cube 1\nhost root 1\npack"), std::string::npos) << text;
    EXPECT_EQ(text.find("spare"), std::string::npos) << text;
    ASSERT_EQ(qvDeleteAllPacks(), 0);
    ASSERT_EQ(qvDeleteHostFunction("root"), 0);
    const Loaded missing = load(text);
    EXPECT_EQ(missing.status, 1796);
    EXPECT_EQ(missing.name, "root");
    // The load failed at the host line, and the pack that follows it in the text was not created.
    EXPECT_EQ(qvGetNumPacks(), 0);
    ASSERT_EQ(qvDeclareHostFunction("root", 1, checkedRoot, nullptr), 0);
    ASSERT_EQ(load(text).status, 0);
    EXPECT_EQ(evaluateAndWait("P", "r"), 0);
    double r = 0.0;
    EXPECT_EQ(qvGetValue(0, "P", "r", &r), 0);
    EXPECT_EQ(r, 12.0);
    // Host functions the text does not name stay declared.
    EXPECT_EQ(qvDeclareHostFunction("spare", 2, halve, nullptr), 256);
    // Saved after the evaluation, so it holds r as 4 + 8 = 12 and the refused load below must
    // leave that value in place too.
    const std::string evaluated = saved();
    // A text whose user function takes the name of a host function declared now is refused.
    const Loaded clash = load(
        "zuzizi-workspace 1\nangle 1\nderivative 0 20 1e-04 0.001 9\n"
        "integration 1 1e-05 1e-05 1e-05 20 20 20 5\nfunction spare(x)=x\nend\n");
    EXPECT_EQ(clash.status, 256);
    EXPECT_EQ(clash.line, 5);
    EXPECT_EQ(clash.name, "spare");
    EXPECT_EQ(saved(), evaluated);
}

TEST_F(WorkspaceText, SizeQueryAndShortBuffer)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    const std::string text = saved();
    int32_t size = -1;
    EXPECT_EQ(qvSaveWorkspace(nullptr, 0, &size), 0);
    EXPECT_EQ(size, static_cast<int32_t>(text.size() + 1));
    std::string buffer(text.size() + 8, '#');
    size = -1;
    // This size has room for the text but not for its null. The call is refused with nothing
    // written to the buffer, yet it still reports the size needed.
    EXPECT_EQ(qvSaveWorkspace(buffer.data(), static_cast<int32_t>(text.size()), &size), 1792);
    EXPECT_EQ(size, static_cast<int32_t>(text.size() + 1));
    EXPECT_EQ(buffer, std::string(text.size() + 8, '#'));
    EXPECT_EQ(qvSaveWorkspace(buffer.data(), -1, nullptr), 1792);
    EXPECT_EQ(qvSaveWorkspace(buffer.data(), static_cast<int32_t>(text.size() + 1), nullptr), 0);
    // Two characters beyond the text are compared: the terminating null and the first filler after
    // it, which shows that an exactly fitting save writes no further.
    EXPECT_EQ(buffer.substr(0, text.size() + 2), text + '\0' + '#');
    EXPECT_EQ(qvSaveWorkspace(nullptr, 0, nullptr), 0);
}

// Shared between the test and the evaluation thread: the host function sets entered and waits for
// release, which holds the evaluation open for as long as the test needs.
std::atomic<bool> release{false};
std::atomic<bool> entered{false};

double waitForRelease(const double*, int32_t, void*, int32_t*)
{
    entered.store(true);
    while (!release.load()) std::this_thread::yield();
    return 1.0;
}

TEST_F(WorkspaceText, BusyWhileAnEvaluationRuns)
{
    ASSERT_EQ(qvDeclareHostFunction("spare", 0, waitForRelease, nullptr), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "r=spare+1"), 0);
    // The text for the refused load must be saved now, because a save is itself refused once the
    // evaluation runs.
    const std::string text = saved();
    // Both flags are cleared before the evaluation starts; clearing entered afterwards could wipe
    // out the host function's signal and leave the wait below without an end.
    release.store(false);
    entered.store(false);
    reports.clear();
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "P", "r"), 0);
    while (!entered.load()) std::this_thread::yield();
    int32_t size = -7;
    int32_t line = -7;
    char name[QV_SLOT_SIZE] = "untouched";
    // Status 2 comes back at once and the outputs keep their markers, so a caller can tell a busy
    // refusal from a result.
    EXPECT_EQ(qvSaveWorkspace(nullptr, 0, &size), 2);
    EXPECT_EQ(qvLoadWorkspace(text.c_str(), &line, name), 2);
    EXPECT_EQ(size, -7);
    EXPECT_EQ(line, -7);
    EXPECT_STREQ(name, "untouched");
    release.store(true);
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_EQ(reports.snapshot().front(), 0);
    double r = 0.0;
    EXPECT_EQ(qvGetValue(0, "P", "r", &r), 0);
    // The host function's 1 plus 1: the evaluation finished on its own workspace, undisturbed by
    // the load attempted meanwhile.
    EXPECT_EQ(r, 2.0);
}

TEST_F(WorkspaceText, ALoadClearsTheFailureReport)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "r=1/0"), 0);
    const std::string text = saved();
    ASSERT_EQ(evaluateAndWait("P", "r"), 1027);
    // A refused load leaves the last failure, 1027 from the division by zero, readable; the
    // successful load after it resets the report to 0. Loading r=1/0 does not evaluate it, so no
    // new failure arises.
    EXPECT_EQ(load("bad\n").status, 1795);
    EXPECT_EQ(qvGetFailure(nullptr, nullptr, nullptr), 1027);
    EXPECT_EQ(load(text).status, 0);
    EXPECT_EQ(qvGetFailure(nullptr, nullptr, nullptr), 0);
}

class WorkspaceTextLocale : public ::testing::TestWithParam<zuzizi::LocaleParameter> {
protected:
    void TearDown() override
    {
        EXPECT_EQ(qvDeleteAllPacks(), 0);
        defaultSettings();
    }
};

TEST_P(WorkspaceTextLocale, TheHostLocaleChangesNoByte)
{
    ASSERT_EQ(qvDeleteAllPacks(), 0);
    // Puts a fraction into the settings line as well, so a decimal comma from the locale would
    // show there and not just in the pack's values.
    ASSERT_EQ(qvSetIntegrationMethod(0, 2.5e-06, 30, 0), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=0.5;b=a*1.25"), 0);
    ASSERT_EQ(evaluateAndWait("P", "b"), 0);
    // The reference text is taken before the locale changes; the saves and the load under the new
    // locale are measured against it.
    const std::string inC = saved();
    ASSERT_NE(inC.find("statement b 0.625 a*1.25\n"), std::string::npos) << inC;
    zuzizi::LocaleScope scope(GetParam());
    QV_ENTER_LOCALE_OR_SKIP(scope, GetParam());
    EXPECT_EQ(saved(), inC);
    // Deleting the pack makes the load rebuild it, so number reading is tested under the locale
    // too: 0.625 must not stop at the point.
    ASSERT_EQ(qvDeleteAllPacks(), 0);
    EXPECT_EQ(load(inC).status, 0);
    EXPECT_EQ(saved(), inC);
}

INSTANTIATE_TEST_SUITE_P(HostLocales, WorkspaceTextLocale,
                         ::testing::ValuesIn(zuzizi::allHostLocales()), zuzizi::localeTestName);

}  // namespace
