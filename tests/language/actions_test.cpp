// Evaluation actions, called without the parser: arithmetic rules, checks, statuses, tokens.
#include "language/actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "language/test_pack.h"

namespace zuzizi {
namespace {

using fixture::TestPack;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Loaded into an output before a call. No case expects this value from a success, so finding it
// afterwards proves that a failing action left its output alone.
constexpr double kUnset = -999.0;

// An infinity's status depends on its sign, 1024 for minus and 1025 for plus, while NaN gives 1026
// with either sign. Both zeros, the largest double and the smallest denormal pass with 0.
TEST(Actions, CheckFinite)
{
    const struct {
        double value;
        int status;
    } cases[] = {
        {-kInf, 1024}, {kInf, 1025}, {kNaN, 1026}, {-kNaN, 1026}, {0.0, 0}, {-0.0, 0},
        {std::numeric_limits<double>::max(), 0}, {std::numeric_limits<double>::denorm_min(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(toInt(checkFinite(c.value)), c.status);
    }
}

using Binary = bool (*)(ParseContext&, double, double, double&) noexcept;

struct BinaryCase {
    const char* name;
    // The pointer type includes noexcept, so an action that loses its noexcept no longer converts
    // and the table stops compiling.
    Binary operation;
    double a;
    double b;
    int status;
    double result;
};

// These two powers straddle the limit below which divide takes a divisor for zero. 1 / 2^-52 gives
// exactly 2^52, while 2^-53 of either sign fails with 1027. They must stay above kBinary, which
// reads them during the same run-time initialization.
const double kTwoToMinus52 = std::ldexp(1.0, -52);
const double kTwoToMinus53 = std::ldexp(1.0, -53);

// Results are compared exactly. integerDivide floors, so -7 by 2 is -3.5 and becomes -4, but
// remainder takes the dividend's sign, so -7 by 3 leaves -1. The two therefore do not form a
// matching quotient and remainder for operands of mixed sign. The row with 1e15 + 7 is still
// exact, being below 2^53, yet far outside 32-bit range.
const BinaryCase kBinary[] = {
    {"divide", divide, 1, 4, 0, 0.25},
    {"divide", divide, 1, kTwoToMinus52, 0, std::ldexp(1.0, 52)},  // not below 2^-52
    {"divide", divide, 1, kTwoToMinus53, 1027, kUnset},
    {"divide", divide, 1, -kTwoToMinus53, 1027, kUnset},
    {"divide", divide, 0, 0, 1027, kUnset},
    {"divide", divide, 1e300, 1e-10, 1025, kUnset},
    {"integerDivide", integerDivide, 7, 2, 0, 3},
    {"integerDivide", integerDivide, -7, 2, 0, -4},
    {"integerDivide", integerDivide, 7, -2, 0, -4},
    {"integerDivide", integerDivide, -8, 2, 0, -4},
    {"integerDivide", integerDivide, 7.5, 2, 1032, kUnset},
    {"integerDivide", integerDivide, 7, 0.5, 1032, kUnset},
    {"integerDivide", integerDivide, 7.5, 0, 1032, kUnset},  // whole numbers checked first
    {"integerDivide", integerDivide, 7, 0, 1027, kUnset},
    {"integerDivide", integerDivide, 0, -0.0, 1027, kUnset},
    {"remainder", remainder, 7, 3, 0, 1},
    {"remainder", remainder, -7, 3, 0, -1},
    {"remainder", remainder, 7, -3, 0, 1},
    {"remainder", remainder, -6, 3, 0, 0},
    {"remainder", remainder, 1e15 + 7, 10, 0, 7},
    {"remainder", remainder, 7, 0.5, 1029, kUnset},
    {"remainder", remainder, 0.5, 0, 1029, kUnset},
    {"remainder", remainder, 7, 0, 1027, kUnset},
    {"power", power, 2, 10, 0, 1024},
    {"power", power, -8, 1.0 / 3, 1026, kUnset},
    {"power", power, 0, -1, 1025, kUnset},
    {"scaleByPowerOfTen", scaleByPowerOfTen, 2.5, 3, 0, 2500},
    {"scaleByPowerOfTen", scaleByPowerOfTen, 1, 400, 1025, kUnset},
    {"scaleByPowerOfTen", scaleByPowerOfTen, -1, 400, 1024, kUnset},
    {"scaleByPowerOfTen", scaleByPowerOfTen, 0, 400, 1026, kUnset},  // 0 × infinity
    {"add", add, 1e308, 1e308, 1025, kUnset},
    {"subtract", subtract, -1e308, 1e308, 1024, kUnset},
    {"multiply", multiply, 1e200, -1e200, 1024, kUnset},
};

TEST(Actions, BinaryOperators)
{
    for (const BinaryCase& c : kBinary) {
        SCOPED_TRACE(::testing::PrintToString(c.name) + " " + ::testing::PrintToString(c.a) + " " +
                     ::testing::PrintToString(c.b));
        TestPack test;
        // A fresh context for each row, because a context keeps its first failure and would carry
        // it into the rows after it.
        ParseContext ctx{test.functionPacks, test.pack, ""};
        double result = kUnset;
        EXPECT_EQ(c.operation(ctx, c.a, c.b, result), c.status == 0);
        EXPECT_EQ(toInt(ctx.status), c.status);
        EXPECT_EQ(result, c.result);  // written on success only
    }
}

// The status is sticky: remainder by 0.5 sets 1029, and the division by zero, syntax error and
// stack exhaustion that follow must not replace it.
TEST(Actions, TheFirstFailureIsKept)
{
    TestPack test;
    ParseContext ctx{test.functionPacks, test.pack, ""};
    double result = kUnset;
    EXPECT_FALSE(remainder(ctx, 1, 0.5, result));
    EXPECT_FALSE(divide(ctx, 1, 0, result));
    reportSyntaxError(ctx, false, false);
    reportStacksExhausted(ctx);
    EXPECT_EQ(toInt(ctx.status), 1029);
}

// Three lookaheads have a status of their own; the rest of the table, including the end token 0
// and the number token 257, falls back to 1038.
TEST(Actions, SyntaxErrorStatusFollowsTheLookahead)
{
    const struct {
        std::int32_t lookahead;
        int status;
    } cases[] = {
        {'$', 1545}, {'\'', 1306}, {',', 1321}, {')', 1038}, {0, 1038}, {257, 1038}, {'#', 1038},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lookahead);
        EXPECT_EQ(toInt(syntaxErrorStatus(c.lookahead)), c.status);
        TestPack test;
        ParseContext ctx{test.functionPacks, test.pack, ""};
        ctx.lookahead = c.lookahead;
        // Both expectation flags are set, yet the text is empty, so there is no open parenthesis
        // to take a name from.
        reportSyntaxError(ctx, true, true);
        EXPECT_EQ(toInt(ctx.status), c.status);
        EXPECT_EQ(ctx.syntaxErrorName, "");  // no call is open
    }
    TestPack test;
    ParseContext ctx{test.functionPacks, test.pack, ""};
    reportStacksExhausted(ctx);
    EXPECT_EQ(toInt(ctx.status), 1);
}

// The name comes from the innermost parenthesis still open before tokenStart. In
// "r=2atan2(sin(1));" the token at 15 is the last ')': sin's pair closed at 14, which leaves the
// one opened at 8, and the name before it is atan2 without the leading factor 2. A name is given
// only when ')' arrives where a comma was expected, or ',' where a close was.
TEST(Actions, AWrongArgumentCountNamesTheOpenCall)
{
    const struct {
        const char* text;
        std::size_t tokenStart;
        std::int32_t lookahead;
        bool commaExpected;
        bool closeExpected;
        const char* name;
    } cases[] = {
        {"r=atan2(1);", 9, ')', true, false, "atan2"},
        {"r=2atan2(sin(1));", 15, ')', true, false, "atan2"},
        {"r=sin(1,2);", 7, ',', false, true, "sin"},
        {"r=sin'(1,2);", 8, ',', false, true, "sin"},
        {"r=sin(1+);", 8, ')', false, false, ""},   // an operand was expected
        {"r=(1,2);", 4, ',', false, true, ""},     // a group's parenthesis
        {"r=x1(1,2);", 6, ',', false, true, ""},   // no function of that name
        {"a=sin(1;b=1,2);", 11, ',', false, true, ""},  // not across statements
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TestPack test;
        ParseContext ctx{test.functionPacks, test.pack, c.text};
        // Set by hand in place of the lexer: the offset in the text of the offending token, and
        // then the token itself.
        ctx.tokenStart = c.tokenStart;
        ctx.lookahead = c.lookahead;
        reportSyntaxError(ctx, c.commaExpected, c.closeExpected);
        EXPECT_EQ(ctx.syntaxErrorName, c.name);
        // The status follows the lookahead alone, whether or not a name was found.
        EXPECT_EQ(toInt(ctx.status), c.lookahead == ',' ? 1321 : 1038);
    }
}

// Values are cut toward zero, so -0.5 gives 0, and clamped to the 32-bit range, with NaN giving 0.
// The range has to be dealt with before the cast, since converting an out-of-range double to an
// integer is undefined in C++.
TEST(Actions, SaturatingTruncation)
{
    const struct {
        double n;
        std::int32_t expected;
    } cases[] = {
        {3.99, 3},
        {-3.99, -3},
        {-0.5, 0},
        {2147483646.9, 2147483646},
        {2147483647.0, 2147483647},
        {2147483648.0, 2147483647},
        {1e300, 2147483647},
        {-2147483648.0, -2147483647 - 1},
        {-2147483649.5, -2147483647 - 1},
        {-kInf, -2147483647 - 1},
        {kNaN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(saturatingTruncation(c.n), c.expected);
    }
}

TEST(Actions, AssignmentReachesSymbolAndStatement)
{
    TestPack test;
    // This reference is read after another statement is added, so addStatement must leave earlier
    // statements in place.
    Expression& a = test.addStatement("a", "1", 0);
    test.addStatement("a", "2", -1);  // only the first statement of a name is updated
    ErrorCode status = ErrorCode::kOk;
    Symbol* symbolA = test.pack.symbols.insert("a", TokenKind::VAR, 0.0, status);
    Symbol* symbolB = test.pack.symbols.insert("b", TokenKind::VAR, 0.0, status);
    ParseContext ctx{test.functionPacks, test.pack, ""};
    double result = kUnset;
    ASSERT_TRUE(assignVariable(ctx, symbolA, 4.5, result));
    EXPECT_EQ(result, 4.5);
    EXPECT_EQ(std::get<double>(symbolA->value), 4.5);
    EXPECT_EQ(a.value, 4.5);
    EXPECT_EQ(test.pack.expressions.back().value, -1);
    // No statement is named b, so the assignment succeeds and changes only the symbol.
    ASSERT_TRUE(assignVariable(ctx, symbolB, -2, result));
    EXPECT_EQ(std::get<double>(symbolB->value), -2);
    double read = kUnset;
    ASSERT_TRUE(variable(ctx, symbolB, read));
    EXPECT_EQ(read, -2);
}

// The text holds no line feed: readToken supplies one after the last character, then returns 0
// however often it is called again.
TEST(Actions, ReadTokenEndsWithOneLineFeed)
{
    TestPack test;
    ParseContext ctx{test.functionPacks, test.pack, "2;"};
    TokenValue value{};
    EXPECT_EQ(readToken(ctx, value), 257);
    EXPECT_EQ(value.number, 2);
    EXPECT_EQ(readToken(ctx, value), ';');
    EXPECT_EQ(readToken(ctx, value), '\n');
    EXPECT_EQ(ctx.lookahead, '\n');
    EXPECT_EQ(readToken(ctx, value), 0);
    EXPECT_EQ(readToken(ctx, value), 0);
    EXPECT_EQ(toInt(ctx.status), 0);

    ParseContext failing{test.functionPacks, test.pack, "1+nowhere"};
    EXPECT_EQ(readToken(failing, value), 257);
    EXPECT_EQ(readToken(failing, value), '+');
    EXPECT_EQ(readToken(failing, value), kLexicalError);
    EXPECT_EQ(toInt(failing.status), 1035);
    // A token that fails is not recorded, so the lookahead is still the '+' read before it.
    EXPECT_EQ(failing.lookahead, '+');
}

TEST(Actions, CalleeStatusesPassThrough)
{
    TestPack test;
    ErrorCode status = ErrorCode::kOk;
    // A user function symbol with no pack of that name behind it. The 257 expected below is a
    // status, unrelated to the number token of the same value.
    Symbol* missing = test.pack.symbols.insert("gone", TokenKind::UFUNC1, std::monostate{}, status);
    // The entry holds an empty function pointer, which must be caught before the call and reported
    // as 1035.
    Symbol* noEntry = test.pack.symbols.insert("empty", TokenKind::FNCT1, BuiltInFn1{}, status);
    ParseContext ctx{test.functionPacks, test.pack, ""};
    ctx.calls = &evaluationCalls();
    double result = kUnset;
    EXPECT_FALSE(callUser(ctx, missing, {1.0}, result));
    EXPECT_EQ(toInt(ctx.status), 257);  // no internal pack for that function
    ParseContext other{test.functionPacks, test.pack, ""};
    EXPECT_FALSE(callBuiltIn(other, noEntry, 1.0, result));
    EXPECT_EQ(toInt(other.status), 1035);  // a symbol without an implementation cannot be called
    ParseContext failing{test.functionPacks, test.pack, ""};
    EXPECT_FALSE(callBuiltIn(failing, test.pack.symbols.find("tFail"), 1.0, result));
    EXPECT_EQ(toInt(failing.status), 1031);
    // One output is shared by all three calls, so this covers each failure path at once.
    EXPECT_EQ(result, kUnset);
}

}  // namespace
}  // namespace zuzizi
