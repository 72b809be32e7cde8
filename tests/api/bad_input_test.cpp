// Hostile arguments for every export: null, empty and 1 MB texts, names around the 128-character
// limit and the 132-byte buffers, bytes 0x80-0xFF, CR and TAB, 64/65-digit literals, the special
// doubles and the 32-bit extremes in every numeric parameter, and extreme finite values in every
// built-in and operator. Each gives its documented status, and a refusal changes nothing. (Output
// buffers and their guard bytes: output_guard_test.cpp.)
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The workspace every call starts from, and what a caller can observe of it.

constexpr int32_t kHandle = 7;

void resetWorkspace()
{
    ASSERT_EQ(qvDeleteAllPacks(), 0);
    ASSERT_EQ(qvDeleteAllFunctions(), 0);
    ASSERT_EQ(qvDeleteAllConstants(), 0);
    ASSERT_EQ(qvDeclareFunction("f(x)=x+1"), 0);
    ASSERT_EQ(qvDeclareConstant("c=10"), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1;b=a+f(2)+c"), 0);
    ASSERT_EQ(qvDeclarePack(0, "Q"), 0);
    ASSERT_EQ(qvAddExpression(0, "Q", "q=5"), 0);
    ASSERT_EQ(qvDeclarePack(kHandle, ""), 0);
    ASSERT_EQ(qvAddExpression(kHandle, "", "q0=3;h=2*q0"), 0);
}

// Puts every setting back to its value at load.
void restoreSettings()
{
    EXPECT_EQ(qvSetAngleMode(1), 0);
    EXPECT_EQ(qvSetDerivativeMethod(2, 0.001, 9), 0);
    EXPECT_EQ(qvSetDerivativeMethod(1, 0.0001, 0), 0);
    EXPECT_EQ(qvSetDerivativeMethod(0, 20.0, 0), 0);
    EXPECT_EQ(qvSetIntegrationMethod(2, 1e-05, 20, 5), 0);
    EXPECT_EQ(qvSetIntegrationMethod(0, 1e-05, 20, 0), 0);
    EXPECT_EQ(qvSetIntegrationMethod(1, 1e-05, 20, 0), 0);
}

std::string listing(int32_t count, int32_t (*list)(char*, char**))
{
    std::vector<char> heads(static_cast<std::size_t>(count) * QV_SLOT_SIZE);
    std::vector<std::vector<char>> bodies(static_cast<std::size_t>(count),
                                          std::vector<char>(4096));
    std::vector<char*> bodyPointers;
    for (std::vector<char>& body : bodies) bodyPointers.push_back(body.data());
    EXPECT_EQ(list(heads.data(), bodyPointers.data()), 0);
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        text.append(heads.data() + i * QV_SLOT_SIZE).append("=").append(bodyPointers[i]);
        text.append(";");
    }
    return text;
}

// Everything a refused call must leave as it was: the counts, the listings, and what evaluating
// every pack yields (which also reads each statement text back through the parser).
struct Observation {
    int32_t packs = 0;
    int32_t functions = 0;
    int32_t constants = 0;
    std::string functionList;
    std::string constantList;
    std::vector<int32_t> statuses;
    std::vector<double> values;

    bool operator==(const Observation&) const = default;
};

Observation observe()
{
    Observation seen;
    seen.packs = qvGetNumPacks();
    seen.functions = qvGetNumFunctions();
    seen.constants = qvGetNumConstants();
    seen.functionList = listing(seen.functions, qvGetUserFunctions);
    seen.constantList = listing(seen.constants, qvGetUserConstants);
    struct Target {
        int32_t handle;
        const char* pack;
        std::vector<const char*> statements;
    };
    const Target targets[] = {{0, "P", {"a", "b"}}, {0, "Q", {"q"}}, {kHandle, "", {"q0", "h"}}};
    for (const Target& target : targets) {
        reports.clear();
        const char* last = target.statements.back();
        int32_t status = qvEvaluateExpression(recordStatus, target.handle, target.pack, last);
        if (status == 0 && reports.waitFor(1)) status = reports.snapshot().front();
        seen.statuses.push_back(status);
        for (const char* name : target.statements) {
            double value = -12345;
            seen.statuses.push_back(qvGetValue(target.handle, target.pack, name, &value));
            seen.values.push_back(value);
        }
    }
    return seen;
}

// The status an evaluation of `statement` in the pack reports through the callback.
int32_t evaluationStatus(int32_t handle, const char* pack, const char* statement)
{
    reports.clear();
    const int32_t started = qvEvaluateExpression(recordStatus, handle, pack, statement);
    if (started != 0) return 10000 + started;  // a refused start is never a callback status
    EXPECT_TRUE(reports.waitFor(1));
    std::vector<int32_t> statuses = reports.snapshot();
    EXPECT_EQ(statuses.size(), 1u);
    return statuses.empty() ? -1 : statuses.front();
}

// ---------------------------------------------------------------------------------------------
// Texts.

enum Sample : int {
    kNull,
    kEmpty,
    kMegabyte,
    kName128,
    kName129,
    kName131,
    kName132,
    kName133,
    kHighBytes,
    kCarriageReturn,
    kTab,
    kSampleCount
};

const char* const kSampleLabels[kSampleCount] = {
    "null", "empty", "1 MB", "128 characters", "129 characters", "131 characters",
    "132 characters", "133 characters", "byte 0x80-0xFF", "CR", "TAB"};

// The raw samples; all but null and empty are built from the letter 'a' (a name and a hex digit).
std::vector<std::string> rawSamples(Sample sample)
{
    switch (sample) {
        case kMegabyte: return {std::string(std::size_t{1} << 20, 'a')};
        case kName128: return {std::string(128, 'a')};
        case kName129: return {std::string(129, 'a')};
        case kName131: return {std::string(131, 'a')};
        case kName132: return {std::string(132, 'a')};
        case kName133: return {std::string(133, 'a')};
        case kHighBytes: {
            std::vector<std::string> all;
            for (int byte = 0x80; byte <= 0xFF; ++byte) {
                all.push_back(std::string("a") + static_cast<char>(byte) + "b");
            }
            return all;
        }
        case kCarriageReturn: return {"a\rb"};
        case kTab: return {"a\tb"};
        default: return {""};
    }
}

// How a sample becomes the argument: itself, or the name of a statement or declaration.
enum class Shape { kItself, kStatement, kFunction };

std::string shaped(const std::string& sample, Shape shape)
{
    switch (shape) {
        case Shape::kStatement: return sample + "=1";
        case Shape::kFunction: return sample + "(x)=x";
        default: return sample;
    }
}

int32_t evaluateWithHandle(int32_t handle, const char* pack, const char* statement)
{
    return evaluationStatus(handle, pack, statement);
}

struct TextRow {
    const char* label;
    Shape shape;
    std::function<int32_t(const char*)> call;
    std::array<int32_t, kSampleCount> status;
};

char gOutput[128];

double hostIdentity(const double* x, int32_t, void*, int32_t*) { return x[0]; }

// Declares a host function of one parameter named `name`; one that is declared is deleted again,
// so that it leaves the workspace as it was.
int32_t declareHost(const char* name)
{
    const int32_t status = qvDeclareHostFunction(name, 1, hostIdentity, nullptr);
    if (status == 0 && qvDeleteHostFunction(name) != 0) return -1;
    return status;
}

// Columns: null, empty, 1 MB, 128, 129, 131, 132, 133, 0x80-0xFF, CR, TAB.
const TextRow kTextRows[] = {
    // Pack identities: an empty name selects the handle (0, which no pack has).
    {"qvDeclarePack name", Shape::kItself, [](const char* s) { return qvDeclarePack(0, s); },
     {0, 0, 17, 0, 17, 17, 17, 17, 18, 18, 18}},
    {"qvDeletePack name", Shape::kItself, [](const char* s) { return qvDeletePack(0, s); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvCopyPack source", Shape::kItself, [](const char* s) { return qvCopyPack(0, s, 0, "Q"); },
     {258, 258, 258, 258, 258, 258, 258, 258, 258, 258, 258}},
    {"qvCopyPack destination", Shape::kItself,
     [](const char* s) { return qvCopyPack(0, "P", 0, s); },
     {259, 259, 259, 259, 259, 259, 259, 259, 259, 259, 259}},
    {"qvMergePack source", Shape::kItself, [](const char* s) { return qvMergePack(0, s, 0, "Q"); },
     {258, 258, 258, 258, 258, 258, 258, 258, 258, 258, 258}},
    {"qvMergePack destination", Shape::kItself,
     [](const char* s) { return qvMergePack(0, "P", 0, s); },
     {259, 259, 259, 259, 259, 259, 259, 259, 259, 259, 259}},
    {"qvInsertPack source", Shape::kItself,
     [](const char* s) { return qvInsertPack(0, s, 0, "Q", 1, "", 0); },
     {258, 258, 258, 258, 258, 258, 258, 258, 258, 258, 258}},
    {"qvInsertPack destination", Shape::kItself,
     [](const char* s) { return qvInsertPack(0, "P", 0, s, 1, "", 0); },
     {259, 259, 259, 259, 259, 259, 259, 259, 259, 259, 259}},
    {"qvInsertPack anchor", Shape::kItself,
     [](const char* s) { return qvInsertPack(0, "Q", 0, "P", 0, s, 0); },
     {773, 773, 773, 773, 773, 773, 773, 773, 773, 773, 773}},
    {"qvAddExpression pack", Shape::kItself,
     [](const char* s) { return qvAddExpression(0, s, "z=1"); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvSetExpression pack", Shape::kItself,
     [](const char* s) { return qvSetExpression(0, s, "a=2"); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvSetExpressionCte pack", Shape::kItself,
     [](const char* s) { return qvSetExpressionCte(0, s, "a", 2); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvSetInitValue pack", Shape::kItself,
     [](const char* s) { return qvSetInitValue(0, s, "a", 2); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvDeleteExpression pack", Shape::kItself,
     [](const char* s) { return qvDeleteExpression(0, s, "a"); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvDeleteAllExpressions pack", Shape::kItself,
     [](const char* s) { return qvDeleteAllExpressions(0, s); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvGetValue pack", Shape::kItself,
     [](const char* s) {
         double value = 0;
         return qvGetValue(0, s, "a", &value);
     },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvEvaluateExpression pack", Shape::kItself,
     [](const char* s) { return evaluateWithHandle(0, s, "a"); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},

    // Statement names within P.
    {"qvSetExpressionCte statement", Shape::kItself,
     [](const char* s) { return qvSetExpressionCte(0, "P", s, 2); },
     {773, 773, 773, 773, 773, 773, 773, 773, 773, 773, 773}},
    {"qvSetInitValue statement", Shape::kItself,
     [](const char* s) { return qvSetInitValue(0, "P", s, 2); },
     {773, 773, 773, 773, 773, 773, 773, 773, 773, 773, 773}},
    {"qvDeleteExpression statement", Shape::kItself,
     [](const char* s) { return qvDeleteExpression(0, "P", s); },
     {773, 773, 773, 773, 773, 773, 773, 773, 773, 773, 773}},
    {"qvGetValue statement", Shape::kItself,
     [](const char* s) {
         double value = 0;
         return qvGetValue(0, "P", s, &value);
     },
     {773, 773, 773, 773, 773, 773, 773, 773, 773, 773, 773}},
    {"qvEvaluateExpression statement", Shape::kItself,
     [](const char* s) { return evaluateWithHandle(0, "P", s); },
     {773, 773, 773, 773, 773, 773, 773, 773, 773, 773, 773}},

    // Statement texts: the sample is the statement's name; tabs are blanks and disappear.
    {"qvAddExpression text", Shape::kStatement,
     [](const char* s) { return qvAddExpression(0, "P", s); },
     {774, 774, 17, 0, 17, 17, 17, 17, 18, 18, 0}},
    {"qvSetExpression text", Shape::kStatement,
     [](const char* s) { return qvSetExpression(0, "P", s); },
     {774, 774, 17, 773, 17, 17, 17, 17, 18, 18, 773}},

    // Declarations: the sample is the function's or constant's name.
    {"qvDeclareFunction", Shape::kFunction, [](const char* s) { return qvDeclareFunction(s); },
     {774, 774, 17, 0, 17, 17, 17, 17, 18, 18, 0}},
    {"qvDeclareConstant", Shape::kStatement, [](const char* s) { return qvDeclareConstant(s); },
     {774, 774, 17, 0, 17, 17, 17, 17, 18, 18, 0}},
    {"qvSetFunction name", Shape::kItself, [](const char* s) { return qvSetFunction(s, "x*2"); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvSetConstantExpression name", Shape::kItself,
     [](const char* s) { return qvSetConstantExpression(s, "3"); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvSetConstant name", Shape::kItself, [](const char* s) { return qvSetConstant(s, 3); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvDeleteFunction name", Shape::kItself, [](const char* s) { return qvDeleteFunction(s); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvDeleteConstant name", Shape::kItself, [](const char* s) { return qvDeleteConstant(s); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    // Bodies: names are checked when the body is evaluated, not when it is stored.
    {"qvSetFunction body", Shape::kItself, [](const char* s) { return qvSetFunction("f", s); },
     {770, 770, 0, 0, 0, 0, 0, 0, 18, 18, 0}},
    // Host function names are taken as they are: a blank is no part of a name.
    {"qvDeclareHostFunction name", Shape::kItself, [](const char* s) { return declareHost(s); },
     {768, 768, 17, 0, 17, 17, 17, 17, 18, 18, 18}},
    {"qvDeleteHostFunction name", Shape::kItself,
     [](const char* s) { return qvDeleteHostFunction(s); },
     {257, 257, 257, 257, 257, 257, 257, 257, 257, 257, 257}},
    {"qvSetConstantExpression body", Shape::kItself,
     [](const char* s) { return qvSetConstantExpression("c", s); },
     {770, 770, 0, 0, 0, 0, 0, 0, 18, 18, 0}},

    // Numerals: 'a' is a hex digit; more than 79 characters are refused before any digit.
    {"qvBaseNumConvers input", Shape::kItself,
     [](const char* s) { return qvBaseNumConvers(s, 16, gOutput, 2, 64); },
     {1362, 1362, 1365, 1365, 1365, 1365, 1365, 1365, 1361, 1361, 0}},
    {"qvGrayConversion input", Shape::kItself,
     [](const char* s) { return qvGrayConversion(s, gOutput, 16, 0); },
     {1362, 1362, 1365, 1365, 1365, 1365, 1365, 1365, 1361, 1361, 0}},
};

TEST(BadInput, TextsInEveryTextParameter)
{
    resetWorkspace();
    const Observation initial = observe();
    ASSERT_EQ(initial.statuses, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(initial.values, (std::vector<double>{1, 14, 5, 3, 6}));
    for (const TextRow& row : kTextRows) {
        for (int column = 0; column < kSampleCount; ++column) {
            const Sample sample = static_cast<Sample>(column);
            SCOPED_TRACE(std::string(row.label) + ", " + kSampleLabels[column]);
            resetWorkspace();
            const int32_t expected = row.status[static_cast<std::size_t>(column)];
            if (sample == kNull) {
                EXPECT_EQ(row.call(nullptr), expected);
            } else {
                for (const std::string& raw : rawSamples(sample)) {
                    const std::string argument =
                        sample == kEmpty ? raw : shaped(raw, row.shape);
                    EXPECT_EQ(row.call(argument.c_str()), expected)
                        << "byte " << static_cast<int>(static_cast<unsigned char>(raw[1]));
                }
            }
            if (expected != 0) {
                EXPECT_TRUE(observe() == initial) << "a refusal changed something";
            }
        }
    }
    resetWorkspace();
}

// ---------------------------------------------------------------------------------------------
// Right-hand sides and literals: 64 characters are a number, 65 are refused when read.

struct LiteralCase {
    std::string label;
    std::string body;    // the right-hand side
    int32_t stored;      // status of storing it in each place
    int32_t evaluated;   // status of evaluating it (when stored)
    double value;        // its value when evaluated with status 0
};

std::vector<LiteralCase> literalCases()
{
    std::vector<LiteralCase> cases = {
        {"64 digits", std::string(64, '1'), 0, 0, 1.111111111111111e63},
        {"65 digits", std::string(65, '1'), 0, 1034, 0},
        {"64 characters with a point", "0." + std::string(62, '5'), 0, 0, 0.5555555555555556},
        {"65 characters with a point", "0." + std::string(63, '5'), 0, 1034, 0},
        {"64 zeros then 1 past the limit", std::string(64, '0') + "1", 0, 1034, 0},
        {"TAB inside", "1\t+2", 0, 0, 3},
        {"CR inside", "1\r+2", 18, 0, 0},
    };
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        std::string label = "byte " + std::to_string(byte);
        cases.push_back({label, std::string("1+") + static_cast<char>(byte), 18, 0, 0});
    }
    return cases;
}

// Tolerance of the literal values: one unit in the last place of a correctly rounded conversion.
constexpr double kLiteralTolerance = 2.3e-16;

TEST(BadInput, LiteralsAndBytesInEveryRightHandSide)
{
    for (const LiteralCase& c : literalCases()) {
        SCOPED_TRACE(c.label);
        // As a statement of a pack, as a function body, as a constant body and as a new body.
        resetWorkspace();
        const std::string statement = "r=" + c.body;
        const std::string function = "g(x)=" + c.body;
        const std::string constant = "k=" + c.body;
        EXPECT_EQ(qvAddExpression(0, "Q", statement.c_str()), c.stored);
        EXPECT_EQ(qvDeclareFunction(function.c_str()), c.stored);
        EXPECT_EQ(qvDeclareConstant(constant.c_str()), c.stored);
        EXPECT_EQ(qvSetFunction("f", c.body.c_str()), c.stored);
        if (c.stored != 0) continue;
        ASSERT_EQ(qvAddExpression(0, "Q", "s=g(0);t=k;u=f(0)"), 0);
        for (const char* target : {"r", "s", "t", "u"}) {
            SCOPED_TRACE(target);
            EXPECT_EQ(evaluationStatus(0, "Q", target), c.evaluated);
            double value = std::nan("");
            ASSERT_EQ(qvGetValue(0, "Q", target, &value), 0);
            if (c.evaluated == 0) {
                EXPECT_NEAR(value, c.value, kLiteralTolerance * c.value);
            }
        }
    }
    resetWorkspace();
}

// ---------------------------------------------------------------------------------------------
// Integer parameters: the 32-bit extremes and -1 (the handle no declared pack can be confused
// with a staging pack by).

constexpr std::array<int32_t, 3> kIntegers = {std::numeric_limits<int32_t>::min(), -1,
                                              std::numeric_limits<int32_t>::max()};

struct IntegerRow {
    const char* label;
    std::function<int32_t(int32_t)> call;
    std::array<int32_t, 3> status;
    const char* probe;                 // a statement of pack Q evaluated afterwards, or null
    std::array<int32_t, 3> probeStatus;
};

const IntegerRow kIntegerRows[] = {
    {"qvDeclarePack handle", [](int32_t n) { return qvDeclarePack(n, ""); }, {0, 0, 0}, nullptr,
     {}},
    {"qvDeletePack handle", [](int32_t n) { return qvDeletePack(n, ""); }, {257, 257, 257},
     nullptr, {}},
    {"qvCopyPack source handle", [](int32_t n) { return qvCopyPack(n, "", 0, "Q"); },
     {258, 258, 258}, nullptr, {}},
    {"qvCopyPack destination handle", [](int32_t n) { return qvCopyPack(0, "P", n, ""); },
     {259, 259, 259}, nullptr, {}},
    {"qvMergePack source handle", [](int32_t n) { return qvMergePack(n, "", 0, "Q"); },
     {258, 258, 258}, nullptr, {}},
    {"qvMergePack destination handle", [](int32_t n) { return qvMergePack(0, "P", n, ""); },
     {259, 259, 259}, nullptr, {}},
    {"qvInsertPack source handle", [](int32_t n) { return qvInsertPack(n, "", 0, "Q", 1, "", 0); },
     {258, 258, 258}, nullptr, {}},
    {"qvInsertPack destination handle",
     [](int32_t n) { return qvInsertPack(0, "P", n, "", 1, "", 0); }, {259, 259, 259}, nullptr,
     {}},
    {"qvInsertPack position", [](int32_t n) { return qvInsertPack(0, "Q", 0, "P", n, "a", 0); },
     {777, 777, 777}, nullptr, {}},
    {"qvInsertPack placement", [](int32_t n) { return qvInsertPack(0, "Q", 0, "P", 1, "", n); },
     {0, 0, 0}, nullptr, {}},
    {"qvAddExpression handle", [](int32_t n) { return qvAddExpression(n, "", "z=1"); },
     {257, 257, 257}, nullptr, {}},
    {"qvSetExpression handle", [](int32_t n) { return qvSetExpression(n, "", "h=1"); },
     {257, 257, 257}, nullptr, {}},
    {"qvSetExpressionCte handle", [](int32_t n) { return qvSetExpressionCte(n, "", "h", 1); },
     {257, 257, 257}, nullptr, {}},
    {"qvSetInitValue handle", [](int32_t n) { return qvSetInitValue(n, "", "h", 1); },
     {257, 257, 257}, nullptr, {}},
    {"qvDeleteExpression handle", [](int32_t n) { return qvDeleteExpression(n, "", "h"); },
     {257, 257, 257}, nullptr, {}},
    {"qvDeleteAllExpressions handle", [](int32_t n) { return qvDeleteAllExpressions(n, ""); },
     {257, 257, 257}, nullptr, {}},
    {"qvGetValue handle",
     [](int32_t n) {
         double value = 0;
         return qvGetValue(n, "", "h", &value);
     },
     {257, 257, 257}, nullptr, {}},
    {"qvEvaluateExpression handle", [](int32_t n) { return evaluationStatus(n, "", "h"); },
     {257, 257, 257}, nullptr, {}},
    {"qvDeclareHostFunction parameter count",
     [](int32_t n) { return qvDeclareHostFunction("g", n, hostIdentity, nullptr); },
     {1322, 1322, 1322}, nullptr, {}},
    // Any mode other than 1 is radians.
    {"qvSetAngleMode", [](int32_t n) { return qvSetAngleMode(n); }, {0, 0, 0}, "rad", {0, 0, 0}},
    // A method the library does not have is stored and refuses every derivative or integral.
    {"qvSetDerivativeMethod method", [](int32_t n) { return qvSetDerivativeMethod(n, 0.001, 5); },
     {0, 0, 0}, "d", {1302, 1302, 1302}},
    {"qvSetIntegrationMethod method",
     [](int32_t n) { return qvSetIntegrationMethod(n, 1e-5, 20, 5); }, {0, 0, 0}, "i",
     {1539, 1539, 1539}},
    // Stage counts are stored as given: none at all cannot meet a tolerance; beyond the last
    // stage that can be completed they change nothing.
    {"qvSetIntegrationMethod count, trapezoid",
     [](int32_t n) { return qvSetIntegrationMethod(0, 1e-5, n, 5); }, {0, 0, 0}, "i",
     {1540, 1540, 0}},
    {"qvSetIntegrationMethod count, Simpson",
     [](int32_t n) { return qvSetIntegrationMethod(1, 1e-5, n, 5); }, {0, 0, 0}, "i",
     {1541, 1541, 0}},
    {"qvSetIntegrationMethod count, Romberg",
     [](int32_t n) { return qvSetIntegrationMethod(2, 1e-5, n, 5); }, {0, 0, 0}, "i",
     {1542, 1542, 0}},
    {"qvSetIntegrationMethod extra, Romberg",
     [](int32_t n) { return qvSetIntegrationMethod(2, 1e-5, 20, n); }, {1538, 1538, 0}, "i",
     {0, 0, 1542}},
    {"qvBaseNumConvers input base",
     [](int32_t n) { return qvBaseNumConvers("1", n, gOutput, 2, 64); }, {1360, 1360, 1360},
     nullptr, {}},
    {"qvBaseNumConvers output base",
     [](int32_t n) { return qvBaseNumConvers("1", 10, gOutput, n, 64); }, {1360, 1360, 1360},
     nullptr, {}},
    {"qvBaseNumConvers width, negative input",
     [](int32_t n) { return qvBaseNumConvers("-1", 10, gOutput, 2, n); }, {1363, 1363, 1363},
     nullptr, {}},
    {"qvBaseNumConvers width, positive input",
     [](int32_t n) { return qvBaseNumConvers("1", 10, gOutput, 2, n); }, {1363, 1363, 1363},
     nullptr, {}},
    {"qvGrayConversion base", [](int32_t n) { return qvGrayConversion("1", gOutput, n, 0); },
     {1360, 1360, 1360}, nullptr, {}},
    // Any negative mode decodes, any other encodes.
    {"qvGrayConversion mode", [](int32_t n) { return qvGrayConversion("11", gOutput, 2, n); },
     {0, 0, 0}, nullptr, {}},
};

// What the probes of pack Q compute.
void addProbes()
{
    ASSERT_EQ(qvAddExpression(0, "Q", "rad=sin(PI/2);d=sin'(0);i=sin$(0,PI)"), 0);
}

TEST(BadInput, IntegerExtremesInEveryIntegerParameter)
{
    for (const IntegerRow& row : kIntegerRows) {
        for (std::size_t i = 0; i < kIntegers.size(); ++i) {
            SCOPED_TRACE(std::string(row.label) + " = " + std::to_string(kIntegers[i]));
            resetWorkspace();
            addProbes();
            const Observation before = observe();
            EXPECT_EQ(row.call(kIntegers[i]), row.status[i]);
            if (row.status[i] != 0) {
                EXPECT_TRUE(observe() == before);
            }
            if (row.probe != nullptr) {
                EXPECT_EQ(evaluationStatus(0, "Q", row.probe), row.probeStatus[i]);
            }
            restoreSettings();
        }
    }
    // An angle mode other than 1 really is radians.
    resetWorkspace();
    addProbes();
    ASSERT_EQ(qvSetAngleMode(std::numeric_limits<int32_t>::min()), 0);
    ASSERT_EQ(evaluationStatus(0, "Q", "rad"), 0);
    double value = 0;
    ASSERT_EQ(qvGetValue(0, "Q", "rad", &value), 0);
    EXPECT_DOUBLE_EQ(value, 1.0);
    restoreSettings();

    for (int32_t code : kIntegers) {
        SCOPED_TRACE(code);
        const char* text = qvGetStatusText(code);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "unknown status");
    }
    resetWorkspace();
}

// ---------------------------------------------------------------------------------------------
// Double parameters.

constexpr double kTwoTo31 = 2147483648.0;
const std::array<double, 7> kDoubles = {std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(),
                                        -0.0,
                                        std::numeric_limits<double>::max(),
                                        kTwoTo31,
                                        -kTwoTo31};
const char* const kDoubleLabels[] = {"NaN", "+inf", "-inf", "-0", "largest", "2^31", "-2^31"};

std::string constantBody()
{
    char head[QV_SLOT_SIZE];
    char body[64];
    char* bodies[] = {body};
    EXPECT_EQ(qvGetNumConstants(), 1);
    EXPECT_EQ(qvGetUserConstants(head, bodies), 0);
    return body;
}

double valueOf(const char* pack, const char* statement)
{
    double value = -12345;
    EXPECT_EQ(qvGetValue(0, pack, statement, &value), 0);
    return value;
}

struct DoubleRow {
    const char* label;
    std::function<int32_t(double)> call;
    std::array<int32_t, 7> status;
    const char* probe;  // a statement of pack Q evaluated afterwards, or null
    std::array<int32_t, 7> probeStatus;
    std::function<void(double)> check;  // what a successful call left, or null
};

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

const DoubleRow kDoubleRows[] = {
    // The text is the 15-digit form: the largest double rounds up past itself and overflows
    // when the text is read back.
    {"qvSetExpressionCte value", [](double v) { return qvSetExpressionCte(0, "Q", "q", v); },
     // the value read back after the probe has evaluated the new text
     {1026, 1025, 1024, 0, 0, 0, 0}, "q", {0, 0, 0, 0, 1025, 0, 0},
     [](double v) {
         if (v == std::numeric_limits<double>::max()) return;
         EXPECT_TRUE(sameBits(valueOf("Q", "q"), v));
     }},
    // The initial value is stored as given, whatever it is.
    {"qvSetInitValue value", [](double v) { return qvSetInitValue(0, "Q", "q", v); },
     {0, 0, 0, 0, 0, 0, 0}, nullptr, {},
     [](double v) { EXPECT_TRUE(sameBits(valueOf("Q", "q"), v)); }},
    {"qvSetConstant value", [](double v) { return qvSetConstant("c", v); },
     {1026, 1025, 1024, 0, 0, 0, 0}, nullptr, {},
     [](double v) {
         const char* expected = v == 0                                    ? "-0"
                                : v == std::numeric_limits<double>::max() ? "1.79769313486232E308"
                                : v > 0                                   ? "2147483648"
                                                                          : "-2147483648";
         EXPECT_EQ(constantBody(), expected);
     }},
    // A step of infinity yields no finite derivative; the largest step a finite one from the
    // difference quotients and none from the polynomial, whose samples leave the doubles; negative
    // zero is below the smallest step.
    {"qvSetDerivativeMethod parameter, Ridders",
     [](double v) { return qvSetDerivativeMethod(0, v, 0); }, {1305, 0, 1305, 1305, 0, 0, 1305},
     "d", {0, 1026, 0, 0, 0, 0, 0}, nullptr},
    {"qvSetDerivativeMethod parameter, central",
     [](double v) { return qvSetDerivativeMethod(1, v, 0); }, {1305, 0, 1305, 1305, 0, 0, 1305},
     "d", {0, 1026, 0, 0, 0, 0, 0}, nullptr},
    {"qvSetDerivativeMethod parameter, polynomial",
     [](double v) { return qvSetDerivativeMethod(2, v, 5); }, {1305, 0, 1305, 1305, 0, 0, 1305},
     "d", {0, 1026, 0, 0, 1026, 0, 0}, nullptr},
    // The count is truncated and saturates at the 32-bit limits; no derivative is taken with the
    // saturated counts, whose sampling would take hours.
    {"qvSetDerivativeMethod count", [](double v) { return qvSetDerivativeMethod(2, 0.001, v); },
     {1304, 0, 1304, 1304, 0, 0, 1304}, nullptr, {}, nullptr},
    {"qvSetIntegrationMethod tolerance, trapezoid",
     [](double v) { return qvSetIntegrationMethod(0, v, 20, 5); },
     {1537, 0, 1537, 1537, 0, 0, 1537}, "i", {0, 0, 0, 0, 0, 0, 0}, nullptr},
    {"qvSetIntegrationMethod tolerance, Romberg",
     [](double v) { return qvSetIntegrationMethod(2, v, 20, 5); },
     {1537, 0, 1537, 1537, 0, 0, 1537}, "i", {0, 0, 0, 0, 0, 0, 0}, nullptr},
};

TEST(BadInput, SpecialDoublesInEveryDoubleParameter)
{
    for (const DoubleRow& row : kDoubleRows) {
        for (std::size_t i = 0; i < kDoubles.size(); ++i) {
            SCOPED_TRACE(std::string(row.label) + " = " + kDoubleLabels[i]);
            resetWorkspace();
            addProbes();
            const Observation before = observe();
            const int32_t status = row.call(kDoubles[i]);
            EXPECT_EQ(status, row.status[i]);
            if (row.status[i] != 0) {
                EXPECT_TRUE(observe() == before);
            }
            if (row.probe != nullptr) {
                EXPECT_EQ(evaluationStatus(0, "Q", row.probe), row.probeStatus[i]);
            }
            if (status == 0 && row.check) row.check(kDoubles[i]);
            restoreSettings();
        }
    }
    resetWorkspace();
}

// ---------------------------------------------------------------------------------------------
// Extreme finite values in every argument of every built-in and every operator: each gives a
// status of the catalogue, and a finite value with status 0. (The sanitizer builds check that no
// conversion to an integer overflows on the way.)

const char* const kExtremeArguments[] = {"1E308",      "(-1E308)",      "2147483648", "(-2147483649)",
                                         "9.3E18",     "(-9.3E18)",     "(-0)",       "5E-324",
                                         "2147483647.5", "(-2147483648.5)"};

// Calls of every built-in with one argument at an extreme and the others at 0.5.
std::vector<std::string> extremeCalls()
{
    const int32_t count = qvGetNumBuiltInFunctions();
    std::vector<std::vector<char>> names(static_cast<std::size_t>(count), std::vector<char>(16));
    std::vector<std::vector<char>> descriptions(static_cast<std::size_t>(count),
                                                std::vector<char>(32));
    std::vector<BuiltInFunctionInfo> records(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i] = {0, names[i].data(), descriptions[i].data()};
    }
    qvGetBuiltInFunctions(records.data());
    std::vector<std::string> calls;
    for (int32_t i = 0; i < count; ++i) {
        // The listing order fixes the shape: 57 of one argument, then 12 of two, 5 of a real and
        // an integer, and 2 of three.
        const int arity = i < 57 ? 1 : i < 74 ? 2 : 3;
        for (int position = 0; position < arity; ++position) {
            for (const char* extreme : kExtremeArguments) {
                std::string call = std::string(records[static_cast<std::size_t>(i)].name) + "(";
                for (int k = 0; k < arity; ++k) {
                    if (k > 0) call += ",";
                    call += k == position ? extreme : "0.5";
                }
                calls.push_back(call + ")");
            }
        }
    }
    for (const char* op : {"+", "-", "*", "/", "\\", "%", "^", "E"}) {
        for (const char* left : kExtremeArguments) {
            for (const char* right : kExtremeArguments) {
                calls.push_back(std::string(left) + op + right);
            }
        }
    }
    for (const char* operand : kExtremeArguments) {
        calls.push_back(std::string(operand) + "!");
        calls.push_back(std::string("-") + operand);
        calls.push_back(std::string("E") + operand);
    }
    return calls;
}

TEST(BadInput, ExtremeArgumentsOfEveryBuiltInAndOperator)
{
    for (int32_t mode : {1, 0}) {
        ASSERT_EQ(qvSetAngleMode(mode), 0);
        for (const std::string& call : extremeCalls()) {
            SCOPED_TRACE(call + (mode == 1 ? " (degrees)" : " (radians)"));
            const std::string statement = "r=" + call;
            const int32_t status = evaluateInFreshPack("X", statement.c_str());
            EXPECT_STRNE(qvGetStatusText(status), "unknown status") << status;
            if (status != 0) continue;
            double value = std::nan("");
            ASSERT_EQ(qvGetValue(0, "X", "r", &value), 0);
            EXPECT_TRUE(std::isfinite(value)) << value;
        }
    }
    EXPECT_EQ(qvSetAngleMode(1), 0);
    EXPECT_EQ(qvDeleteAllPacks(), 0);
}

}  // namespace
