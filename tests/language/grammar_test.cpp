// Grammar: precedence and associativity, evaluation order, failures, default reductions, depth.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "language/test_pack.h"

namespace zuzizi {
namespace {

using fixture::TestPack;

// "r=<expression>;"
std::string assignR(const char* expression)
{
    std::string text = "r=";
    text.append(expression).append(";");
    return text;
}

struct ValueCase {
    const char* expression;  // evaluated as "r=<expression>;" with x = 3
    double r;
};

// Exact values: every case is whole or a power of two, or at most one rounding from one.
const ValueCase kPrecedence[] = {
    {"2+3*4", 14},
    {"2*3+4", 10},
    {"10-4-3", 3},  // left-associative
    {"64/4/2", 8},
    {"8\\3\\2", 1},
    {"10%4*3", 6},  // one level, left to right
    {"2*3%4", 2},
    {"2^3^2", 512},  // right-associative
    {"-2^2", 4},     // unary minus binds tightest
    {"-x^2", 9},
    {"2^-1", 0.5},
    {"2*-3", -6},
    {"2--3", 5},
    {"2E3", 2000},
    {"E3", 1000},
    {"2E-3", 0.002},
    {"-2E3", -2000},
    {"2^3E1", 1073741824},  // E above ^
    {"E2^3", 1e6},
    {"2E3E2", 2e300},  // right-associative
    {"3!", 6},
    {"2^3!", 64},  // ! above every binary operator
    {"2E3!", 2e6},
    {"3!!", 720},
    {"2x", 6},
    {"2(x+1)", 8},
    {"(x)(x)", 9},
    {"x(1+x)", 12},
    {"3!2", 12},
    {"(2)x!", 12},
    {"2+x=4", 6},  // an assignment inside an expression takes all to its right
    {"7\\2", 3},
    {"-7\\2", -4},  // floor, toward minus infinity
    {"7%3", 1},
    {"-7%3", -1},  // the sign of the dividend
    {"7%-3", 1},
    {"1/1E-15", 1e15},
    {"tDouble(x)+tDiff(x,1)*tMulAdd(2,3,1)", 20},
    {"tPowInt(2,3.9)", 6},  // the integer argument is truncated
    {"tDouble(tDouble(x))", 12},
};

TEST(Grammar, PrecedenceAndAssociativity)
{
    for (const ValueCase& c : kPrecedence) {
        SCOPED_TRACE(c.expression);
        TestPack test;
        ASSERT_EQ(test.evaluate("x=3;"), 0);
        ASSERT_EQ(test.evaluate(assignR(c.expression)), 0);
        EXPECT_DOUBLE_EQ(test.value("r"), c.r);
    }
}

TEST(Grammar, FactorialIsGammaOfTheNextNumber)
{
    // Reference values: Gamma(1.5) = sqrt(pi)/2 and Gamma(0.5) = sqrt(pi); relative 1e-14.
    const double kSqrtPi = 1.7724538509055160273;
    const ValueCase cases[] = {
        {"0.5!", kSqrtPi / 2},
        {"-0.5!", kSqrtPi},  // (-0.5)!, unary minus first
        {"-(0.5!)", -kSqrtPi / 2},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.expression);
        TestPack test;
        ASSERT_EQ(test.evaluate(assignR(c.expression)), 0);
        EXPECT_NEAR(test.value("r"), c.r, 1e-14 * std::fabs(c.r));
    }
}

TEST(Grammar, IntegerArgumentSaturatesBeforeTruncation)
{
    const struct {
        const char* argument;
        std::int32_t n;
    } cases[] = {
        {"3.9", 3},
        {"-3.9", -3},
        {"2147483647.5", 2147483647},
        {"1E10", 2147483647},
        {"-2147483648.9", -2147483647 - 1},
        {"-1E300", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        TestPack test;
        fixture::lastIntegerArgument = 0;
        std::string call = "tPowInt(1,";
        call.append(c.argument).append(")");
        ASSERT_EQ(test.evaluate(assignR(call.c_str())), 0);
        EXPECT_EQ(fixture::lastIntegerArgument, c.n);
    }
}

struct StatusCase {
    const char* text;
    int status;
};

const StatusCase kFailures[] = {
    {"r=7.5\\2;", 1032},
    {"r=7\\0.5;", 1032},
    {"r=7\\0;", 1027},
    {"r=7%0;", 1027},
    {"r=7%0.5;", 1029},
    {"r=7.5%0;", 1029},  // the whole-number test comes first
    {"r=1/0;", 1027},
    {"r=1/1E-17;", 1027},  // below 2^-52 counts as zero
    {"r=E400;", 1025},
    {"r=-E400;", 1025},  // the inner power fails first
    {"r=10^400;", 1025},
    {"r=-1E308*10;", 1024},
    {"r=(-8)^(1/3);", 1026},
    {"r=170!*1E300;", 1025},
    {"r=171!;", 1281},  // gamma's own code: 172 is out of its range
    {"r=-3!;", 1280},   // (-3)!: gamma at a negative whole number
    {"r=tFail(1);", 1031},  // a built-in's own code
    {"r=tDiff(1);", 1038},
    {"r=tDouble(1,2);", 1321},
    {"r=tMulAdd(1,2);", 1038},
    {"r=tDiff$(0,1);", 1545},
    {"r=tPowInt$(0,1);", 1545},
    {"r=tMulAdd'(1,2,3);", 1306},
    {"r=tPowInt'(1,2);", 1306},
    {"r=2$;", 1545},
    {"r=2';", 1306},
    {"r=2=3;", 1038},
    {"r=x1.5;", 1038},
    {"r=1#;", 1038},
    {"r=1 ;", 1038},
    {"r=1", 1038},
    {"r=(1;", 1038},
    {"r=1);", 1038},
    {";", 1038},
    {"r=;", 1038},
    {"r=+1;", 1038},
    {"r=q;", 1035},
    {"r=tDouble;", 1036},
    {"r=1..2;", 1033},
};

TEST(Grammar, FailureStatuses)
{
    for (const StatusCase& c : kFailures) {
        SCOPED_TRACE(c.text);
        TestPack test;
        ErrorCode status = ErrorCode::kOk;
        test.pack.symbols.insert("x1", TokenKind::VAR, 1.0, status);
        EXPECT_EQ(test.evaluate(c.text), c.status);
    }
}

TEST(Grammar, UserFunctionKindsWithoutDerivativeOrIntegral)
{
    TestPack test;
    test.addFunction("h", {"a", "b"}, "a+b");
    test.addFunction("g", {"a", "b", "c"}, "a+b+c");
    EXPECT_EQ(test.evaluate("r=h$(0,1);"), 1545);
    EXPECT_EQ(test.evaluate("r=g$(0,1);"), 1545);
    EXPECT_EQ(test.evaluate("r=g'(1,2,3);"), 1306);
    EXPECT_EQ(test.evaluate("r=h(1);"), 1038);
}

TEST(Grammar, StatementsRunLeftToRightAndKeepWhatWasStored)
{
    TestPack test;
    Expression& a = test.addStatement("a", "2");
    EXPECT_EQ(test.evaluate("a=2;b=a*3;"), 0);
    EXPECT_EQ(test.value("a"), 2);
    EXPECT_EQ(test.value("b"), 6);
    EXPECT_EQ(a.value, 2);

    Expression& x = test.addStatement("x", "1", -1);
    Expression& z = test.addStatement("z", "5", -1);
    EXPECT_EQ(test.evaluate("x=1;y=x/0;z=5;"), 1027);
    EXPECT_EQ(test.value("x"), 1);
    EXPECT_EQ(x.value, 1);
    EXPECT_EQ(z.value, -1);  // never reached
    EXPECT_FALSE(test.has("z"));
    EXPECT_TRUE(test.has("y"));  // created by the lexer before the failure

    // An assignment inside an expression; without a statement of that name only the symbol.
    EXPECT_EQ(test.evaluate("z=(w=4)+1;"), 0);
    EXPECT_EQ(test.value("w"), 4);
    EXPECT_EQ(test.value("z"), 5);
    EXPECT_EQ(z.value, 5);
    EXPECT_EQ(test.evaluate("p=q=3;"), 0);
    EXPECT_EQ(test.value("p"), 3);
    EXPECT_EQ(test.value("q"), 3);
}

TEST(Grammar, DefaultReductionsRunBeforeTheError)
{
    const struct {
        const char* text;
        int status;
        double x;  // x starts at 7
    } cases[] = {
        {"x=2,", 1321, 2},
        {"x=2,3;", 1321, 2},
        {"x=1/0,", 1027, 7},
        {"x=2+3#", 1038, 5},  // a stray character is a lookahead like any other
        {"x=2+3", 1038, 5},   // the final line feed
        {"x=2tDouble;", 1036, 7},  // a lexer failure ends the parse before any reduction
        {"x=2+q;", 1035, 7},
        {"x=3.1.4;", 1033, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TestPack test;
        ErrorCode status = ErrorCode::kOk;
        test.pack.symbols.insert("x", TokenKind::VAR, 7.0, status);
        EXPECT_EQ(test.evaluate(c.text), c.status);
        EXPECT_EQ(test.value("x"), c.x);
    }
}

TEST(Grammar, EmptyTextAndLineFeeds)
{
    TestPack test;
    EXPECT_EQ(test.evaluate(""), 0);
    EXPECT_EQ(test.evaluate("a=1;\nb=a+1;\n"), 0);
    EXPECT_EQ(test.value("b"), 2);
}

std::string nested(int depth, const std::string& open, const std::string& inner,
                   const std::string& close)
{
    std::string text = "r=";
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text + "+1;";
}

TEST(Grammar, DeepNestingGrowsTheStacksOnTheHeap)
{
    const int kDepth = 100000;
    const std::string parentheses = nested(kDepth, "(", "2", ")");
    const std::string minuses = nested(kDepth, "-", "2", "");
    const std::string mixed = nested(kDepth / 2, "(2*", "1", ")");
    TestPack test;
    EXPECT_EQ(test.evaluate(parentheses), 0);
    EXPECT_EQ(test.value("r"), 3);
    EXPECT_EQ(test.evaluate(minuses), 0);
    EXPECT_EQ(test.value("r"), 3);
    EXPECT_EQ(test.evaluate(mixed), 1025);  // 2^50000 overflows, deep inside

    // The same on a thread with an ordinary stack.
    int status = -1;
    double r = 0;
    std::thread other([&] {
        TestPack local;
        status = local.evaluate(parentheses);
        r = local.value("r");
    });
    other.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(r, 3);
}

// The sanitizers' allocators abort instead of failing an allocation: only plain builds run this.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The address space in use, in bytes.
std::size_t addressSpaceInUse()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(GrammarDeathTest, StacksThatCannotGrowEndWithStatusOne)
{
    EXPECT_EXIT(
        {
            const std::string text = nested(20000000, "(", "1", ")");
            TestPack test;
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = addressSpaceInUse() + (std::size_t{256} << 20);
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(100);
            _exit(test.evaluate(text));
        },
        ::testing::ExitedWithCode(1), "");
}
#endif

struct CheckCase {
    const char* text;
    int check;     // parseOnly's status
    int evaluate;  // the evaluation's status
};

// A check stops where the evaluation's parse would stop for a lexical or syntax fault, and only
// there: what only computing finds is left to the evaluation.
const CheckCase kChecks[] = {
    {"a=2+*3;", 1038, 1038},
    {"a=nosuch+1;", 1035, 1035},
    {"a=tDouble;", 1036, 1036},
    {"a=1..2;", 1033, 1033},
    {"a=tDiff(1;", 1038, 1038},
    {"a=tDouble(1,2);", 1321, 1321},
    {"a=1/0;b=2+*3;", 1038, 1027},  // the evaluation stops at the division first
    {"a=tFail(1);", 0, 1031},       // no built-in runs in a check
    {"a=(0-1)!;", 0, 1280},
    {"a=2;b=a^2;", 0, 0},
};

TEST(Grammar, CheckModeFindsOnlyParseFaults)
{
    for (const CheckCase& c : kChecks) {
        SCOPED_TRACE(c.text);
        TestPack checked;
        ErrorCode status = ErrorCode::kOk;
        fixture::lastIntegerArgument = 0;
        EXPECT_EQ(parseOnly(checked.functionPacks, checked.pack, c.text, status), c.check == 0);
        EXPECT_EQ(toInt(status), c.check);
        TestPack evaluated;
        EXPECT_EQ(evaluated.evaluate(c.text), c.evaluate);
    }
}

TEST(Grammar, CheckModeAssignsAndCallsNothing)
{
    TestPack pack;
    Pack& function = pack.addFunction("f", {"x"}, "x*2");
    pack.addStatement("a", "0", 7.0);
    ErrorCode status = ErrorCode::kOk;
    fixture::lastIntegerArgument = 0;
    ASSERT_TRUE(parseOnly(pack.functionPacks, pack.pack, "a=f(3)+tPowInt(2,9);", status));
    EXPECT_EQ(pack.pack.expressions.front().value, 7.0);
    EXPECT_EQ(fixture::lastIntegerArgument, 0);
    EXPECT_EQ(function.expressions.front().text, "0");  // no argument was written
}

struct ReportCase {
    const char* text;
    int status;
    std::size_t offset;
    const char* name;
};

// The first failure records where the lexer stood before its last token, and the name at fault.
const ReportCase kReports[] = {
    {"a=2+*3;", 1038, 4, ""},
    {"a=1;b=nosuch+1;", 1035, 6, "nosuch"},
    {"a=tFail(2);", 1031, 9, "tFail"},
    {"a=1/0;", 1027, 5, ""},
};

TEST(Grammar, FailureReportPlacesTheFirstFailure)
{
    for (const ReportCase& c : kReports) {
        SCOPED_TRACE(c.text);
        TestPack pack;
        FailureReport report;
        ErrorCode status = ErrorCode::kOk;
        EXPECT_FALSE(parseAndEvaluate(evaluationCalls(), pack.functionPacks, pack.pack, c.text, report, status));
        EXPECT_EQ(toInt(status), c.status);
        EXPECT_EQ(report.offset, c.offset);
        EXPECT_EQ(report.name, c.name);
    }
    TestPack pack;
    FailureReport untouched;
    ErrorCode status = ErrorCode::kOk;
    EXPECT_TRUE(parseAndEvaluate(evaluationCalls(), pack.functionPacks, pack.pack, "a=1;", untouched, status));
    EXPECT_EQ(untouched.offset, kNoOffset);
}

}  // namespace
}  // namespace zuzizi
