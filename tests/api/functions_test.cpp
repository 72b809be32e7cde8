// User functions and constants through the public interface: declaring, calling, listing,
// changing and deleting them, and the cycle check before every evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

double valueOf(const char* name)
{
    double value = std::nan("");
    EXPECT_EQ(qvGetValue(0, "P", name, &value), 0) << name;
    return value;
}

const double kPi = 3.141592653589793;

class Functions : public EmptyWorkspace {
protected:

    // A pack P holding `statements`, evaluated up to `target`.
    static int32_t run(const char* statements, const char* target)
    {
        EXPECT_EQ(qvDeclarePack(0, "P"), 0);
        EXPECT_EQ(qvAddExpression(0, "P", statements), 0) << statements;
        return evaluateAndWait("P", target);
    }
};

TEST_F(Functions, HostDeclaresCallsAndReads)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvDeclareFunction("f(x,y)=x^2+y"), 0);
    ASSERT_EQ(qvDeclareConstant("c=2*PI"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "r=f(3,1)+c"), 0);
    ASSERT_EQ(evaluateAndWait("P", "r"), 0);
    EXPECT_DOUBLE_EQ(valueOf("r"), 10 + 2 * kPi);
}

struct CallCase {
    std::vector<const char*> functions;  // "name(...)=" a function, otherwise a constant
    const char* statements;
    double r;
};

TEST_F(Functions, CallsByKindNestingAndChains)
{
    const CallCase cases[] = {
        {{"g()=5"}, "r=2*g", 10},
        {{"g()=5"}, "r=g(2)", 10},  // a bare function before "(" is a product
        {{"k=4"}, "r=k(3)+k", 16},
        {{"f(x)=x^2"}, "r=f(f(2))", 16},
        {{"f(x)=x^2", "h(x)=2*f(x)"}, "r=h(3)", 18},
        {{"h(x)=2*f(x)", "f(x)=x^2"}, "r=h(3)", 18},  // the callee declared after its caller
        {{"t(a,b,c)=a*100+b*10+c"}, "r=t(1,2,3)", 123},
        {{"k=2", "f(x)=x*k", "g()=f(k)+1"}, "r=g", 5},
        {{"f(x)=x+1"}, "x=10;r=f(2)+x", 13},  // a parameter is not the caller's variable
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.statements);
        clear();
        for (const char* declaration : c.functions) {
            const char* open = std::strchr(declaration, '(');
            const char* equals = std::strchr(declaration, '=');
            bool function = open != nullptr && open < equals;
            EXPECT_EQ(function ? qvDeclareFunction(declaration) : qvDeclareConstant(declaration), 0)
                << declaration;
        }
        ASSERT_EQ(run(c.statements, "r"), 0);
        EXPECT_DOUBLE_EQ(valueOf("r"), c.r);
    }
}

TEST_F(Functions, ArgumentsTravelAsFifteenDigits)
{
    ASSERT_EQ(qvDeclareFunction("f(x)=x"), 0);
    ASSERT_EQ(run("a=f(1/3);b=f(10^15);c=f(0.00001);d=f(-2/3)", "d"), 0);
    EXPECT_EQ(valueOf("a"), 0.333333333333333);
    EXPECT_NE(valueOf("a"), 1.0 / 3);
    EXPECT_EQ(valueOf("b"), 1e15);
    EXPECT_EQ(valueOf("c"), 0.00001);
    EXPECT_EQ(valueOf("d"), -0.666666666666667);
}

TEST_F(Functions, FailureInsideABodyEndsTheCaller)
{
    ASSERT_EQ(qvDeclareFunction("f(x)=1/x"), 0);
    EXPECT_EQ(run("r=2+f(0)", "r"), 1027);
}

TEST_F(Functions, SetAndSetConstantChangeTheBody)
{
    ASSERT_EQ(qvDeclareFunction("f(x)=x"), 0);
    ASSERT_EQ(qvDeclareConstant("c=1"), 0);
    // One operation under both names: either changes a function or a constant.
    EXPECT_EQ(qvSetConstantExpression("f", "x*10"), 0);
    EXPECT_EQ(qvSetFunction("c", "3+PI"), 0);
    ASSERT_EQ(run("r=f(2)+c", "r"), 0);
    EXPECT_DOUBLE_EQ(valueOf("r"), 23 + kPi);
    EXPECT_EQ(qvSetConstant("c", 1e20), 0);
    ASSERT_EQ(evaluateAndWait("P", "r"), 0);
    EXPECT_DOUBLE_EQ(valueOf("r"), 1e20);
    EXPECT_EQ(qvSetFunction("c", "1;d=2"), 780);
    EXPECT_EQ(qvSetFunction("nope", "1"), 257);
    EXPECT_EQ(qvSetConstant("nope", 1), 257);
    EXPECT_EQ(qvSetConstant("c", -HUGE_VAL), 1024);
    EXPECT_EQ(qvSetConstant("c", HUGE_VAL), 1025);
    EXPECT_EQ(qvSetConstant("c", std::nan("")), 1026);

    char head[QV_SLOT_SIZE];
    char body[64];
    char* bodies[] = {body};
    ASSERT_EQ(qvGetUserConstants(head, bodies), 0);
    EXPECT_STREQ(head, "c");
    EXPECT_STREQ(body, "1E20");
}

TEST_F(Functions, ListingAndCounts)
{
    EXPECT_EQ(qvGetNumFunctions(), 0);
    EXPECT_EQ(qvGetNumConstants(), 0);
    ASSERT_EQ(qvDeclareFunction("f(x, y) = x^2 + y"), 0);
    ASSERT_EQ(qvDeclareConstant("c = 1.5"), 0);
    ASSERT_EQ(qvDeclareFunction("g()=2"), 0);
    EXPECT_EQ(qvGetNumFunctions(), 2);
    EXPECT_EQ(qvGetNumConstants(), 1);

    char heads[2 * QV_SLOT_SIZE];
    char body0[32];
    char body1[32];
    char* bodies[] = {body0, body1};
    ASSERT_EQ(qvGetUserFunctions(heads, bodies), 0);
    EXPECT_STREQ(heads, "f(x,y)");
    EXPECT_STREQ(heads + QV_SLOT_SIZE, "g()");
    EXPECT_STREQ(body0, "x^2+y");
    EXPECT_STREQ(body1, "2");
    ASSERT_EQ(qvGetUserConstants(heads, bodies), 0);
    EXPECT_STREQ(heads, "c");
    EXPECT_STREQ(body0, "1.5");
    EXPECT_EQ(qvGetUserFunctions(nullptr, nullptr), 0);
    EXPECT_EQ(qvGetUserConstants(nullptr, nullptr), 0);
}

TEST_F(Functions, DeclarationRefusals)
{
    ASSERT_EQ(qvDeclareFunction("f(x)=x"), 0);
    const std::pair<const char*, int32_t> functions[] = {
        {nullptr, 774},         {"f x=1", 1317},      {"h(,x)=x", 1318},
        {"h(a,b,c,d)=1", 1319}, {"h(x)=x;y=2", 1319}, {"h(x)=", 770},
        {"f(y)=y", 256},        {"sin(x)=x", 16},     {"h(x)=x=1", 776},
    };
    for (const auto& [text, code] : functions) {
        SCOPED_TRACE(text != nullptr ? text : "null");
        EXPECT_EQ(qvDeclareFunction(text), code);
    }
    EXPECT_EQ(qvDeclareConstant("f=2"), 256);
    EXPECT_EQ(qvDeclareConstant("k"), 770);
    EXPECT_EQ(qvGetNumFunctions(), 1);
    EXPECT_EQ(qvGetNumConstants(), 0);
    // A pack may not take a function's name.
    EXPECT_EQ(qvDeclarePack(0, "f"), 256);
}

TEST_F(Functions, DeletionRespectsCallers)
{
    ASSERT_EQ(qvDeclareFunction("f(x)=x^2"), 0);
    ASSERT_EQ(qvDeclareFunction("h(x)=2*f(x)"), 0);
    EXPECT_EQ(qvDeleteFunction("f"), 1320);
    EXPECT_EQ(qvDeleteConstant("f"), 1320);
    EXPECT_EQ(qvDeleteFunction("nope"), 257);
    ASSERT_EQ(run("r=h(1)", "r"), 0);
    EXPECT_DOUBLE_EQ(valueOf("r"), 2);
    EXPECT_EQ(qvDeleteConstant("h"), 0);  // one operation for functions and constants
    EXPECT_EQ(qvDeleteFunction("f"), 0);
    EXPECT_EQ(qvGetNumFunctions(), 0);
    EXPECT_EQ(evaluateAndWait("P", "r"), 1035);  // f is an unknown name again
}

TEST_F(Functions, DeleteAllLeavesCallersFailing)
{
    ASSERT_EQ(qvDeclareConstant("k=3"), 0);
    ASSERT_EQ(qvDeclareFunction("f(x)=x*k"), 0);
    ASSERT_EQ(run("r=f(2)", "r"), 0);
    EXPECT_DOUBLE_EQ(valueOf("r"), 6);
    EXPECT_EQ(qvDeleteAllConstants(), 0);
    EXPECT_EQ(qvGetNumConstants(), 0);
    EXPECT_EQ(qvGetNumFunctions(), 1);
    EXPECT_EQ(evaluateAndWait("P", "r"), 1035);
    EXPECT_EQ(qvDeleteAllFunctions(), 0);
    EXPECT_EQ(qvDeclarePack(0, "f"), 0);  // the name is free again
}

// A pack's own variable keeps a name that a function declared later takes; once the variable goes
// with its statement, the pack does not see that function either, until the name is declared anew.
TEST_F(Functions, VariablesKeepNamesThatLaterFunctionsTake)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "f=3;r=f*2;s=f(1)"), 0);
    ASSERT_EQ(evaluateAndWait("P", "s"), 0);
    ASSERT_EQ(qvDeclareFunction("f(x)=x+100"), 0);
    ASSERT_EQ(qvDeclarePack(0, "Q"), 0);
    ASSERT_EQ(qvAddExpression(0, "Q", "q=f(1)"), 0);
    EXPECT_EQ(evaluateAndWait("Q", "q"), 0);  // a pack without the variable calls the function

    EXPECT_EQ(qvSetInitValue(0, "P", "f", 5), 0);  // still P's own variable
    EXPECT_EQ(evaluateAndWait("P", "s"), 0);
    EXPECT_DOUBLE_EQ(valueOf("s"), 3);  // f times 1
    EXPECT_EQ(qvDeleteExpression(0, "P", "f"), 0);
    EXPECT_EQ(evaluateAndWait("P", "s"), 1035);  // neither the variable nor the function
    ASSERT_EQ(qvDeleteFunction("f"), 0);
    EXPECT_EQ(evaluateAndWait("P", "s"), 1035);
    ASSERT_EQ(qvDeclareFunction("f(x)=x+100"), 0);
    EXPECT_EQ(evaluateAndWait("P", "s"), 1036);  // the function, used bare in r

}

// A statement named like a user function declared after it makes every rebuild of its pack fail,
// as adding that statement again would.
TEST_F(Functions, StatementsNamedLikeLaterFunctionsBlockRebuilds)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "h=1;r=2"), 0);
    ASSERT_EQ(qvDeclareFunction("h(x)=x"), 0);
    EXPECT_EQ(qvAddExpression(0, "P", "s=3"), 769);
    EXPECT_EQ(qvSetExpression(0, "P", "r=4"), 769);
    EXPECT_EQ(qvSetInitValue(0, "P", "h", 1), 769);
    ASSERT_EQ(qvDeleteFunction("h"), 0);
    EXPECT_EQ(qvAddExpression(0, "P", "s=3"), 0);
    EXPECT_EQ(qvSetExpression(0, "P", "r=4"), 0);
}

TEST_F(Functions, CyclesRefuseEveryEvaluation)
{
    ASSERT_EQ(qvDeclareFunction("f(x)=g(x)"), 0);
    ASSERT_EQ(run("a=1", "a"), 0);  // g is not declared yet: no call, no cycle
    ASSERT_EQ(qvDeclareFunction("g(x)=f(x)"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(evaluateAndWait("P", "a"), 781);  // even a pack that calls no user function
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n** CICLO INFINITO: g y f\n");
    ASSERT_EQ(qvSetFunction("g", "x+1"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(evaluateAndWait("P", "a"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    ASSERT_EQ(qvDeclareFunction("s(x)=s(x-1)"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(evaluateAndWait("P", "a"), 781);
    EXPECT_EQ(qvDeleteFunction("s"), 0);  // reports the cycle once more, then deletes
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n** CICLO INFINITO: s y s\n\n** CICLO INFINITO: s y s\n");
    EXPECT_EQ(evaluateAndWait("P", "a"), 0);
}

// Counts and function listings do not wait for an evaluation: they read names and bodies, which
// the evaluation does not change, while it calls those functions.
TEST_F(Functions, ReadersRunBesideAnEvaluation)
{
    ASSERT_EQ(qvDeclareFunction("f(x)=x+1"), 0);
    ASSERT_EQ(qvDeclareFunction("g(x)=f(x)*2"), 0);
    ASSERT_EQ(qvDeclareConstant("k=3"), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    std::string statements;
    for (int i = 0; i < 400; ++i) {
        const std::string index = std::to_string(i);
        statements.append("a").append(index).append("=g(").append(index).append(")+k;");
    }
    ASSERT_EQ(qvAddExpression(0, "P", statements.c_str()), 0);
    reports.clear();
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "P", "a399"), 0);
    char heads[2 * QV_SLOT_SIZE];
    char body0[32];
    char body1[32];
    char* bodies[] = {body0, body1};
    while (reports.snapshot().empty()) {
        EXPECT_EQ(qvGetNumFunctions(), 2);
        int32_t constants = qvGetNumConstants();
        EXPECT_TRUE(constants == -1 || constants == 1) << constants;
        ASSERT_EQ(qvGetUserFunctions(heads, bodies), 0);
        EXPECT_STREQ(heads, "f(x)");
        EXPECT_STREQ(heads + QV_SLOT_SIZE, "g(x)");
        EXPECT_STREQ(body0, "x+1");
        EXPECT_STREQ(body1, "f(x)*2");
        std::this_thread::yield();
    }
    EXPECT_EQ(reports.snapshot(), std::vector<int32_t>{0});
    EXPECT_DOUBLE_EQ(valueOf("a399"), 803);
}

// A pack that held a variable of a constant's name when the constant was declared keeps its own
// variable; once that variable goes with its statement, the pack still does not see the constant
// (its name is unknown there), while a later declaration of the name is seen.
TEST_F(Functions, APackDoesNotSeeAConstantItsOwnVariableHid)
{
    ASSERT_EQ(run("u=1;w=u*2", "w"), 0);
    ASSERT_EQ(qvDeclareConstant("u=5"), 0);
    ASSERT_EQ(evaluateAndWait("P", "w"), 0);
    EXPECT_DOUBLE_EQ(valueOf("w"), 2);  // its own u

    ASSERT_EQ(qvDeleteExpression(0, "P", "u"), 0);
    EXPECT_EQ(evaluateAndWait("P", "w"), 1035);
    char statement[QV_SLOT_SIZE] = {};
    char name[QV_SLOT_SIZE] = {};
    int32_t offset = -1;
    EXPECT_EQ(qvGetFailure(statement, &offset, name), 1035);
    EXPECT_STREQ(statement, "w");
    EXPECT_STREQ(name, "u");
    EXPECT_EQ(evaluateAndWait("P", "w"), 1035);  // the compiled program reads it alike

    ASSERT_EQ(qvDeleteConstant("u"), 0);
    ASSERT_EQ(qvDeclareConstant("u=7"), 0);
    ASSERT_EQ(evaluateAndWait("P", "w"), 0);
    EXPECT_DOUBLE_EQ(valueOf("w"), 14);
}

}  // namespace
