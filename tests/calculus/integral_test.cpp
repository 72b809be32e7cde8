// Numerical integration: the three methods, acceptance, failures, settings, nesting and stop.
#include "calculus/integral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "api/context.h"
#include "evaluation/driver.h"
#include "support/calculus_fixture.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// Evaluations of the test integrands since the last reset.
long gEvaluations = 0;

// The tests cannot see the integrator's stages, so they infer them from how often an integrand was
// called.
double square(double x, ErrorCode&)
{
    ++gEvaluations;
    return x * x;
}

// Every estimate is exactly 0, which gives a relative tolerance no scale to work with.
double zero(double, ErrorCode&)
{
    ++gEvaluations;
    return 0.0;
}

double exponential(double x, ErrorCode&)
{
    ++gEvaluations;
    return std::exp(x);
}

double gaussianSine(double x, ErrorCode&)
{
    ++gEvaluations;
    return std::exp(-x * x) * std::sin(x);
}

// x^4, failing with a gamma code between 0.6 and 0.8 as a built-in outside its domain does.
double failsInside(double x, ErrorCode& status)
{
    // Counted before the domain test, so the failing call is part of the expected totals.
    ++gEvaluations;
    if (x > 0.6 && x < 0.8) {
        status = ErrorCode::kGammaPole;
        return 0.0;
    }
    return x * x * x * x;
}

// Has two arguments, so it serves only as a function that integrate must refuse.
double product(double x, double y, ErrorCode&)
{
    return x * y;
}

Symbol oneArgument(const char* name, BuiltInFn1 fn)
{
    return {name, TokenKind::FNCT1, fn};
}

// The evaluations of stages 1 to n: 2, then 2^(n-2) per stage.
long evaluationsThrough(int stage)
{
    // The sum 2 + (1 + 2 + ... + 2^(n-2)) is 1 + 2^(n-1): 2 for stage 1, 5 for stage 3, 513 for
    // stage 10. Stage 0 means that nothing was sampled.
    return stage < 1 ? 0 : 1L + (1L << (stage - 1));
}

// Each test sets the shared settings with select, integrates with run and reads the value from
// result_. SetUp clears the counter once per test, so tests that loop over cases and check the
// count clear it themselves.
class Integral : public CalculusFixture {
protected:
    void SetUp() override { gEvaluations = 0; }

    // Writes the settings directly, so the checks of qvSetIntegrationMethod do not apply.
    static void select(std::int32_t method, double tolerance, std::int32_t count,
                       std::int32_t extra = 5)
    {
        Settings& settings = context().settings;
        settings.integrationMethod = method;
        // The arrays have one slot for each of the methods 0 to 2; an unknown method is stored but
        // must not be used as an index.
        if (method >= 0 && method <= 2) {
            settings.integrationTolerance[static_cast<std::size_t>(method)] = tolerance;
            settings.integrationCount[static_cast<std::size_t>(method)] = count;
        }
        settings.integrationExtra = extra;
    }

    // The limits are passed on unchecked, so the tests can give integrate reversed, equal or NaN
    // limits.
    ErrorCode run(const Symbol& function, double lower, double upper)
    {
        return runChecked([&](double& result, ErrorCode& status) {
            return integrate(functionPacks_, function, lower, upper, result, status);
        });
    }
};

struct AcceptCase {
    const char* what;
    std::int32_t method;
    // The tolerance given to the integrator, which decides when it stops.
    double tolerance;
    // The number of stages Romberg's method combines, called K in the cases below.
    std::int32_t extra;
    BuiltInFn1 fn;
    double lower;
    double upper;
    double expected;  // the exact integral, or the exact value of the accepted stage
    // The allowed distance of the result from expected. It can be far tighter than the
    // integrator's tolerance because some cases expect the exact value of the accepted stage.
    double tolerance_;
    int stage;  // the stage at which the estimate is accepted, 0 when not derived
};

// The trapezoid stage n of x^2 on [0, 1] is 1/3 + h^2/6 with h = 2^(1-n).
const AcceptCase kAccepted[] = {
    {"Simpson x^2", 1, 1e-05, 5, square, 0.0, 1.0, 1.0 / 3.0, 1e-15, 3},
    // Accepted with a relative error of about 1.9e-6.
    {"trapezoid x^2", 0, 1e-05, 5, square, 0.0, 1.0, 1.0 / 3.0 + 1.0 / (6.0 * std::pow(4.0, 9)),
     1e-15, 10},
    {"Romberg x^2", 2, 1e-05, 5, square, 0.0, 1.0, 1.0 / 3.0, 1e-15, 5},
    {"Romberg exp, three stages combined", 2, 1e-10, 3, exponential, 0.0, 1.0,
     std::numbers::e - 1.0, 1e-12, 0},
    {"Simpson exp on [-1, 2]", 1, 1e-10, 5, exponential, -1.0, 2.0, std::exp(2.0) - std::exp(-1.0),
     1e-9, 0},
    // Both estimates below 2^-52 give 0: at the second stage for the trapezoid method, at the
    // third for Simpson's; Romberg's correction 0 is within any tolerance at stage K.
    {"zero rule, trapezoid", 0, 1e-05, 5, zero, 0.0, 1.0, 0.0, 0.0, 2},
    {"zero rule, Simpson", 1, 1e-05, 5, zero, 0.0, 1.0, 0.0, 0.0, 3},
    {"zero integrand, Romberg", 2, 1e-05, 4, zero, 0.0, 1.0, 0.0, 0.0, 4},
};

// Checks both the value and the moment of acceptance. For the trapezoid case, stages 9 and 10
// differ by about 1.9e-6, below 1e-5 / 3 = 3.3e-6, while stages 8 and 9 still differ by 7.6e-6, so
// stage 10 is the first to be accepted. Simpson's rule is exact for x^2, but two of its estimates
// must agree, and that takes three trapezoid stages.
TEST_F(Integral, AcceptedStage)
{
    for (const AcceptCase& c : kAccepted) {
        SCOPED_TRACE(c.what);
        select(c.method, c.tolerance, 20, c.extra);
        gEvaluations = 0;
        ASSERT_EQ(toInt(run(oneArgument("f", c.fn), c.lower, c.upper)), 0);
        EXPECT_NEAR(result_, c.expected, c.tolerance_);
        // Without a derived stage only the value is checked.
        if (c.stage != 0) {
            EXPECT_EQ(gEvaluations, evaluationsThrough(c.stage));
        }
    }
}

// Equal limits are refused too, not integrated to 0. Every ordered comparison with NaN is false,
// so a test for lower >= upper would let NaN through; only lower < upper may be accepted.
TEST_F(Integral, LimitsMustIncrease)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double limits[][2] = {{1.0, 1.0}, {2.0, 1.0}, {nan, 1.0}, {0.0, nan}, {nan, nan}};
    // Method 9 does not exist, yet the limits' code is expected, so the limits must be checked
    // before the method.
    for (std::int32_t method : {0, 1, 2, 9}) {
        context().settings.integrationMethod = method;
        for (const auto& limit : limits) {
            SCOPED_TRACE(testing::Message() << method << ": " << limit[0] << ", " << limit[1]);
            EXPECT_EQ(toInt(run(oneArgument("f", square), limit[0], limit[1])), 1544);
        }
    }
    EXPECT_EQ(gEvaluations, 0);
}

TEST_F(Integral, NoAcceptanceWithinTheStages)
{
    struct Case {
        const char* what;
        std::int32_t method;
        std::int32_t count;
        std::int32_t extra;
        std::int32_t status;
        int stages;  // stages computed before giving up
    };
    // The code is 1540 plus the method. Three trapezoid stages end with estimates about 0.03
    // apart, far above the tolerance. With K = 5 and four stages Romberg never has enough to
    // combine, and with K = 1 there is no second stage to give a correction, so all eight stages
    // run in vain.
    const Case cases[] = {
        {"trapezoid, count 0", 0, 0, 5, 1540, 0},
        {"trapezoid, negative count", 0, -4, 5, 1540, 0},
        {"trapezoid, 3 stages", 0, 3, 5, 1540, 3},
        {"Simpson, count 0", 1, 0, 5, 1541, 0},
        {"Simpson, 2 stages are never enough", 1, 2, 5, 1541, 2},
        {"Romberg, count 0", 2, 0, 5, 1542, 0},
        {"Romberg, K above J", 2, 4, 5, 1542, 4},
        {"Romberg, a single stage per extrapolation", 2, 8, 1, 1542, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(c.method, 1e-05, c.count, c.extra);
        gEvaluations = 0;
        EXPECT_EQ(toInt(run(oneArgument("f", square), 0.0, 1.0)), c.status);
        // The allowed stages must be computed in full and none beyond them: 9 evaluations for four
        // stages, 129 for eight.
        EXPECT_EQ(gEvaluations, evaluationsThrough(c.stages));
    }
}

TEST_F(Integral, UnknownMethodAndKind)
{
    // The values next to either end of the valid range 0 to 2.
    for (std::int32_t method : {3, -1}) {
        SCOPED_TRACE(method);
        context().settings.integrationMethod = method;
        EXPECT_EQ(toInt(run(oneArgument("f", square), 0.0, 1.0)), 1539);
    }
    EXPECT_EQ(gEvaluations, 0);
    // With a known method again, the function itself is the only thing left to refuse.
    context().settings.integrationMethod = 1;
    EXPECT_EQ(toInt(run({"g", TokenKind::FNCT2, BuiltInFn2{product}}, 0.0, 1.0)), 1545);
    // The kind is right here, but the symbol holds no function to call.
    EXPECT_EQ(toInt(run({"f", TokenKind::FNCT1, std::monostate{}}, 0.0, 1.0)), 1545);
}

TEST_F(Integral, IntegrandFailureEndsTheIntegral)
{
    // On [0, 0.7] the upper limit fails; on [0, 1] the point 0.75, the second of stage 3.
    const double limits[][2] = {{0.0, 0.7}, {0.0, 1.0}};
    // Up to 0.7 the calls are 0 and 0.7. Up to 1 they are 0, 1, 0.5, 0.25 and 0.75, which makes 5.
    // Nothing may be sampled after the failing call.
    const long evaluations[] = {2, evaluationsThrough(2) + 2};
    for (std::int32_t method : {0, 1, 2}) {
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(testing::Message() << method << " up to " << limits[i][1]);
            // No method may accept before stage 3 reaches 0.75; the first two trapezoid estimates
            // of x^4 on [0, 1] are 0.5 and 0.28125, far outside the tolerance.
            select(method, 1e-05, 20, 2);
            gEvaluations = 0;
            EXPECT_EQ(toInt(run(oneArgument("f", failsInside), limits[i][0], limits[i][1])), 1280);
            EXPECT_EQ(gEvaluations, evaluations[i]);
        }
    }
    // Up to 0.5 the failing region is not touched, so the same integrand succeeds.
    select(1, 1e-05, 20);
    EXPECT_EQ(toInt(run(oneArgument("f", failsInside), 0.0, 0.5)), 0);
    EXPECT_NEAR(result_, std::pow(0.5, 5) / 5.0, 1e-05 * 0.00625);  // the relative tolerance
}

// g(x) = the integral of t from 0 to x, itself computed by integration.
FunctionPacks* gNestedPacks = nullptr;
// A BuiltInFn1 is a plain function pointer and cannot carry the fixture's packs, so they arrive
// through gNestedPacks, which must be set before the first call.
double innerIntegral(double x, ErrorCode& status)
{
    const Symbol identity{"id", TokenKind::FNCT1,
                          BuiltInFn1{[](double t, ErrorCode&) { return t; }}};
    double value = 0.0;
    // The outer integral samples its lower limit 0, where the inner range would be empty and
    // refused with 1544, ending the whole integral. The inner integral is 0 there.
    if (x <= 0.0) return 0.0;
    // The inner call writes its code into the outer integrand's status, so an inner failure or
    // stop also ends the outer integral.
    if (!integrate(*gNestedPacks, identity, 0.0, x, value, status)) return 0.0;
    return value;
}

// Each outer sample above 0 runs a complete inner integration in the middle of an outer stage, so
// stage data shared between calls would be overwritten and the result spoiled.
TEST_F(Integral, NestedIntegrationKeepsItsOwnStages)
{
    gNestedPacks = &functionPacks_;
    for (std::int32_t method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        select(method, 1e-09, 30, 4);
        // The integral of x^2 / 2 over [0, 1].
        ASSERT_EQ(toInt(run(oneArgument("g", innerIntegral), 0.0, 1.0)), 0);
        EXPECT_NEAR(result_, 1.0 / 6.0, 1e-8);
    }
}

TEST_F(Integral, StopFlagEndsEveryMethod)
{
    // Set before the run, so the outcome does not depend on timing.
    context().stop.store(1);
    for (std::int32_t method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        select(method, 1e-05, 20, 1);
        gEvaluations = 0;
        EXPECT_EQ(toInt(run(oneArgument("f", square), 0.0, 1.0)), 3);
        // Stage 1 has no interior points; the flag is seen right after it.
        EXPECT_EQ(gEvaluations, 2);
    }
}

// Exactly 3 is expected, so the huge counts must not lead to a failed allocation or an overflow
// before the first look at the flag.
TEST_F(Integral, HugeStageCountsAreStoppable)
{
    select(2, 1e-05, std::numeric_limits<std::int32_t>::max(),
           std::numeric_limits<std::int32_t>::max());
    context().stop.store(1);
    EXPECT_EQ(toInt(run(oneArgument("f", square), 0.0, 1.0)), 3);
    select(0, 1e-05, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(toInt(run(oneArgument("f", square), 0.0, 1.0)), 3);
}

TEST_F(Integral, SetterStoresPerMethod)
{
    struct Case {
        const char* what;
        std::int32_t method;
        double tolerance;
        std::int32_t count;
        std::int32_t extra;
        std::int32_t status;
        std::int32_t storedMethod;
        // All three slots are compared, so a value stored under the wrong method is noticed.
        std::array<double, 3> tolerances;
        std::array<std::int32_t, 3> counts;
        std::int32_t storedExtra;
    };
    // The refusals differ in what they leave behind: Romberg's 1538 still selects method 2 but
    // keeps the tolerance, count and extra, while 1537 leaves the method at its default 1 as well.
    // The extra argument is stored for method 2 only, so the 0 given with the other methods is no
    // error.
    const Case cases[] = {
        {"trapezoid", 0, 1e-6, 12, 0, 0, 0, {1e-6, 1e-5, 1e-5}, {12, 20, 20}, 5},
        {"Simpson, negative count stored",
         1,
         1e-7,
         -3,
         0,
         0,
         1,
         {1e-5, 1e-7, 1e-5},
         {20, -3, 20},
         5},
        {"Romberg", 2, 1e-8, 15, 4, 0, 2, {1e-5, 1e-5, 1e-8}, {20, 20, 15}, 4},
        {"Romberg, extra below 1", 2, 1e-6, 20, 0, 1538, 2, {1e-5, 1e-5, 1e-5}, {20, 20, 20}, 5},
        {"tolerance too small", 0, 1e-20, 20, 0, 1537, 1, {1e-5, 1e-5, 1e-5}, {20, 20, 20}, 5},
        {"NaN tolerance", 2, std::nan(""), 20, 3, 1537, 1, {1e-5, 1e-5, 1e-5}, {20, 20, 20}, 5},
        {"smallest tolerance",
         1,
         2.220446049250313e-15,
         20,
         0,
         0,
         1,
         {1e-5, 2.220446049250313e-15, 1e-5},
         {20, 20, 20},
         5},
        {"unknown method is stored", 5, 1e-3, 7, 7, 0, 5, {1e-5, 1e-5, 1e-5}, {20, 20, 20}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from the defaults, so unchanged slots can be told from stored ones.
        context().settings = Settings{};
        EXPECT_EQ(qvSetIntegrationMethod(c.method, c.tolerance, c.count, c.extra), c.status);
        const Settings& settings = context().settings;
        EXPECT_EQ(settings.integrationMethod, c.storedMethod);
        EXPECT_EQ(settings.integrationTolerance, c.tolerances);
        EXPECT_EQ(settings.integrationCount, c.counts);
        EXPECT_EQ(settings.integrationExtra, c.storedExtra);
    }
}

TEST_F(Integral, SettingsPersistAndBusyRefuses)
{
    ASSERT_EQ(qvSetIntegrationMethod(2, 1e-10, 25, 4), 0);
    const Settings before = context().settings;
    // Repeated runs would expose an integrator that uses up or alters its own settings, such as a
    // stage count that is counted down in place.
    for (int repeat = 0; repeat < 3; ++repeat) {
        ASSERT_EQ(toInt(run(oneArgument("f", gaussianSine), 0.0, 3.0)), 0);
    }
    EXPECT_EQ(context().settings.integrationCount, before.integrationCount);
    EXPECT_EQ(context().settings.integrationExtra, 4);
    EXPECT_EQ(context().settings.integrationTolerance, before.integrationTolerance);

    context().busy.store(1);
    EXPECT_EQ(qvSetIntegrationMethod(0, 1e-3, 5, 0), 2);
    // Cleared before the checks; they show that the refused call changed neither the method nor
    // method 0's count, which is still 20 and not 5.
    context().busy.store(0);
    EXPECT_EQ(context().settings.integrationMethod, 2);
    EXPECT_EQ(context().settings.integrationCount[0], 20);
}

}  // namespace
}  // namespace zuzizi
