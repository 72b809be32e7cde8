// Driver: statement text, evaluation up to a statement, user-function calls and their nesting.
#include "evaluation/driver.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <string>

#include "api/worker.h"
#include "language/test_pack.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

using fixture::TestPack;

TEST(Driver, StatementTextRunsThroughTheFirstTarget)
{
    TestPack test;
    test.addStatement("a", "1");
    test.addStatement("b", "a+1");
    test.addStatement("c", "b*2");
    test.addStatement("b", "7");
    const struct {
        const char* target;
        int status;
        const char* text;
    } cases[] = {
        {"a", 0, "a=1;"},
        {"b", 0, "a=1;b=a+1;"},
        {"c", 0, "a=1;b=a+1;c=b*2;"},
        {"B", 773, "unchanged"},
        {"", 773, "unchanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::string buffer = "unchanged";
        ErrorCode status = ErrorCode::kOk;
        EXPECT_EQ(buildStatementText(test.pack, c.target, buffer, status), c.status == 0);
        EXPECT_EQ(toInt(status), c.status);
        EXPECT_EQ(buffer, c.text);
    }
}

TEST(Driver, EvaluatesUpToTheTargetOnly)
{
    TestPack test;
    test.addStatement("a", "1", -1);
    test.addStatement("b", "a+1", -1);
    Expression& c = test.addStatement("c", "b*2", -1);
    ErrorCode status = ErrorCode::kOk;
    ASSERT_TRUE(evaluatePack(test.pack, test.functionPacks, "b", status));
    EXPECT_EQ(findExpression(test.pack, "a")->value, 1);
    EXPECT_EQ(findExpression(test.pack, "b")->value, 2);
    EXPECT_EQ(c.value, -1);
    EXPECT_FALSE(test.has("c"));

    EXPECT_FALSE(evaluatePack(test.pack, test.functionPacks, "d", status));
    EXPECT_EQ(toInt(status), 773);

    // A later evaluation starts from the values the previous one left.
    findExpression(test.pack, "a")->text = "b*10";
    ASSERT_TRUE(evaluatePack(test.pack, test.functionPacks, "c", status));
    EXPECT_EQ(findExpression(test.pack, "a")->value, 20);
    EXPECT_EQ(c.value, 42);
}

TEST(Driver, EvaluateToStatementFindsPackThenStatement)
{
    Workspace workspace;
    Pack builtNamed;
    builtNamed.name = std::string("P");
    builtNamed.isNamed = true;
    builtNamed.expressions.push_back(Expression{"a", "2", 0});
    Pack& named = workspace.packs.push_back(std::move(builtNamed));
    Pack builtHandled;
    builtHandled.handle = 7;
    builtHandled.expressions.push_back(Expression{"a", "3", 0});
    Pack& handled = workspace.packs.push_back(std::move(builtHandled));
    const struct {
        std::int32_t handle;
        const char* name;
        const char* statement;
        int status;
        double a;
    } cases[] = {
        {0, "P", "a", 0, 2},
        {7, "", "a", 0, 3},
        {7, "P", "a", 0, 2},  // a name wins over the handle
        {0, "Q", "a", 257, 0},
        {8, "", "a", 257, 0},
        {0, "p", "a", 257, 0},
        {0, "P", "b", 773, 0},
        {7, "", "A", 773, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.handle) + c.name + "/" + c.statement);
        named.expressions.front().value = 0;
        handled.expressions.front().value = 0;
        ErrorCode status = ErrorCode::kOk;
        EXPECT_EQ(evaluateToStatement(workspace, c.handle, c.name, c.statement, status),
                  c.status == 0);
        EXPECT_EQ(toInt(status), c.status);
        EXPECT_EQ(named.expressions.front().value + handled.expressions.front().value, c.a);
    }
}

TEST(Driver, UserFunctionCalls)
{
    const struct {
        const char* text;
        int status;
        double y;
    } cases[] = {
        {"y=f(3);", 0, 9},
        {"y=f(f(2));", 0, 16},  // the inner call completes before the outer writes its argument
        {"y=f(-2)+h(5,2)*g(2,3,1);", 0, 25},
        {"y=2c+c;", 0, 15},  // a user constant, used bare
        {"y=inv(0);", 1027, 0},  // a failure in a body ends the caller's parse
        {"y=inv(4)+stray(1);", 1035, 0},
        {"y=h(1,2)+tooFew(1,2);", 773, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TestPack test;
        test.addFunction("f", {"x"}, "x^2");
        test.addFunction("h", {"a", "b"}, "a-b");
        test.addFunction("g", {"a", "b", "z"}, "a*b+z");
        test.addFunction("c", {}, "5", true);
        test.addFunction("inv", {"x"}, "1/x");
        test.addFunction("stray", {"x"}, "x+nowhere");
        // Called with two arguments, it has one parameter statement; its body stays intact.
        Pack& tooFew = test.addFunction("tooFew", {"x"}, "x");
        test.functionPacks.symbols.find("tooFew")->kind = TokenKind::UFUNC2;
        ErrorCode status = ErrorCode::kOk;
        test.pack.symbols.insert("y", TokenKind::VAR, -1.0, status);
        EXPECT_EQ(test.evaluate(c.text), c.status);
        EXPECT_EQ(test.value("y"), c.status == 0 ? c.y : -1.0);
        EXPECT_EQ(tooFew.expressions.back().text, "x");
    }
}

TEST(Driver, ArgumentsTravelAsFifteenDigitText)
{
    const struct {
        const char* argument;
        const char* text;
        double x;
    } cases[] = {
        {"1/3", "0.333333333333333", 0.333333333333333},
        {"1E15", "1E15", 1e15},
        {"-1E15*1.5", "-1.5E15", -1.5e15},
        {"0.00001", "1E-05", 1e-05},
        {"0.0001", "0.0001", 0.0001},
        {"123456789012345678", "1.23456789012346E17", 1.23456789012346e17},
        {"-2", "-2", -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        TestPack test;
        Pack& f = test.addFunction("f", {"x"}, "x");
        std::string text = "y=f(";
        text.append(c.argument).append(");");
        ASSERT_EQ(test.evaluate(text), 0);
        EXPECT_EQ(f.expressions.front().text, c.text);
        EXPECT_DOUBLE_EQ(std::get<double>(f.symbols.find("x")->value), c.x);
        EXPECT_DOUBLE_EQ(test.value("y"), c.x);
    }
}

TEST(Driver, ParameterlessCallLeavesStatementsAlone)
{
    TestPack test;
    Pack& c = test.addFunction("c", {}, "2+3", true);
    ErrorCode status = ErrorCode::kOk;
    double result = 0;
    ASSERT_TRUE(callUserFunction(test.functionPacks, "c", {}, result, status));
    EXPECT_EQ(result, 5);
    ASSERT_EQ(c.expressions.size(), 1u);
    EXPECT_EQ(c.expressions.front().text, "2+3");

    EXPECT_FALSE(callUserFunction(test.functionPacks, "missing", {}, result, status));
    EXPECT_EQ(toInt(status), 257);
    EXPECT_FALSE(callUserFunction(test.functionPacks, "", {}, result, status));
    EXPECT_EQ(toInt(status), 257);
}

std::string functionName(int i)
{
    std::string name(1, 'f');
    name.append(std::to_string(i));
    return name;
}

// f1(x)=f2(x)+1, ..., fn(x)=x.
void addChain(TestPack& test, int length)
{
    for (int i = 1; i <= length; ++i) {
        std::string body = functionName(i + 1);
        body.append("(x)+1");
        if (i == length) body = std::string("x");
        test.addFunction(functionName(i), {"x"}, body);
    }
}

TEST(Driver, ChainOfAThousandCallsEvaluates)
{
    TestPack test;
    addChain(test, 1000);
    ASSERT_EQ(test.evaluate("y=f1(5);"), 0);
    EXPECT_EQ(test.value("y"), 1004);
}

// Runs `work` on a thread of `stackSize` bytes of stack.
template <class Work>
void onStackOf(std::size_t stackSize, Work work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackSize), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<Work*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
    pthread_attr_destroy(&attributes);
    pthread_join(thread, nullptr);
}

// A thread sanitizer's memory grows with the square of the nesting: some 6 GB for a chain of
// 4 000 calls whose bodies compile on their first call. Under it the deep chain has 1 500 links,
// still more than a 2 MiB stack holds, and the tests that nest until a guard stops them run on a
// 3 MiB stack, where the stack guard ends the descent; elsewhere they run on the calling thread,
// where the count guard does.
#if defined(__SANITIZE_THREAD__)
constexpr int kDeepChain = 1500;
constexpr std::size_t kGuardedStack = std::size_t{3} << 20;
#else
constexpr int kDeepChain = 10000;
constexpr std::size_t kGuardedStack = 0;
#endif

// Runs `work` on the stack where the nesting tests meet a guard.
template <class Work>
void onGuardedStack(Work work)
{
    if (kGuardedStack == 0) {
        work();
    } else {
        onStackOf(kGuardedStack, work);
    }
}

TEST(Driver, ExcessiveNestingFailsWithoutCrashing)
{
    TestPack test;
    addChain(test, 3 * kMaxCallDepth / 2);
    int status = -1;
    onGuardedStack([&] { status = test.evaluate("y=f1(5);"); });
    EXPECT_EQ(status, 1);

    // A function calling itself without end meets the same guard; the guard is released again.
    TestPack recursive;
    recursive.addFunction("loop", {"x"}, "loop(x+1)");
    recursive.addFunction("sq", {"x"}, "x*x");
    onGuardedStack([&] {
        EXPECT_EQ(recursive.evaluate("y=loop(1);"), 1);
        EXPECT_EQ(recursive.evaluate("y=sq(3);"), 0);
    });
    EXPECT_EQ(recursive.value("y"), 9);
}

TEST(Driver, NestedIntegralsMeetTheDepthGuard)
{
    // Each integrand point integrates again: only the guard ends the descent.
    TestPack test;
    test.addFunction("loop", {"x"}, "loop$(x,x+1)");
    test.addFunction("sq", {"x"}, "x*x");
    onGuardedStack([&] {
        EXPECT_EQ(test.evaluate("y=loop(1);"), 1);
        EXPECT_EQ(test.evaluate("y=sq$(0,3);"), 0);
    });
    EXPECT_NEAR(test.value("y"), 9, 1e-4);
}

// The deep chain needs more stack than a 2 MiB thread has above the guard's reserve, which stops
// it there; the evaluation worker's stack holds all of it.
TEST(Driver, DeepChainNeedsTheWorkerStack)
{
    TestPack test;
    addChain(test, kDeepChain);
    int status = -1;
    onStackOf(std::size_t{2} << 20, [&] { status = test.evaluate("y=f1(5);"); });
    EXPECT_EQ(status, 1);
    onStackOf(kWorkerStackSize, [&] { status = test.evaluate("y=f1(5);"); });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test.value("y"), kDeepChain + 4);
}

}  // namespace
}  // namespace zuzizi
