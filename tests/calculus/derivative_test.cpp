// Numerical differentiation: the three methods, the mixed derivative, settings, failures and stop.
#include "calculus/derivative.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "api/context.h"
#include "evaluation/driver.h"
#include "support/calculus_fixture.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// Every point a test function was evaluated at, in order.
std::vector<std::vector<double>> gPoints;

double cube(double x, ErrorCode&)
{
    return x * x * x;
}
double exponential(double x, ErrorCode&)
{
    return std::exp(x);
}
double sineOfDegrees(double x, ErrorCode&)
{
    return std::sin(x * (std::numbers::pi / 180.0));
}
double degree7(double x, ErrorCode&)
{
    return ((x * x - 3.0) * x * x * x + 2.0) * x * x + 1.0;
}
double degree8(double x, ErrorCode&)
{
    return x * x * x * x * x * x * x * x;
}
double notANumber(double, ErrorCode&)
{
    return std::numeric_limits<double>::quiet_NaN();
}

// Fails with a gamma code above 2.5, as a built-in outside its domain does.
double failsAbove(double x, ErrorCode& status)
{
    if (x > 2.5) {
        status = ErrorCode::kGammaPole;
        return 0.0;
    }
    return x;
}

double recorded1(double x, ErrorCode&)
{
    gPoints.push_back({x});
    return x * x * x;
}

// g(x, y) = x^2 y^3, whose mixed second derivative is 6 x y^2.
double mixedPolynomial(double x, double y, ErrorCode&)
{
    return x * x * y * y * y;
}

double recorded2(double x, double y, ErrorCode&)
{
    gPoints.push_back({x, y});
    return x * x * y * y * y;
}

double realInt(double x, std::int32_t, ErrorCode&)
{
    return x;
}

Symbol oneArgument(const char* name, BuiltInFn1 fn)
{
    return {name, TokenKind::FNCT1, fn};
}
Symbol twoArguments(const char* name, BuiltInFn2 fn)
{
    return {name, TokenKind::FNCT2, fn};
}

class Derivative : public CalculusFixture {
protected:
    void SetUp() override { gPoints.clear(); }

    static void select(std::int32_t method, double parameter, std::int32_t count = 9)
    {
        Settings& settings = context().settings;
        settings.derivativeMethod = method;
        settings.derivativeParameter[static_cast<std::size_t>(method)] = parameter;
        settings.derivativeCount = count;
    }

    ErrorCode run(const Symbol& function, std::vector<double> at)
    {
        return runChecked([&](double& result, ErrorCode& status) {
            return differentiate(functionPacks_, function, at, result, status);
        });
    }
};

struct MethodCase {
    const char* what;
    std::int32_t method;
    double parameter;
    std::int32_t count;
    BuiltInFn1 fn;
    double x;
    double expected;  // the analytic derivative, or the exact value of the method
    double tolerance;
};

const MethodCase kOneArgument[] = {
    {"Ridders x^3 at 2", 0, 20.0, 9, cube, 2.0, 12.0, 1e-13},
    {"Ridders sin in degrees at 0", 0, 20.0, 9, sineOfDegrees, 0.0, std::numbers::pi / 180.0,
     1e-15},
    {"Ridders exp at 1", 0, 0.1, 9, exponential, 1.0, std::numbers::e, 1e-14},
    // A derivative far above 1e30: its first error estimate is too, and it is still accepted.
    {"Ridders exp at 100", 0, 0.1, 9, exponential, 100.0, std::exp(100.0), 1e-11 * std::exp(100.0)},
    // The central difference of x^3 is 3x^2 + h^2 exactly.
    {"central x^3 at 2", 1, 0.0001, 9, cube, 2.0, 12.00000001, 1e-10},
    {"polynomial x^3 at 2", 2, 0.001, 9, cube, 2.0, 12.0, 1e-10},
    {"polynomial exp at 0", 2, 0.001, 9, exponential, 0.0, 1.0, 1e-12},
    // Eight samples reproduce a polynomial of degree 7 exactly.
    {"polynomial degree 7 at 0.5", 2, 0.001, 9, degree7, 0.5,
     7.0 * std::pow(0.5, 6) - 15.0 * std::pow(0.5, 4) + 4.0 * 0.5, 1e-9},
    // With N = 3 the two samples x - s and x give the one-sided quotient (f(x) - f(x-s)) / s,
    // 3x^2 - 3xs + s^2 for x^3.
    {"polynomial N=3 x^3 at 2", 2, 0.001, 3, cube, 2.0, 12.0 - 0.006 + 0.000001, 1e-9},
    // With the wider spacing 0.1 the sample points stay exact for degree 7, while for x^8 the
    // interpolation error x^8 - p(x) = prod(x - x_j) has the derivative prod_{j: x_j != x}(x - x_j)
    // = (4*3*2*1*(-1)*(-2)*(-3)) s^7 = -144 s^7 at x, so p'(x) = 8x^7 + 144 s^7.
    {"polynomial degree 7, spacing 0.1", 2, 0.1, 9, degree7, 0.5,
     7.0 * std::pow(0.5, 6) - 15.0 * std::pow(0.5, 4) + 4.0 * 0.5, 1e-11},
    {"polynomial degree 8, spacing 0.1", 2, 0.1, 9, degree8, 0.5,
     8.0 * std::pow(0.5, 7) + 144.0 * 1e-7, 1e-11},
    {"polynomial N=2 gives 0", 2, 0.001, 2, exponential, 0.0, 0.0, 0.0},
    {"polynomial N=1 gives 0", 2, 0.001, 1, exponential, 0.0, 0.0, 0.0},
};

TEST_F(Derivative, OneArgumentMethods)
{
    for (const MethodCase& c : kOneArgument) {
        SCOPED_TRACE(c.what);
        select(c.method, c.parameter, c.count);
        ASSERT_EQ(toInt(run(oneArgument("f", c.fn), {c.x})), 0);
        EXPECT_NEAR(result_, c.expected, c.tolerance);
    }
}

TEST_F(Derivative, SamplePointsInOrder)
{
    const double x = 2.0;
    select(1, 0.0001);
    ASSERT_EQ(toInt(run(oneArgument("r", recorded1), {x})), 0);
    EXPECT_EQ(gPoints, (std::vector<std::vector<double>>{{x + 0.0001}, {x - 0.0001}}));

    gPoints.clear();
    select(2, 0.001, 9);
    ASSERT_EQ(toInt(run(oneArgument("r", recorded1), {x})), 0);
    ASSERT_EQ(gPoints.size(), 8u);
    const double x0 = x - 4.0 * 0.001;
    for (std::size_t k = 0; k < gPoints.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(gPoints[k][0], x0 + static_cast<double>(k) * 0.001);
    }
    EXPECT_NEAR(gPoints.back()[0], x + 0.003, 1e-15);

    gPoints.clear();
    select(2, 0.001, 3);
    ASSERT_EQ(toInt(run(oneArgument("r", recorded1), {x})), 0);
    EXPECT_EQ(gPoints, (std::vector<std::vector<double>>{{x - 0.001}, {x}}));
}

// Beyond the bound no sample is taken and nothing is asked of the allocator; a count near the
// 32-bit limit would otherwise request 16 GiB.
TEST_F(Derivative, PolynomialSampleCountIsBounded)
{
    for (std::int32_t count : {std::numeric_limits<std::int32_t>::max(), (1 << 20) + 2}) {
        SCOPED_TRACE(count);
        gPoints.clear();
        select(2, 0.001, count);
        EXPECT_EQ(toInt(run(oneArgument("r", recorded1), {2.0})), 1);
        EXPECT_TRUE(gPoints.empty());
    }
}

TEST_F(Derivative, MixedSecondDerivative)
{
    const double x = 1.5;
    const double y = 2.0;
    const double h = 0.0001;
    select(1, h);
    ASSERT_EQ(toInt(run(twoArguments("r", recorded2), {x, y})), 0);
    // The four corners, both coordinates shifted, in this order.
    EXPECT_EQ(gPoints, (std::vector<std::vector<double>>{
                           {x + h, y + h}, {x + h, y - h}, {x - h, y + h}, {x - h, y - h}}));
    // The mixed difference of x^2 y^3 is 6 x y^2 + 2 x h^2 exactly.
    EXPECT_NEAR(result_, 36.0 + 2.0 * x * h * h, 1e-7);

    select(0, 20.0);
    ASSERT_EQ(toInt(run(twoArguments("g", mixedPolynomial), {x, y})), 0);
    EXPECT_NEAR(result_, 36.0, 1e-10);
}

TEST_F(Derivative, RejectedMethodsAndKinds)
{
    struct Case {
        const char* what;
        std::int32_t method;
        TokenKind kind;
        SymbolValue value;
        std::vector<double> at;
    };
    const Case cases[] = {
        {"polynomial of a two-argument function",
         2,
         TokenKind::FNCT2,
         BuiltInFn2{mixedPolynomial},
         {1.0, 2.0}},
        {"unknown method 3", 3, TokenKind::FNCT1, BuiltInFn1{cube}, {2.0}},
        {"unknown method -1", -1, TokenKind::FNCT2, BuiltInFn2{mixedPolynomial}, {1.0, 2.0}},
        {"real-and-integer built-in", 0, TokenKind::FNCTRI, BuiltInFnRealInt{realInt}, {1.0}},
        {"variable", 0, TokenKind::VAR, 1.0, {1.0}},
        {"built-in without implementation", 0, TokenKind::FNCT1, std::monostate{}, {1.0}},
        {"one coordinate for two arguments",
         0,
         TokenKind::FNCT2,
         BuiltInFn2{mixedPolynomial},
         {1.0}},
        {"three-parameter user function", 0, TokenKind::UFUNC3, std::monostate{}, {1.0, 2.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context().settings.derivativeMethod = c.method;
        EXPECT_EQ(toInt(run(Symbol{"f", c.kind, c.value}, c.at)), 1302);
    }
}

TEST_F(Derivative, FunctionFailureEndsTheDerivative)
{
    const Symbol function = oneArgument("f", failsAbove);
    for (std::int32_t method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        select(method, method == 0 ? 20.0 : 1.0, 9);
        EXPECT_EQ(toInt(run(function, {2.0})), 1280);
    }
}

TEST_F(Derivative, NoFiniteEstimateIsNotANumber)
{
    select(0, 20.0);
    EXPECT_EQ(toInt(run(oneArgument("nan", notANumber), {1.0})), 1026);
}

TEST_F(Derivative, StopFlagEndsIterativeMethods)
{
    context().stop.store(1);
    select(0, 20.0);
    EXPECT_EQ(toInt(run(oneArgument("f", cube), {2.0})), 3);
    EXPECT_EQ(toInt(run(twoArguments("g", mixedPolynomial), {1.0, 2.0})), 3);
    select(2, 0.001, 9);
    EXPECT_EQ(toInt(run(oneArgument("r", recorded1), {2.0})), 3);
    EXPECT_TRUE(gPoints.empty());
    // The central difference is one step and does not look at the flag.
    select(1, 0.0001);
    EXPECT_EQ(toInt(run(oneArgument("f", cube), {2.0})), 0);
}

TEST_F(Derivative, HugeCountIsStoppable)
{
    ASSERT_EQ(qvSetDerivativeMethod(2, 0.001, 1e300), 0);
    EXPECT_EQ(context().settings.derivativeCount, std::numeric_limits<std::int32_t>::max());
    context().stop.store(1);
    const ErrorCode status = run(oneArgument("f", cube), {2.0});
    // Either the samples cannot be allocated or the first poll stops the sampling.
    EXPECT_TRUE(toInt(status) == 1 || toInt(status) == 3) << toInt(status);
}

TEST_F(Derivative, SetterStoresPerMethod)
{
    struct Case {
        const char* what;
        std::int32_t method;
        double parameter;
        double count;
        std::int32_t status;
        std::int32_t storedMethod;
        std::array<double, 3> parameters;
        std::int32_t storedCount;
    };
    const Case cases[] = {
        {"method 0 step", 0, 5.0, 0.0, 0, 0, {5.0, 0.0001, 0.001}, 9},
        {"method 1 step", 1, 0.01, 0.0, 0, 1, {20.0, 0.01, 0.001}, 9},
        {"method 2 truncates the count", 2, 0.002, 7.9, 0, 2, {20.0, 0.0001, 0.002}, 7},
        {"method 2 count below 1", 2, 0.002, 0.5, 1304, 2, {20.0, 0.0001, 0.001}, 9},
        {"method 2 negative count", 2, 0.002, -3.0, 1304, 2, {20.0, 0.0001, 0.001}, 9},
        {"method 2 NaN count", 2, 0.002, std::nan(""), 1304, 2, {20.0, 0.0001, 0.001}, 9},
        {"method 2 count below the 32-bit range",
         2,
         0.002,
         -1e300,
         1304,
         2,
         {20.0, 0.0001, 0.001},
         9},
        {"parameter too small", 0, 1e-16, 0.0, 1305, 0, {20.0, 0.0001, 0.001}, 9},
        {"parameter just large enough",
         1,
         2.220446049250313e-15,
         0.0,
         0,
         1,
         {20.0, 2.220446049250313e-15, 0.001},
         9},
        {"NaN parameter", 1, std::nan(""), 0.0, 1305, 0, {20.0, 0.0001, 0.001}, 9},
        {"unknown method is stored", 7, 1.0, 3.0, 0, 7, {20.0, 0.0001, 0.001}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context().settings = Settings{};
        EXPECT_EQ(qvSetDerivativeMethod(c.method, c.parameter, c.count), c.status);
        const Settings& settings = context().settings;
        EXPECT_EQ(settings.derivativeMethod, c.storedMethod);
        EXPECT_EQ(settings.derivativeParameter, c.parameters);
        EXPECT_EQ(settings.derivativeCount, c.storedCount);
    }
}

TEST_F(Derivative, SettingsPersistAndBusyRefuses)
{
    ASSERT_EQ(qvSetDerivativeMethod(1, 0.01, 0.0), 0);
    ASSERT_EQ(qvSetDerivativeMethod(2, 0.002, 5.0), 0);
    // Selecting method 2 keeps method 1's step for a later return to method 1.
    ASSERT_EQ(qvSetDerivativeMethod(1, 0.01, 0.0), 0);
    ASSERT_EQ(toInt(run(oneArgument("f", cube), {2.0})), 0);
    EXPECT_NEAR(result_, 12.0 + 0.01 * 0.01, 1e-10);
    EXPECT_EQ(context().settings.derivativeCount, 5);
    EXPECT_EQ(context().settings.derivativeParameter[2], 0.002);

    context().busy.store(1);
    EXPECT_EQ(qvSetDerivativeMethod(0, 1.0, 0.0), 2);
    context().busy.store(0);
    EXPECT_EQ(context().settings.derivativeMethod, 1);
    EXPECT_EQ(context().settings.derivativeParameter[0], 20.0);
}

}  // namespace
}  // namespace zuzizi
