// Differentiation and integration through the public interface: settings, expressions, stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <thread>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

// A pack holding one statement "a=text", evaluated; the callback's status, and the value of a.
class ExpressionPack {
public:
    // ASSERT macros return from the function, which a constructor cannot do, so a failed
    // declaration is recorded and the test goes on. The pack has to exist before its expression is
    // added.
    explicit ExpressionPack(const char* text)
    {
        EXPECT_EQ(qvDeclarePack(0, kName), 0);
        EXPECT_EQ(qvAddExpression(0, kName, (std::string("a=") + text).c_str()), 0);
    }
    // Every object uses the same pack name, so one must be destroyed before the next is built; the
    // tests do this with a block or loop body per pack.
    ~ExpressionPack() { EXPECT_EQ(qvDeletePack(0, kName), 0); }

    int32_t evaluate() { return evaluateAndWait(kName, "a"); }

    // Call this after evaluate() has returned 0. If the read fails, the failure is recorded and
    // the caller gets 0.0.
    double value() const
    {
        double a = 0.0;
        EXPECT_EQ(qvGetValue(0, kName, "a", &a), 0);
        return a;
    }

private:
    // StopDuringALongIntegral spells this name out as a literal, so the two must change together.
    static constexpr const char* kName = "calculus";
};

struct DerivativeSetting {
    const char* what;
    int32_t method;
    double parameter;
    // A double, so rows can pass fractions, NaN and 1e300. It is cut to a whole number before the
    // check: 1.99 becomes 1 and passes, 0.5 becomes 0 and gives 1304.
    double count;
    int32_t status;
};

// The step is checked before the count: the row with 1e-16 and count 0 breaks both rules and gives
// 1305, not 1304. An unknown method passes here and fails only when a derivative is evaluated.
const DerivativeSetting kDerivativeSettings[] = {
    {"Ridders step", 0, 20.0, 0.0, 0},
    {"central step", 1, 0.0001, 0.0, 0},
    {"interpolation spacing and count", 2, 0.001, 9.0, 0},
    {"count truncated to 1", 2, 0.001, 1.99, 0},
    {"count truncated to 0", 2, 0.001, 0.5, 1304},
    {"negative count", 2, 0.001, -1.0, 1304},
    {"NaN count", 2, 0.001, std::numeric_limits<double>::quiet_NaN(), 1304},
    {"count beyond the 32-bit range saturates", 2, 0.001, 1e300, 0},
    {"count ignored by method 0", 0, 20.0, -5.0, 0},
    {"step too small", 0, 1e-16, 0.0, 1305},
    {"step too small wins over the count", 2, 1e-16, 0.0, 1305},
    {"smallest step", 1, 2.220446049250313e-15, 0.0, 0},
    {"negative step", 1, -1.0, 0.0, 1305},
    {"NaN step", 1, std::numeric_limits<double>::quiet_NaN(), 0.0, 1305},
    {"unknown method stored", 3, 1.0, 0.0, 0},
};

TEST(CalculusSettings, DerivativeMethodCodes)
{
    for (const DerivativeSetting& c : kDerivativeSettings) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qvSetDerivativeMethod(c.method, c.parameter, c.count), c.status);
    }
    // The last row left method 3 selected and earlier rows changed the stored parameters. These
    // calls store usable values for methods 0 and 2 again and leave method 2 selected.
    ASSERT_EQ(qvSetDerivativeMethod(0, 20.0, 0.0), 0);
    ASSERT_EQ(qvSetDerivativeMethod(2, 0.001, 9.0), 0);
}

struct IntegrationSetting {
    const char* what;
    int32_t method;
    double tolerance;
    int32_t count;
    // Checked for method 2 only, where it must be at least 1; the rows for the other methods pass
    // 0 and succeed.
    int32_t extra;
    int32_t status;
};

const IntegrationSetting kIntegrationSettings[] = {
    {"trapezoid", 0, 1e-05, 20, 0, 0},
    {"Simpson", 1, 1e-05, 20, 0, 0},
    {"Romberg", 2, 1e-05, 20, 5, 0},
    {"Romberg, extra below 1", 2, 1e-06, 20, 0, 1538},
    {"Romberg, negative extra", 2, 1e-06, 20, -2, 1538},
    {"tolerance too small", 0, 1e-20, 20, 0, 1537},
    {"tolerance too small wins over extra", 2, 1e-20, 20, 0, 1537},
    {"NaN tolerance", 1, std::numeric_limits<double>::quiet_NaN(), 20, 0, 1537},
    {"smallest tolerance", 1, 2.220446049250313e-15, 20, 0, 0},
    {"any count is stored", 0, 1e-05, -7, 0, 0},
    {"unknown method stored", 9, 1e-05, 20, 0, 0},
};

TEST(CalculusSettings, IntegrationMethodCodes)
{
    for (const IntegrationSetting& c : kIntegrationSettings) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qvSetIntegrationMethod(c.method, c.tolerance, c.count, c.extra), c.status);
    }
    // Replaces the unknown method 9 and the count of -7 left by the table; the second call leaves
    // Simpson selected.
    ASSERT_EQ(qvSetIntegrationMethod(0, 1e-05, 20, 0), 0);
    ASSERT_EQ(qvSetIntegrationMethod(1, 1e-05, 20, 0), 0);
}

// Restores the initial settings and removes the user functions of a test.
class CalculusExpressions : public ::testing::Test {
protected:
    // Resetting before as well as after each test keeps it independent of settings left by tests
    // outside this fixture, such as the two settings tables above.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Each setter call both stores parameters and selects its method, so the order matters: method
    // 0 comes last for derivatives and method 1 last for integrals, and those stay selected. A
    // failed ASSERT leaves only this function, not the test that called it.
    static void reset()
    {
        ASSERT_EQ(qvSetAngleMode(1), 0);
        ASSERT_EQ(qvSetDerivativeMethod(2, 0.001, 9.0), 0);
        ASSERT_EQ(qvSetDerivativeMethod(1, 0.0001, 0.0), 0);
        ASSERT_EQ(qvSetDerivativeMethod(0, 20.0, 0.0), 0);
        ASSERT_EQ(qvSetIntegrationMethod(0, 1e-05, 20, 0), 0);
        ASSERT_EQ(qvSetIntegrationMethod(2, 1e-05, 20, 5), 0);
        ASSERT_EQ(qvSetIntegrationMethod(1, 1e-05, 20, 0), 0);
        ASSERT_EQ(qvDeleteAllFunctions(), 0);
    }
};

struct ExpressionCase {
    const char* what;
    const char* function;  // a user function to declare first, or nullptr
    int32_t derivativeMethod;
    int32_t integrationMethod;
    const char* text;
    int32_t status;
    // Worked out by hand, including the error of the method. The central difference of x^3 is 3x^2
    // + h^2, so x = 2 and h = 0.0001 give 12.00000001. The trapezoid rule on x^2 over [0,1]
    // exceeds 1/3 by 1/(6n^2), and 262144 is 512^2. The mixed derivative of x^2*y^3 is 6xy^2,
    // which is 36 at (1.5,2).
    double expected;
    // Absolute, not scaled by the expected value.
    double tolerance;
};

// The initial settings apply unless a case selects another method with its initial parameters.
const ExpressionCase kExpressions[] = {
    {"sin'(0) in degrees", nullptr, 0, 1, "sin'(0)", 0, std::numbers::pi / 180.0, 1e-15},
    // The arguments reach the body rounded to 15 significant digits, which costs about 1e-12.
    {"Ridders of a user cube", "f(x)=x^3", 0, 1, "f'(2)", 0, 12.0, 2e-12},
    {"central difference of a user cube", "f(x)=x^3", 1, 1, "f'(2)", 0, 12.00000001, 1e-10},
    {"interpolation of exp", nullptr, 2, 1, "exp'(0)", 0, 1.0, 1e-12},
    {"mixed derivative of a user function", "g(x,y)=x^2*y^3", 0, 1, "g'(1.5,2)", 0, 36.0, 1e-9},
    {"mixed derivative by interpolation", nullptr, 2, 1, "atan2'(1,2)", 1302, 0.0, 0.0},
    {"Simpson of a user square", "f(x)=x^2", 0, 1, "f$(0,1)", 0, 1.0 / 3.0, 1e-15},
    {"trapezoid of a user square", "f(x)=x^2", 0, 0, "f$(0,1)", 0,
     1.0 / 3.0 + 1.0 / (6.0 * 262144.0), 1e-15},
    {"Romberg of a built-in", nullptr, 0, 2, "exp$(0,1)", 0, std::numbers::e - 1.0, 1e-9},
    {"zero rule", "f(x)=0*x", 0, 0, "f$(0,1)", 0, 0.0, 0.0},
    {"empty interval", "f(x)=x^2", 0, 1, "f$(1,1)", 1544, 0.0, 0.0},
    {"reversed interval", "f(x)=x^2", 0, 1, "f$(2,1)", 1544, 0.0, 0.0},
    {"failure inside the integrand", "f(x)=1/(x-0.5)", 0, 1, "f$(0,1)", 1027, 0.0, 0.0},
    // The integrand integrates on its own: e - 1 - 1/e.
    {"integral of an integral", "g(x)=exp$(-1,x)", 0, 1, "g$(0,1)", 0,
     std::numbers::e - 1.0 - 1.0 / std::numbers::e, 1e-5},
};

TEST_F(CalculusExpressions, Values)
{
    for (const ExpressionCase& c : kExpressions) {
        SCOPED_TRACE(c.what);
        // Drops the function and methods of the previous row, so that several rows can declare
        // their own f.
        reset();
        if (c.function != nullptr) {
            ASSERT_EQ(qvDeclareFunction(c.function), 0);
        }
        // Indexed by the method number, so a row may only use derivative methods 0 to 2. The count
        // of 9 matters to method 2; method 0 ignores it.
        const double initialParameter[] = {20.0, 0.0001, 0.001};
        ASSERT_EQ(
            qvSetDerivativeMethod(c.derivativeMethod, initialParameter[c.derivativeMethod], 9.0),
            0);
        ASSERT_EQ(qvSetIntegrationMethod(c.integrationMethod, 1e-05, 20, 5), 0);
        ExpressionPack pack(c.text);
        EXPECT_EQ(pack.evaluate(), c.status);
        if (c.status == 0) {
            EXPECT_NEAR(pack.value(), c.expected, c.tolerance);
        }
    }
}

TEST_F(CalculusExpressions, StoredMethodsAfterRefusedSettings)
{
    // The refused count leaves method 2 selected with its earlier count and spacing.
    ASSERT_EQ(qvSetDerivativeMethod(2, 0.001, 0.5), 1304);
    {
        // A derivative in two arguments shows which method is selected: method 0 can compute it,
        // method 2 answers 1302. SetUp left method 0 selected, so 1302 means the refused call
        // still switched to method 2.
        ExpressionPack pack("atan2'(1,2)");
        EXPECT_EQ(pack.evaluate(), 1302);
    }
    {
        // Success here shows that the count of 9 stored by reset() survived the refused 0.5.
        ExpressionPack pack("exp'(0)");
        EXPECT_EQ(pack.evaluate(), 0);
        EXPECT_NEAR(pack.value(), 1.0, 1e-12);
    }
    // A refused step changes nothing: method 2 stays.
    ASSERT_EQ(qvSetDerivativeMethod(0, 1e-16, 0.0), 1305);
    {
        // Had the refused call selected method 0, this would give a value instead of 1302.
        ExpressionPack pack("atan2'(1,2)");
        EXPECT_EQ(pack.evaluate(), 1302);
    }
    // Romberg stays selected after a refused extra; two stages cannot be accepted with K = 5.
    ASSERT_EQ(qvSetIntegrationMethod(2, 1e-05, 2, 5), 0);
    // The refused call asks for 20 stages. With 20 the integral of exp succeeds, as in the table
    // above, so the 1542 below shows that the earlier 2 is still stored.
    ASSERT_EQ(qvSetIntegrationMethod(2, 1e-06, 20, 0), 1538);
    {
        ExpressionPack pack("exp$(0,1)");
        EXPECT_EQ(pack.evaluate(), 1542);
    }
}

TEST_F(CalculusExpressions, UnknownMethodsFail)
{
    // The setters accept unknown numbers, negative ones too; the error appears at evaluation, 1302
    // for a derivative and 1539 for an integral, for built-in and user functions alike.
    ASSERT_EQ(qvSetDerivativeMethod(3, 1.0, 0.0), 0);
    ASSERT_EQ(qvSetIntegrationMethod(-1, 1e-05, 20, 0), 0);
    ASSERT_EQ(qvDeclareFunction("f(x)=x^2"), 0);
    const std::pair<const char*, int32_t> cases[] = {
        {"sin'(0)", 1302}, {"f'(1)", 1302}, {"exp$(0,1)", 1539}, {"f$(0,1)", 1539}};
    for (const auto& [text, status] : cases) {
        SCOPED_TRACE(text);
        ExpressionPack pack(text);
        EXPECT_EQ(pack.evaluate(), status);
    }
}

TEST_F(CalculusExpressions, StopDuringALongIntegral)
{
    // The trapezoid method with the smallest tolerance needs millions of user-function calls.
    ASSERT_EQ(qvSetIntegrationMethod(0, 2.220446049250313e-15, 40, 0), 0);
    ASSERT_EQ(qvDeclareFunction("f(x)=exp(-x*x)*sin(x)"), 0);
    ExpressionPack pack("f$(0,3)");
    // The final check compares the whole list, so statuses from earlier evaluations must go first.
    reports.clear();
    // Started directly because pack.evaluate() waits for the end, and this thread has to be free
    // to request the stop.
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "calculus", "a"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(reports.snapshot().empty()) << "the integral ended before the stop";
    qvStopEvaluation();
    // The worker sees the flag at its next poll and ends without calling back.
    while (qvGetNumPacks() == -1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Exactly one status 3 is expected, so a further report from the worker as it ends would fail.
    // The wait above also has to finish before the pack is deleted at the end of the scope.
    EXPECT_EQ(reports.snapshot(), std::vector<int32_t>{3});
}

}  // namespace
