// Gamma and beta families: values against high-precision references, the points where a method
// changes branch, failure codes and their order, and behaviour on extreme arguments.
//
// The references were computed once with mpmath 1.3.0 at 40 significant digits (gamma, loggamma,
// digamma, gammainc, beta and betainc, regularised or not) at the exact double arguments written
// here, and rounded to the nearest double. Each table states the error its method promises.
#include "builtins/gamma_beta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>

namespace zuzizi {
namespace {

constexpr double kUnit = 0x1p-53;  // half a unit in the last place, relative
constexpr double kPi = 3.141592653589793;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();

// Status variables start at a code no function here writes, so a success must write 0.
constexpr ErrorCode kUnset = ErrorCode::kBusy;

bool isWhole(double v)
{
    return std::trunc(v) == v;
}

// A call of one built-in with fixed arguments, for tables that mix functions and arities.
struct Failure {
    const char* call;
    int status;
    double (*run)(ErrorCode& status);
};

void expectFailures(std::initializer_list<Failure> cases)
{
    for (const Failure& c : cases) {
        SCOPED_TRACE(c.call);
        ErrorCode status = kUnset;
        EXPECT_EQ(c.run(status), 0.0);
        EXPECT_EQ(toInt(status), c.status);
    }
}

// ---------------------------------------------------------------------------------------------
// gamma

// Relative error promised: about 2e-15 from the truncated series, half a unit per multiplication of
// the recurrence, the fixed 2e-16 of the series where 1/Gamma(1 + z) vanishes near z = -1, and for
// x < -1 the rounding of pi*x inside sin(pi x), amplified by cot(pi x).
double gammaTolerance(double x)
{
    const double ax = std::fabs(x);
    double tolerance = 2e-15 + (ax > 1.0 ? std::trunc(ax) : 0.0) * kUnit;
    if (x < 0.0 && x > -1.0) tolerance += 2e-16 / (1.0 + x);
    if (x < -1.0) tolerance += kUnit * kPi * ax * std::fabs(std::cos(kPi * x) / std::sin(kPi * x));
    return tolerance;
}

struct ValueCase {
    double x;
    double expected;
};

const ValueCase kGamma[] = {
    {1e-300, 9.999999999999999e+299},  // tiny x: series, about 1/x
    {1e-17, 1e+17},
    {0x1.0000000000001p-52, 4503599627370494.5},
    {0.001, 999.4237724845955},
    {0.25, 3.625609908221908},
    {0.5, 1.772453850905516},
    {0.9999999, 1.0000000577215764},  // last series point
    {1.0000001, 0.9999999422784434},  // first recurrence point, m = 1
    {1.5, 0.886226925452758},
    {2.5, 1.329340388179137},
    {3.7, 4.170651783796604},
    {10.1, 454760.7514415856},
    {50.5, 4.29046291235196e+63},
    {100.3, 3.711481867182677e+156},
    {170.5, 5.56209241456e+305},
    {170.99, 6.893898296839537e+306},
    {-1e-17, -1e+17},
    {-0.25, -4.901666809860711},
    {-0.5, -3.544907701811032},
    {-0.9, -10.570564109631926},
    {-0.999, -1000.4241966812758},
    {-0.9999999, -10000000.428048035},  // series next to the pole at -1
    {-1.0000001, 9999999.571377134},    // reflection next to the pole at -1
    {-1.5, 2.363271801207355},
    {-2.5, -0.9453087204829419},
    {-3.3, 0.43851739219876307},
    {-10.7, -2.0163855047883623e-07},
    {-50.5, -1.449954393907748e-65},
    {-100.25, -1.503087709322751e-158},
    {-170.5, -3.3127395215386074e-308},
    {3, 2.0},
    {10, 362880.0},
    {24, 2.585201673888498e+22},
    {100, 9.332621544394415e+155},
    {171, 7.257415615307999e+306},  // largest accepted argument
};

TEST(Gamma, MatchesReference)
{
    for (const ValueCase& c : kGamma) {
        SCOPED_TRACE(c.x);
        ErrorCode status = kUnset;
        const double value = builtinGamma(c.x, status);
        EXPECT_EQ(toInt(status), 0);
        EXPECT_NEAR(value, c.expected, gammaTolerance(c.x) * std::fabs(c.expected));
    }
}

TEST(Gamma, WholeArgumentsAreExactWhileTheProductFits)
{
    // (x-1)! is exact in a double up to 22!.
    const ValueCase cases[] = {
        {1, 1.0}, {2, 1.0}, {3, 2.0}, {5, 24.0}, {13, 479001600.0}, {23, 1124000727777607680000.0},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.x);
        ErrorCode status = kUnset;
        EXPECT_EQ(builtinGamma(c.x, status), c.expected);
        EXPECT_EQ(toInt(status), 0);
    }
}

TEST(Gamma, SeriesAndRecurrenceReproduceTheirBits)
{
    // For |x| <= 1 and x > 1 the evaluation uses only +, * and /, so its bits are fixed by the
    // coefficient table and the evaluation order; the expected bits were produced by a separate
    // transcription of those steps in Python's IEEE doubles.
    const ValueCase cases[] = {
        {0.3, 0x1.7eebbb8aec4abp+1},       {-0.7, -0x1.1183cf1a167e6p+2},
        {0.9999999, 0x1.000000f7e98b5p+0}, {1.0000001, 0x1.fffffe102cf45p-1},
        {2.5, 0x1.544fa6d47b390p+0},       {7.25, 0x1.20d86288356b5p+10},
        {33.3, 0x1.2069372b95fbbp+119},    {170.5, 0x1.9589f849167a5p+1015},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.x);
        ErrorCode status = kUnset;
        EXPECT_EQ(builtinGamma(c.x, status), c.expected);
        EXPECT_EQ(toInt(status), 0);
    }
}

TEST(Gamma, FarNegativeArgumentsGiveAZeroOfTheRightSign)
{
    // Gamma(|x|) overflows, so the reflection divides by infinity.
    struct SignCase {
        double x;
        bool negative;
    };
    const SignCase cases[] = {{-200.5, true}, {-201.5, false}, {-1000.25, true}};
    for (const SignCase& c : cases) {
        SCOPED_TRACE(c.x);
        ErrorCode status = kUnset;
        const double value = builtinGamma(c.x, status);
        EXPECT_EQ(toInt(status), 0);
        EXPECT_EQ(value, 0.0);
        EXPECT_EQ(std::signbit(value), c.negative);
    }
    // Beyond the 32-bit range non-whole values still take the reflection; pi*x has lost the
    // phase there, so only the magnitude is defined.
    ErrorCode status = kUnset;
    EXPECT_EQ(builtinGamma(-1e15 - 0.5, status), 0.0);
    EXPECT_EQ(toInt(status), 0);
}

TEST(Gamma, FactorialIsGammaOfXPlusOne)
{
    struct FactorialCase {
        double x;
        int status;
        double expected;
    };
    const FactorialCase cases[] = {
        {0, 0, 1.0},
        {5, 0, 120.0},
        {1e-17, 0, 1.0},  // 1 + 1e-17 rounds to 1
        {0.5, 0, 0.886226925452758},
        {-0.5, 0, 1.772453850905516},
        {170, 0, 7.257415615307999e+306},
        {-1, 1280, 0.0},
        {-2, 1280, 0.0},
        {171, 1281, 0.0},
    };
    for (const FactorialCase& c : cases) {
        SCOPED_TRACE(c.x);
        ErrorCode status = kUnset;
        const double value = builtinGamma(c.x + 1.0, status);
        EXPECT_EQ(toInt(status), c.status);
        EXPECT_NEAR(value, c.expected, gammaTolerance(c.x + 1.0) * std::fabs(c.expected));
    }
}

// ---------------------------------------------------------------------------------------------
// gammaln

// Absolute error promised: for x <= 7, a few units in the last place of the values up to
// lnGamma(7) that the downward shift passes through, plus the rounding of x + n (at most 2^-51)
// seen through ln x; above 7 a few units relative. Where 7 - x rounds to 7 the result is -ln x,
// whose neglected term Euler*x is below half a unit.
double gammalnTolerance(double x, double expected)
{
    if (x <= 0x1p-51) return 2.0 * kUnit * std::fabs(expected);
    if (x <= 7.0) return 0x1p-51 / x + 4e-15;
    return 1e-15 * std::fabs(expected);
}

const ValueCase kGammaln[] = {
    {0x1.0000000000001p-52, 36.04365338911715},  // 7 - x rounds to 7
    {0x1p-51, 35.35050620855721},
    {1e-10, 23.025850929882736},
    {1e-5, 11.512919692895826},
    {0.001, 6.907178885383853},
    {0.5, 0.5723649429247001},
    {0.9999999, 5.772157468444193e-08},
    {1.0000001, -5.772155829918507e-08},
    {1.5, -0.12078223763524522},
    {2.5, 0.2846828704729192},
    {5.999999, 4.787490036664468},   // shift by 1 to just below 7
    {6, 4.787491742782046},          // shift by 1 to exactly 7
    {6.0000001, 4.787491913393814},  // no shift
    {6.9999999, 6.579251024731668},
    {7, 6.579251212010101},  // series at 7 itself
    {7.0000001, 6.579251399288536},
    {10, 12.801827480081469},
    {100.5, 361.4355404677776},
    {1e5, 1051287.7089736569},
    {1e10, 220258509288.81058},
    {1e100, 2.2925850929940456e+102},
    {1e300, 6.897755278982137e+302},
};

TEST(Gammaln, MatchesReference)
{
    for (const ValueCase& c : kGammaln) {
        SCOPED_TRACE(c.x);
        ErrorCode status = kUnset;
        const double value = builtinGammaln(c.x, status);
        EXPECT_EQ(toInt(status), 0);
        EXPECT_NEAR(value, c.expected, gammalnTolerance(c.x, c.expected));
    }
}

TEST(Gammaln, OneAndTwoGiveExactZero)
{
    for (double x : {1.0, 2.0}) {
        SCOPED_TRACE(x);
        ErrorCode status = kUnset;
        const double value = builtinGammaln(x, status);
        EXPECT_EQ(toInt(status), 0);
        EXPECT_EQ(value, 0.0);
        EXPECT_FALSE(std::signbit(value));
    }
}

// ---------------------------------------------------------------------------------------------
// digamma

// Absolute error promised: a few units in the last place of max(1, |psi|) from the recurrence and
// the series; half a unit of the running sum per term of a harmonic sum (whole and half-whole |x|);
// and for x < 0 the rounding of pi*x inside cot(pi x) plus that of the cotangent itself.
double digammaTolerance(double x, double expected)
{
    const double ax = std::fabs(x);
    double tolerance = 4e-15 * std::max(1.0, std::fabs(expected));
    if (isWhole(ax) || isWhole(ax + 0.5)) tolerance += ax * kUnit * (std::fabs(expected) + 1.0);
    if (x < 0.0) {
        const double s = std::sin(kPi * x);
        tolerance +=
            kUnit * kPi * ax * kPi / (s * s) + 4e-15 * kPi * std::fabs(std::cos(kPi * x) / s);
    }
    return tolerance;
}

const ValueCase kDigamma[] = {
    {2, 0.42278433509846713},
    {3, 0.9227843350984671},
    {10, 2.251752589066721},
    {100, 4.600161852738087},
    {1e6, 13.815510057964191},
    {1.5, 0.03648997397857652},
    {2.5, 0.7031566406452432},
    {9.5, 2.1977378764029494},
    {10.5, 2.3030010342976865},
    {1000000.5, 13.815510557964316},
    {1e-300, -9.999999999999999e+299},
    {1e-10, -10000000000.577215},
    {0.1, -10.423754940411076},
    {1.4616321449683623, -9.241265521729427e-17},  // next to the positive zero
    {9.9, 2.2411803166063815},                     // recurrence of one step
    {9.999999, 2.25175248390038},
    {10.000001, 2.2517526942330512},  // series without recurrence
    {100.3, 4.603172366627386},
    {1000000000.25, 20.72326583669641},
    {2147483646.75, 21.4875625965434},
    {-0.5, 0.03648997397857652},
    {-1.5, 0.7031566406452432},
    {-2.5, 1.103156640645243},
    {-0.1, 9.245073050052948},
    {-0.9, -9.312643829299969},
    {-1.0000001, 10000000.4169454},
    {-3.3, 3.620353460592126},
    {-100.7, 2.334602156719901},
    {-2147483646.75, 18.345969943419266},
};

TEST(Digamma, MatchesReference)
{
    for (const ValueCase& c : kDigamma) {
        SCOPED_TRACE(c.x);
        ErrorCode status = kUnset;
        const double value = builtinDigamma(c.x, status);
        EXPECT_EQ(toInt(status), 0);
        EXPECT_NEAR(value, c.expected, digammaTolerance(c.x, c.expected));
    }
}

TEST(Digamma, HarmonicBranchesReproduceTheirBits)
{
    // These branches use only + and /, so their bits are fixed by the evaluation order and the
    // stored constants. psi(1) is -Euler after an empty sum; psi(1/2) is -Euler minus the stored
    // ln 4, which lies two units above the double nearest to ln 4. The other rows were produced by
    // a separate transcription of the sums in Python's IEEE doubles.
    const ValueCase cases[] = {
        {1, -0.5772156649015329},    {0.5, -1.963510026021424},      {2, 0x1.b0ee6072093cep-2},
        {7, 0x1.df6ecb4fb5826p+0},   {1000, 0x1.ba1078189c03ap+2},   {1.5, 0x1.2aed059bd6060p-5},
        {7.5, 0x1.f25eb2d014865p+0}, {1000.5, 0x1.ba18a9c5bd37ep+2},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.x);
        ErrorCode status = kUnset;
        EXPECT_EQ(builtinDigamma(c.x, status), c.expected);
        EXPECT_EQ(toInt(status), 0);
    }
}

TEST(OneArgumentFunctions, FailuresAndTheirOrder)
{
    expectFailures({
        {"gamma(0)", 1280, [](ErrorCode& s) { return builtinGamma(0.0, s); }},
        {"gamma(-0)", 1280, [](ErrorCode& s) { return builtinGamma(-0.0, s); }},
        {"gamma(-1)", 1280, [](ErrorCode& s) { return builtinGamma(-1.0, s); }},
        {"gamma(-2)", 1280, [](ErrorCode& s) { return builtinGamma(-2.0, s); }},
        {"gamma(-170)", 1280, [](ErrorCode& s) { return builtinGamma(-170.0, s); }},
        {"gamma(-2147483648)", 1280, [](ErrorCode& s) { return builtinGamma(-2147483648.0, s); }},
        {"gamma(-3e9)", 1280, [](ErrorCode& s) { return builtinGamma(-3e9, s); }},
        {"gamma(-1e300)", 1280, [](ErrorCode& s) { return builtinGamma(-1e300, s); }},
        {"gamma(-inf)", 1280, [](ErrorCode& s) { return builtinGamma(-kInf, s); }},
        {"gamma(171.0000001)", 1281, [](ErrorCode& s) { return builtinGamma(171.0000001, s); }},
        {"gamma(172)", 1281, [](ErrorCode& s) { return builtinGamma(172.0, s); }},
        {"gamma(inf)", 1281, [](ErrorCode& s) { return builtinGamma(kInf, s); }},
        {"gammaln(2^-52)", 1282, [](ErrorCode& s) { return builtinGammaln(0x1p-52, s); }},
        {"gammaln(1e-17)", 1282, [](ErrorCode& s) { return builtinGammaln(1e-17, s); }},
        {"gammaln(0)", 1282, [](ErrorCode& s) { return builtinGammaln(0.0, s); }},
        {"gammaln(-3)", 1282, [](ErrorCode& s) { return builtinGammaln(-3.0, s); }},
        {"gammaln(-inf)", 1282, [](ErrorCode& s) { return builtinGammaln(-kInf, s); }},
        {"digamma(0)", 1292, [](ErrorCode& s) { return builtinDigamma(0.0, s); }},
        {"digamma(-0)", 1292, [](ErrorCode& s) { return builtinDigamma(-0.0, s); }},
        {"digamma(-3)", 1292, [](ErrorCode& s) { return builtinDigamma(-3.0, s); }},
        {"digamma(-2147483647)", 1292,
         [](ErrorCode& s) { return builtinDigamma(-2147483647.0, s); }},
        {"digamma(2147483647.5)", 1290,
         [](ErrorCode& s) { return builtinDigamma(2147483647.5, s); }},
        {"digamma(3e9)", 1290, [](ErrorCode& s) { return builtinDigamma(3e9, s); }},
        {"digamma(inf)", 1290, [](ErrorCode& s) { return builtinDigamma(kInf, s); }},
        {"digamma(-2147483647.5)", 1291,
         [](ErrorCode& s) { return builtinDigamma(-2147483647.5, s); }},
        {"digamma(-3e9)", 1291, [](ErrorCode& s) { return builtinDigamma(-3e9, s); }},
        {"digamma(-inf)", 1291, [](ErrorCode& s) { return builtinDigamma(-kInf, s); }},
    });
}

// ---------------------------------------------------------------------------------------------
// Incomplete gamma

// The series and the fraction stop when a step changes the value by less than 2e-7 relative; the
// steps not taken add about as much again, so the evaluator's own value (P below a + 1, Q from
// a + 1 on) is within 4e-7 relative and its complement within the same absolute amount.
constexpr double kIterationTolerance = 4e-7;

struct IncompleteGammaCase {
    double a;
    double x;
    double p;
    double q;
    double lower;
    double upper;
};

const IncompleteGammaCase kIncompleteGamma[] = {
    {1, 0, 0.0, 1.0, 0.0, 1.0},
    {0.5, 0, 0.0, 1.0, 0.0, 1.772453850905516},
    {1, 2, 0.8646647167633873, 0.1353352832366127, 0.8646647167633873, 0.1353352832366127},
    {1, 0x1.fffffffffffffp+0, 0.8646647167633873, 0.13533528323661273, 0.8646647167633873,
     0.13533528323661273},  // just below a + 1: series
    {0.5, 0.3, 0.5614219739190002, 0.4385780260809999, 0.9950945396557079, 0.7773593112498081},
    {2.5, 1, 0.15085496391539036, 0.8491450360846097, 0.20053759629003473, 1.1288027918891024},
    {3, 10, 0.9972306042844884, 0.002769395715511576, 1.9944612085689768, 0.005538791431023152},
    {10, 5, 0.03182805730620481, 0.9681719426937951, 11549.765435275602, 351330.2345647244},
    {10, 11, 0.6594893575343389, 0.34051064246566104, 239315.4980620609, 123564.50193793909},
    {10, 0x1.5ffffffffffffp+3, 0.6594893575343388, 0.34051064246566126, 239315.49806206085,
     123564.50193793915},
    {1e-3, 0.5, 0.9994399333435292, 0.0005600666564707498, 998.8640285539426, 0.5597439306528308},
    {0x1p-51, 0.5, 0.9999999999999998, 2.4858941339907446e-16, 2251799813685246.8,
     0.5597735947761608},
    {20, 25, 0.8664251659143496, 0.1335748340856504, 1.0539637630438998e+17,
     1.6248724104442018e+16},
    {5, 100, 1.0, 1.6139305336977305e-37, 24.0, 3.8734332808745534e-36},
    {0.1, 30, 0.9999999999999996, 4.476766580012692e-16, 9.513507698668727, 4.258975332409363e-15},
    {170.5, 150, 0.053490241451871895, 0.9465097585481281, 2.975176662324395e+304,
     5.26457474832756e+305},
};

TEST(IncompleteGamma, MatchesReference)
{
    for (const IncompleteGammaCase& c : kIncompleteGamma) {
        SCOPED_TRACE(testing::Message() << "a=" << c.a << " x=" << c.x);
        // The complement adds the rounding of 1 - value; Gamma(a) adds its own relative error.
        const double iteration = kIterationTolerance * (c.x < c.a + 1.0 ? c.p : c.q);
        const double toleranceP = iteration + kUnit * c.p;
        const double toleranceQ = iteration + kUnit * c.q;
        const double gammaA = c.lower + c.upper;
        const double gammaError = gammaTolerance(c.a) + kUnit;
        const double toleranceLower = gammaA * toleranceP + gammaError * c.lower;
        const double toleranceUpper = gammaA * toleranceQ + gammaError * c.upper;
        ErrorCode status = kUnset;
        EXPECT_NEAR(builtinGammaP(c.a, c.x, status), c.p, toleranceP);
        EXPECT_EQ(toInt(status), 0);
        status = kUnset;
        EXPECT_NEAR(builtinGammaQ(c.a, c.x, status), c.q, toleranceQ);
        EXPECT_EQ(toInt(status), 0);
        status = kUnset;
        EXPECT_NEAR(builtinGammalow(c.a, c.x, status), c.lower, toleranceLower);
        EXPECT_EQ(toInt(status), 0);
        status = kUnset;
        EXPECT_NEAR(builtinGammaup(c.a, c.x, status), c.upper, toleranceUpper);
        EXPECT_EQ(toInt(status), 0);
    }
}

TEST(IncompleteGamma, SlowConvergenceNearTheSwitch)
{
    // For large a and x close to a + 1 the terms shrink slowly, and the neglected tail reaches
    // several times the last term: 2e-6 relative.
    constexpr double kSlowTolerance = 2e-6;
    const IncompleteGammaCase cases[] = {
        {500, 499, 0.4880969754084258, 0.5119030245915742, 0, 0},
        {1000, 1000.5, 0.510510710923179, 0.489489289076821, 0, 0},
        {1000, 900, 0.0005499022657117829, 0.9994500977342882, 0, 0},
        {100000, 100001, 0.5016820789097073, 0.49831792109029277, 0, 0},  // fraction
    };
    for (const IncompleteGammaCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "a=" << c.a << " x=" << c.x);
        const double tolerance = kSlowTolerance * (c.x < c.a + 1.0 ? c.p : c.q);
        ErrorCode status = kUnset;
        EXPECT_NEAR(builtinGammaP(c.a, c.x, status), c.p, tolerance);
        EXPECT_EQ(toInt(status), 0);
        status = kUnset;
        EXPECT_NEAR(builtinGammaQ(c.a, c.x, status), c.q, tolerance);
        EXPECT_EQ(toInt(status), 0);
    }
}

TEST(IncompleteGamma, ZeroXNeedsNoLogGamma)
{
    // At x = 0 the series is not entered, so even an a that lnGamma refuses gives P = 0, Q = 1.
    for (double a : {1e-17, 0x1p-52, 1.0, 1e300}) {
        SCOPED_TRACE(a);
        ErrorCode status = kUnset;
        EXPECT_EQ(builtinGammaP(a, 0.0, status), 0.0);
        EXPECT_EQ(toInt(status), 0);
        status = kUnset;
        EXPECT_EQ(builtinGammaQ(a, 0.0, status), 1.0);
        EXPECT_EQ(toInt(status), 0);
    }
}

TEST(IncompleteGamma, FailuresAndTheirOrder)
{
    expectFailures({
        {"gammaP(0, 1)", 1286, [](ErrorCode& s) { return builtinGammaP(0.0, 1.0, s); }},
        {"gammaP(-1, 1)", 1286, [](ErrorCode& s) { return builtinGammaP(-1.0, 1.0, s); }},
        {"gammaP(1, -1)", 1286, [](ErrorCode& s) { return builtinGammaP(1.0, -1.0, s); }},
        {"gammaP(-1, -1)", 1286, [](ErrorCode& s) { return builtinGammaP(-1.0, -1.0, s); }},
        {"gammaQ(-1, 1)", 1287, [](ErrorCode& s) { return builtinGammaQ(-1.0, 1.0, s); }},
        {"gammaQ(1, -0.5)", 1287, [](ErrorCode& s) { return builtinGammaQ(1.0, -0.5, s); }},
        {"gammaP(1e-17, 1)", 1282, [](ErrorCode& s) { return builtinGammaP(1e-17, 1.0, s); }},
        {"gammaQ(2^-52, 5)", 1282, [](ErrorCode& s) { return builtinGammaQ(0x1p-52, 5.0, s); }},
        {"gammaP(100000, 99999)", 1284,
         [](ErrorCode& s) { return builtinGammaP(100000.0, 99999.0, s); }},
        {"gammaQ(100000, 99999)", 1284,
         [](ErrorCode& s) { return builtinGammaQ(100000.0, 99999.0, s); }},
        {"gammaP(1e8, 1e8+1)", 1285, [](ErrorCode& s) { return builtinGammaP(1e8, 1e8 + 1, s); }},
        {"gammaQ(1e8, 1e8+1)", 1285, [](ErrorCode& s) { return builtinGammaQ(1e8, 1e8 + 1, s); }},
        // The unregularised forms take Gamma(a) first.
        {"gammalow(-1, 1)", 1280, [](ErrorCode& s) { return builtinGammalow(-1.0, 1.0, s); }},
        {"gammalow(0, 1)", 1280, [](ErrorCode& s) { return builtinGammalow(0.0, 1.0, s); }},
        {"gammalow(-2, -1)", 1280, [](ErrorCode& s) { return builtinGammalow(-2.0, -1.0, s); }},
        {"gammalow(172, 1)", 1281, [](ErrorCode& s) { return builtinGammalow(172.0, 1.0, s); }},
        {"gammalow(0.5, -1)", 1286, [](ErrorCode& s) { return builtinGammalow(0.5, -1.0, s); }},
        {"gammalow(-0.5, 1)", 1286, [](ErrorCode& s) { return builtinGammalow(-0.5, 1.0, s); }},
        {"gammalow(1e-17, 1)", 1282, [](ErrorCode& s) { return builtinGammalow(1e-17, 1.0, s); }},
        {"gammaup(-2, 1)", 1280, [](ErrorCode& s) { return builtinGammaup(-2.0, 1.0, s); }},
        {"gammaup(1e8, 1e8+1)", 1281, [](ErrorCode& s) { return builtinGammaup(1e8, 1e8 + 1, s); }},
        {"gammaup(-0.5, 1)", 1287, [](ErrorCode& s) { return builtinGammaup(-0.5, 1.0, s); }},
        {"gammaup(2, -1)", 1287, [](ErrorCode& s) { return builtinGammaup(2.0, -1.0, s); }},
        {"gammaup(1e-17, 1)", 1282, [](ErrorCode& s) { return builtinGammaup(1e-17, 1.0, s); }},
    });
}

// ---------------------------------------------------------------------------------------------
// Beta family

struct BetaCase {
    double a;
    double b;
    double expected;
};

const BetaCase kBeta[] = {
    {2, 3, 0.08333333333333333},
    {0.5, 0.5, 3.141592653589793},
    {1, 1, 1.0},
    {1e-3, 1e-3, 1999.996714935228},
    {10, 20, 4.992508740634678e-09},
    {100.5, 200.25, 1.8792571927173906e-84},
    {0.3, 7.5, 1.6577189121086255},
    {1e-5, 1e5, 99987.91060292121},
};

// The absolute errors of the three logarithms become relative errors of the exponential.
double betaTolerance(double a, double b)
{
    double tolerance = 2.0 * kUnit;
    for (double v : {a, b, a + b}) tolerance += gammalnTolerance(v, std::lgamma(v));
    return tolerance;
}

TEST(Beta, MatchesReference)
{
    for (const BetaCase& c : kBeta) {
        SCOPED_TRACE(testing::Message() << "a=" << c.a << " b=" << c.b);
        ErrorCode status = kUnset;
        const double value = builtinBeta(c.a, c.b, status);
        EXPECT_EQ(toInt(status), 0);
        EXPECT_NEAR(value, c.expected, betaTolerance(c.a, c.b) * c.expected);
    }
}

struct BetaregCase {
    double a;
    double b;
    double x;
    double regularised;  // I_x(a, b)
    double complement;   // 1 - I_x(a, b)
    double incomplete;   // B_x(a, b); 0 where it underflows
};

const BetaregCase kBetareg[] = {
    {2, 3, 0.4, 0.5248, 0.47519999999999996, 0.04373333333333334},
    {2, 3, 0x1.b6db6db6db6dbp-2, 0.5735110370678883, 0.42648896293211164, 0.04779258642232403},
    {2, 3, 0x1.b6db6db6db6dap-2, 0.5735110370678882, 0.42648896293211175, 0.04779258642232402},
    {0.5, 0.5, 0.1, 0.20483276469913345, 0.7951672353008665, 0.6435011087932844},
    {5, 1, 0.9, 0.5904900000000001, 0.40950999999999993, 0.11809800000000001},
    {10, 10, 0.5, 0.5, 0.5, 5.412544112234514e-07},
    {100, 200, 0.3, 0.10884306564490975, 0.8911569343550902, 3.926280070119287e-85},
    {0.01, 5, 0.001, 0.9527958800070773, 0.04720411999292277, 93.32173680765604},
    {1000, 1000, 0.49, 0.18555265943151145, 0.8144473405684886, 0.0},
    {3, 0.2, 0.99, 0.4762454291337723, 0.5237545708662277, 1.8039599588400466},
    {0.2, 3, 0.01, 0.5237545708662276, 0.4762454291337724, 1.9839188290387408},
};

TEST(Betareg, MatchesReference)
{
    // The fraction is taken below (a+1)/(a+b+2) for I itself and from there on for 1 - I; the
    // second and third rows sit at that switch for a = 2, b = 3 (x = 3/7 and the double below).
    for (const BetaregCase& c : kBetareg) {
        SCOPED_TRACE(testing::Message() << "a=" << c.a << " b=" << c.b << " x=" << c.x);
        const bool direct = c.x < (c.a + 1.0) / (c.a + c.b + 2.0);
        const double tolerance = kIterationTolerance * (direct ? c.regularised : c.complement);
        ErrorCode status = kUnset;
        EXPECT_NEAR(builtinBetareg(c.a, c.b, c.x, status), c.regularised, tolerance);
        EXPECT_EQ(toInt(status), 0);
        if (c.incomplete == 0.0) continue;
        const double beta = c.incomplete / c.regularised;
        status = kUnset;
        EXPECT_NEAR(builtinBetai(c.a, c.b, c.x, status), c.incomplete,
                    beta * (tolerance + betaTolerance(c.a, c.b) * c.regularised));
        EXPECT_EQ(toInt(status), 0);
    }
}

TEST(Betareg, EndsAreExactAndNeedNoLogGamma)
{
    // An a or b that lnGamma refuses shows that the ends take no logarithm.
    struct EndCase {
        double a;
        double b;
        double x;
        double expected;
    };
    const EndCase cases[] = {
        {2, 3, 0, 0.0}, {2, 3, 1, 1.0}, {1e-17, 2, 0, 0.0}, {2, 1e-17, 1, 1.0}, {2, 3, -0.0, 0.0},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "a=" << c.a << " b=" << c.b << " x=" << c.x);
        ErrorCode status = kUnset;
        EXPECT_EQ(builtinBetareg(c.a, c.b, c.x, status), c.expected);
        EXPECT_EQ(toInt(status), 0);
    }
    ErrorCode status = kUnset;
    EXPECT_NEAR(builtinBetai(2, 3, 1, status), 1.0 / 12.0, betaTolerance(2, 3) / 12.0);
    EXPECT_EQ(toInt(status), 0);
}

TEST(BetaFamily, FailuresAndTheirOrder)
{
    expectFailures({
        {"beta(0, 1)", 1282, [](ErrorCode& s) { return builtinBeta(0.0, 1.0, s); }},
        {"beta(1, 0)", 1282, [](ErrorCode& s) { return builtinBeta(1.0, 0.0, s); }},
        {"beta(-1, 3)", 1282, [](ErrorCode& s) { return builtinBeta(-1.0, 3.0, s); }},
        {"beta(2^-52, 1)", 1282, [](ErrorCode& s) { return builtinBeta(0x1p-52, 1.0, s); }},
        {"betareg(2, 3, 1.5)", 1289, [](ErrorCode& s) { return builtinBetareg(2, 3, 1.5, s); }},
        {"betareg(2, 3, -0.1)", 1289, [](ErrorCode& s) { return builtinBetareg(2, 3, -0.1, s); }},
        {"betareg(0, 1, 1.5)", 1289, [](ErrorCode& s) { return builtinBetareg(0, 1, 1.5, s); }},
        {"betareg(0, 1, 0.5)", 1282, [](ErrorCode& s) { return builtinBetareg(0, 1, 0.5, s); }},
        {"betareg(-1, 1, 0.5)", 1282, [](ErrorCode& s) { return builtinBetareg(-1, 1, 0.5, s); }},
        {"betareg(1e8, 1e8, 0.5)", 1288,
         [](ErrorCode& s) { return builtinBetareg(1e8, 1e8, 0.5, s); }},
        // beta(a, b) comes first, so its code wins over the range of x.
        {"betai(0, 1, 2)", 1282, [](ErrorCode& s) { return builtinBetai(0, 1, 2, s); }},
        {"betai(2, 3, 1.5)", 1289, [](ErrorCode& s) { return builtinBetai(2, 3, 1.5, s); }},
        {"betai(1e8, 1e8, 0.5)", 1288, [](ErrorCode& s) { return builtinBetai(1e8, 1e8, 0.5, s); }},
    });
}

// ---------------------------------------------------------------------------------------------
// Every function on arguments outside its ordinary range

TEST(GammaBeta, NaNArgumentGivesNaN)
{
    const struct {
        const char* call;
        double (*run)(ErrorCode& status);
    } cases[] = {
        {"gamma", [](ErrorCode& s) { return builtinGamma(kNaN, s); }},
        {"gammaln", [](ErrorCode& s) { return builtinGammaln(kNaN, s); }},
        {"digamma", [](ErrorCode& s) { return builtinDigamma(kNaN, s); }},
        {"gammaP a", [](ErrorCode& s) { return builtinGammaP(kNaN, 1.0, s); }},
        {"gammaP x", [](ErrorCode& s) { return builtinGammaP(-1.0, kNaN, s); }},
        {"gammaQ a", [](ErrorCode& s) { return builtinGammaQ(kNaN, 1.0, s); }},
        {"gammaQ x", [](ErrorCode& s) { return builtinGammaQ(1.0, kNaN, s); }},
        {"gammalow a", [](ErrorCode& s) { return builtinGammalow(kNaN, 1.0, s); }},
        {"gammalow x", [](ErrorCode& s) { return builtinGammalow(-1.0, kNaN, s); }},
        {"gammaup a", [](ErrorCode& s) { return builtinGammaup(kNaN, 1.0, s); }},
        {"gammaup x", [](ErrorCode& s) { return builtinGammaup(1.0, kNaN, s); }},
        {"beta a", [](ErrorCode& s) { return builtinBeta(kNaN, 1.0, s); }},
        {"beta b", [](ErrorCode& s) { return builtinBeta(0.0, kNaN, s); }},
        {"betareg a", [](ErrorCode& s) { return builtinBetareg(kNaN, 1.0, 0.5, s); }},
        {"betareg b", [](ErrorCode& s) { return builtinBetareg(1.0, kNaN, 2.0, s); }},
        {"betareg x", [](ErrorCode& s) { return builtinBetareg(1.0, 1.0, kNaN, s); }},
        {"betai a", [](ErrorCode& s) { return builtinBetai(kNaN, 1.0, 0.5, s); }},
        {"betai b", [](ErrorCode& s) { return builtinBetai(0.0, kNaN, 0.5, s); }},
        {"betai x", [](ErrorCode& s) { return builtinBetai(1.0, 1.0, kNaN, s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ErrorCode status = kUnset;
        EXPECT_TRUE(std::isnan(c.run(status)));
        EXPECT_EQ(toInt(status), 0);
    }
}

// Arguments at the edges of the double range; none lies in the accepted whole range of digamma,
// whose harmonic sum takes one step per unit.
const double kExtremes[] = {
    0.0,    -0.0,  5e-324, -5e-324, 1e-310, -1e-310, 0x1p-52, -0x1p-52, 1e-17,
    -1e-17, 0.5,   -0.5,   1.0,     -1.0,   3.5,     -3.5,    171.5,    -171.5,
    1e10,   -1e10, 1e300,  -1e300,  kMax,   -kMax,   kInf,    -kInf,
};

void expectCodeIn(const std::set<int>& codes, double value, ErrorCode status)
{
    EXPECT_TRUE(codes.count(toInt(status)) == 1) << "status " << toInt(status);
    if (status != ErrorCode::kOk) {
        EXPECT_EQ(value, 0.0);
    }
}

TEST(GammaBeta, ExtremeArgumentsGiveOnlyDocumentedCodes)
{
    const std::set<int> gammaCodes = {0, 1280, 1281};
    const std::set<int> gammalnCodes = {0, 1282};
    const std::set<int> digammaCodes = {0, 1290, 1291, 1292};
    const std::set<int> pCodes = {0, 1286, 1282, 1284, 1285};
    const std::set<int> qCodes = {0, 1287, 1282, 1284, 1285};
    const std::set<int> lowCodes = {0, 1280, 1281, 1286, 1282, 1284, 1285};
    const std::set<int> upCodes = {0, 1280, 1281, 1287, 1282, 1284, 1285};
    const std::set<int> betaCodes = {0, 1282};
    const std::set<int> betaregCodes = {0, 1289, 1282, 1288};
    for (double x : kExtremes) {
        SCOPED_TRACE(testing::Message() << "x=" << x);
        ErrorCode status = kUnset;
        double v = builtinGamma(x, status);
        expectCodeIn(gammaCodes, v, status);
        v = builtinGammaln(x, status);
        expectCodeIn(gammalnCodes, v, status);
        v = builtinDigamma(x, status);
        expectCodeIn(digammaCodes, v, status);
        for (double y : kExtremes) {
            SCOPED_TRACE(testing::Message() << "y=" << y);
            v = builtinGammaP(x, y, status);
            expectCodeIn(pCodes, v, status);
            v = builtinGammaQ(x, y, status);
            expectCodeIn(qCodes, v, status);
            v = builtinGammalow(x, y, status);
            expectCodeIn(lowCodes, v, status);
            v = builtinGammaup(x, y, status);
            expectCodeIn(upCodes, v, status);
            v = builtinBeta(x, y, status);
            expectCodeIn(betaCodes, v, status);
            for (double z : kExtremes) {
                v = builtinBetareg(x, y, z, status);
                expectCodeIn(betaregCodes, v, status);
                v = builtinBetai(x, y, z, status);
                expectCodeIn(betaregCodes, v, status);
            }
        }
    }
}

}  // namespace
}  // namespace zuzizi
