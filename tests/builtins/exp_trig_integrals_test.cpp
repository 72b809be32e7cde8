// Exponential, sine and cosine integrals: domains, every method and its switch points, failures.
#include "builtins/exp_trig_integrals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <set>
#include <span>
#include <string>

#include "support/numeric_checks.h"

namespace zuzizi {
namespace {

// Reference values: mpmath 1.3 at 40 significant digits (ei, si, ci, shi, chi; E_n as expint at 80
// digits, checked against the quadrature exp(-x)/x * integral of exp(-u) (1 + u/x)^-n du, which is
// used alone for large n or x), printed as the shortest decimal that reads back as the same double.

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();
constexpr double kTiny = 0x1p-52;
constexpr double kEiSwitch = 16.62892127472431;  // -ln(6e-8)

struct ValueCase {
    double x;
    double expected;
};

// Arguments the sweeps feed in: zeros, subnormals, switch points, huge values, infinities and
// not-a-number, with both signs.
const double kExtremes[] = {0.0,   -0.0,      kDenormMin, -kDenormMin, 1e-310,  -1e-310, kTiny,
                            1e-30, 1e-15,     1.0,        -1.0,        1.5,     2.0,     -2.0,
                            3.0,   kEiSwitch, 700.0,      1000.0,      -1000.0, 1e154,   1e300,
                            kMax,  -kMax,     kInf,       -kInf,       kNaN,    -kNaN};

// Ei
// ------------------------------------------------------------------------------------------------

TEST(Ei, RefusesArgumentsUpToZero)
{
    for (double x : {0.0, -0.0, -kDenormMin, -1.0, -kInf}) {
        SCOPED_TRACE(traceOf(x));
        ErrorCode status = unwrittenStatus();
        EXPECT_EQ(builtinEi(x, status), 0.0);
        EXPECT_EQ(toInt(status), 1616);
    }
}

// Below 1e-30 the result is ln x + gamma, exact up to a few roundings.
const ValueCase kEiSmall[] = {
    {5e-324, -743.8628562564797},
    {1e-31, -70.80292221791389},
    {9.999999999999999e-31, -68.50033712491984},  // last argument below the series
};

// The power series stops when a term falls below 6e-8 of the sum: relative accuracy 6e-8.
const ValueCase kEiSeries[] = {
    {1e-30, -68.50033712491984},  // first argument of the series
    {1e-10, -22.448635264938925},    {0.01, -4.017929465426669},
    {0.1, -1.6228128139692766},      {1.0, 1.8951178163559368},
    {2.0, 4.95423435600189},         {5.0, 40.18527535580318},
    {10.0, 2492.2289762418777},      {16.6, 1042978.487220514},
    {kEiSwitch, 1071575.0069627753},  // last argument of the series
};

// The asymptotic series is cut at a term below 6e-8 or at its smallest term; the tail it leaves
// out reaches about 2.7e-7 of the value just above the switch, hence 3e-7.
const ValueCase kEiAsymptotic[] = {
    {16.628921274724313, 1071575.0069627787},  // first argument of the asymptotic series
    {16.7, 1145248.756463938},
    {17.0, 1516637.8940425168},
    {20.0, 25615652.664056588},
    {30.0, 368973209407.2742},
    {50.0, 1.058563689713169e+20},
    {100.0, 2.71555274485388e+41},
    {300.0, 6.496482508088665e+127},
    {700.0, 1.4509787360525608e+301},
};

struct ValueTable {
    const char* name;
    std::span<const ValueCase> cases;
    double tolerance;  // relative
};

TEST(Ei, EachBranchMeetsItsAccuracy)
{
    const ValueTable tables[] = {
        {"ln x + gamma", kEiSmall, 1e-15},
        {"power series", kEiSeries, 6e-8},
        {"asymptotic series", kEiAsymptotic, 3e-7},
    };
    for (const ValueTable& table : tables) {
        for (const ValueCase& c : table.cases) {
            SCOPED_TRACE(std::string(table.name) + ", " + traceOf(c.x));
            ErrorCode status = unwrittenStatus();
            double value = builtinEi(c.x, status);
            EXPECT_EQ(toInt(status), 0);
            expectRelative(value, c.expected, table.tolerance);
        }
    }
}

// exp(x)/x (1 + sum of k!/x^k) up to the term the method stops at, summed by mpmath at 40 digits.
// Just above the switch no term falls below 6e-8: the sum ends at the first term that does not
// shrink and takes the one before it back out, keeping k = 1..15 at 16.63 and at 17 (where the
// 17th term equals the 16th). From x = 20 on it ends before its first term below 6e-8 (13 terms
// at 20, 6 at 40). What is left is the rounding of some twenty double operations.
const ValueCase kEiTruncatedAsymptotic[] = {
    {16.628921274724313, 1071574.8256174084},
    {17.0, 1516637.4856828107},
    {20.0, 25615648.003935114},
    {40.0, 6039718035389008.0},
};

TEST(Ei, AsymptoticSeriesEndsWhereItsTermsStopShrinking)
{
    for (const ValueCase& c : kEiTruncatedAsymptotic) {
        SCOPED_TRACE(traceOf(c.x));
        ErrorCode status = unwrittenStatus();
        double value = builtinEi(c.x, status);
        EXPECT_EQ(toInt(status), 0);
        expectRelative(value, c.expected, 1e-14);
    }
}

TEST(Ei, OverflowIsLeftToTheFinitenessCheck)
{
    ErrorCode status = unwrittenStatus();
    EXPECT_EQ(builtinEi(710.0, status), kInf);
    EXPECT_EQ(toInt(status), 0);
    status = unwrittenStatus();
    EXPECT_TRUE(std::isnan(builtinEi(kNaN, status)));
    EXPECT_EQ(toInt(status), 0);
}

// En
// -------------------------------------------------------------------------------------------------

struct EnCase {
    double x;
    std::int32_t n;
    double expected;
};

using zuzizi::traceOf;

std::string traceOf(double x, std::int32_t n)
{
    return traceOf(x) + ", n = " + std::to_string(n);
}

TEST(En, RefusesItsDomainAndReturnsMinusOne)
{
    const EnCase cases[] = {
        {0.0, 0, 0},   {-0.0, 0, 0},  {0.0, 1, 0},         {-0.0, 1, 0},
        {-1.0, 2, 0},  {1.0, -1, 0},  {1.0, INT32_MIN, 0}, {-kDenormMin, 2, 0},
        {-kInf, 3, 0}, {kNaN, -1, 0},  // the order is checked before the argument
    };
    for (const EnCase& c : cases) {
        SCOPED_TRACE(traceOf(c.x, c.n));
        ErrorCode status = unwrittenStatus();
        EXPECT_EQ(builtinEn(c.x, c.n, status), -1.0);
        EXPECT_EQ(toInt(status), 1618);
    }
}

// exp(-x)/x for n = 0 and 1/(n - 1) at x = 0: a rounding or two at most.
const EnCase kEnClosedForms[] = {
    {2.0, 0, 0.06766764161830635},
    {1e-300, 0, 9.999999999999999e+299},
    {0.0, 2, 1.0},
    {-0.0, 3, 0.5},
    {0.0, 5, 0.25},
    {0.0, INT32_MAX, 4.656612877414201e-10},
};

// x <= 1: the alternating power series stops when a term is below 6e-8 of the sum.
const EnCase kEnSeries[] = {
    {1.0, 1, 0.21938393439552029},  // last argument of the series
    {0.5, 1, 0.5597735947761608},
    {1e-10, 1, 22.448635265138925},
    {5e-324, 1, 743.8628562564797},
    {0.5, 2, 0.326643862324553},  // digamma term at the first step
    {0.5, 3, 0.22160436427517846},
    {1.0, 10, 0.0363939940314164},
    {0.3, 1001, 0.0007405958196015912},  // digamma term at the last step
    {0.3, 1002, 0.0007398561857500873},  // no digamma term
    {0.7, INT32_MAX, 2.3124055196159623e-10},
    {1e-300, 2, 1.0},
};

// x > 1: Lentz's method stops when a factor is within 6e-8 of 1; just above x = 1 the factors
// left out add up to almost twice that, hence 1.2e-7.
const EnCase kEnFraction[] = {
    {1.0000000000000002, 1, 0.2193839343955202},  // first argument of the fraction
    {1.0000000000000002, 2, 0.148495506775922},
    {1.025, 2, 0.1431239841697056},
    {2.0, 1, 0.04890051070806112},
    {5.0, 3, 0.0008778008927706383},
    {50.0, 10, 3.223296586749111e-24},
    {181.0, 100, 8.801167811815743e-82},
    {700.0, 1, 1.406518766234033e-307},
    {2.0, INT32_MAX, 6.302040221011858e-11},
    {1e300, 5, 0.0},  // exp(-x) underflows
};

TEST(En, EachBranchMeetsItsAccuracy)
{
    struct Table {
        const char* name;
        std::span<const EnCase> cases;
        double tolerance;  // relative
    };
    const Table tables[] = {
        {"closed form", kEnClosedForms, 4e-16},
        {"power series", kEnSeries, 6e-8},
        {"continued fraction", kEnFraction, 1.2e-7},
    };
    for (const Table& table : tables) {
        for (const EnCase& c : table.cases) {
            SCOPED_TRACE(std::string(table.name) + ", " + traceOf(c.x, c.n));
            ErrorCode status = unwrittenStatus();
            double value = builtinEn(c.x, c.n, status);
            EXPECT_EQ(toInt(status), 0);
            expectRelative(value, c.expected, table.tolerance);
        }
    }
}

TEST(En, NonFiniteArgumentsNeverConverge)
{
    const EnCase cases[] = {{kInf, 1, 0}, {kInf, 7, 0}, {kNaN, 1, 0}, {kNaN, 5, 0}};
    for (const EnCase& c : cases) {
        SCOPED_TRACE(traceOf(c.x, c.n));
        ErrorCode status = unwrittenStatus();
        EXPECT_EQ(builtinEn(c.x, c.n, status), -1.0);
        EXPECT_EQ(toInt(status), 1619);
    }
}

TEST(En, EveryOrderAndArgumentEndsWithAKnownStatus)
{
    const std::int32_t orders[] = {INT32_MIN, INT32_MIN + 1, -1,       0,    1,    2,
                                   3,         999,           1000,     1001, 1002, 65536,
                                   1 << 30,   INT32_MAX - 1, INT32_MAX};
    for (std::int32_t n : orders) {
        for (double x : kExtremes) {
            SCOPED_TRACE(traceOf(x, n));
            ErrorCode status = unwrittenStatus();
            double value = builtinEn(x, n, status);
            bool refused = n < 0 || x < 0.0 || (x == 0.0 && n <= 1);
            if (refused) {
                EXPECT_EQ(toInt(status), 1618);
            } else if (std::isfinite(x)) {
                EXPECT_EQ(toInt(status), 0);  // no finite argument in the domain fails
            } else {
                EXPECT_TRUE(toInt(status) == 0 || toInt(status) == 1619) << toInt(status);
            }
            if (toInt(status) != 0) {
                EXPECT_EQ(value, -1.0);
            }
        }
    }
}

// Si, Ci, Shi, Chi
// ------------------------------------------------------------------------------------

struct PairCase {
    double x;
    double sine;    // Si(x) or Shi(x)
    double cosine;  // Ci(x) or Chi(x)
};

TEST(SinCosIntegrals, ZeroGivesTheFixedPair)
{
    for (bool hyperbolic : {false, true}) {
        for (double x : {0.0, -0.0}) {
            SCOPED_TRACE(traceOf(x) + (hyperbolic ? " hyperbolic" : " circular"));
            ErrorCode status = unwrittenStatus();
            double sine = 1.0;
            double cosine = 1.0;
            EXPECT_TRUE(sinCosIntegrals(x, hyperbolic, sine, cosine, status));
            EXPECT_EQ(sine, 0.0);
            EXPECT_EQ(cosine, -9.999999999999999e29);
        }
    }
    ErrorCode status = unwrittenStatus();
    EXPECT_EQ(builtinSi(0.0, status), 0.0);
    EXPECT_EQ(toInt(status), 0);
    status = unwrittenStatus();
    EXPECT_EQ(builtinShi(-0.0, status), 0.0);
    EXPECT_EQ(toInt(status), 0);
}

TEST(SinCosIntegrals, SineTypeIsOddAndCosineTypeTakesTheMagnitude)
{
    for (bool hyperbolic : {false, true}) {
        for (double x : {5e-16, 0.7, 2.0, 3.0, 40.0}) {
            SCOPED_TRACE(traceOf(x) + (hyperbolic ? " hyperbolic" : " circular"));
            ErrorCode status = unwrittenStatus();
            double sine = 0.0, cosine = 0.0, negSine = 0.0, negCosine = 0.0;
            ASSERT_TRUE(sinCosIntegrals(x, hyperbolic, sine, cosine, status));
            ASSERT_TRUE(sinCosIntegrals(-x, hyperbolic, negSine, negCosine, status));
            EXPECT_EQ(negSine, -sine);
            EXPECT_EQ(negCosine, cosine);
        }
    }
}

TEST(SinCosIntegrals, FailureLeavesTheOutputs)
{
    ErrorCode status = unwrittenStatus();
    double sine = 7.0;
    double cosine = 8.0;
    EXPECT_FALSE(sinCosIntegrals(kInf, false, sine, cosine, status));
    EXPECT_EQ(toInt(status), 1620);
    EXPECT_FALSE(sinCosIntegrals(kNaN, true, sine, cosine, status));
    EXPECT_EQ(toInt(status), 1622);
    EXPECT_EQ(sine, 7.0);
    EXPECT_EQ(cosine, 8.0);
}

// Below 1e-15 the pair is (t, ln t + gamma), exact up to a few roundings.
const PairCase kSiCiSmall[] = {
    {2.2204460492503136e-16, 2.2204460492503136e-16, -35.46643772421562},  // first Ci argument
    {5e-16, 5e-16, -34.6547079105691},
    {9.999999999999999e-16, 9.999999999999999e-16, -33.961560730009154},  // last before series
};

// The power series stops when a term falls below 6e-8 of its sum: relative accuracy 6e-8.
const PairCase kSiCiSeries[] = {
    {1e-15, 1e-15, -33.961560730009154},  // first argument of the series
    {1e-08, 1e-08, -17.843465079050834},
    {0.1, 0.09994446110827696, -1.7278683866572966},
    {0.5, 0.4931074180430667, -0.1777840788066129},
    {1.0, 0.946083070367183, 0.33740392290096816},
    {1.5, 1.3246835311721197, 0.4703563171953999},
    {2.0, 1.6054129768026948, 0.422980828774865},  // last argument of the series
};

// Above 2 the fraction gives E_1(i t) to relative 6e-8, and |E_1(i t)| < 1/t bounds the absolute
// error of both Si and Ci by 6e-8 / t.
const PairCase kSiCiFraction[] = {
    {2.0000000000000004, 1.605412976802695, 0.4229808287748649},  // first argument
    {2.5, 1.7785201734438267, 0.2858711963653835},
    {3.0, 1.8486525279994683, 0.11962978600800032},
    {5.0, 1.549931244944674, -0.19002974965664388},
    {10.0, 1.6583475942188741, -0.04545643300445537},
    {100.0, 1.5622254668890563, -0.005148825142610492},
    {10000.0, 1.570891545385962, -3.0551916724485215e-05},
    {1000000.0, 1.570795390043119, -3.499944389227205e-07},
};

TEST(SiCi, EachBranchMeetsItsAccuracy)
{
    for (const PairCase& c : kSiCiSmall) {
        SCOPED_TRACE("small " + traceOf(c.x));
        ErrorCode status = unwrittenStatus();
        EXPECT_EQ(builtinSi(c.x, status), c.sine);
        EXPECT_EQ(toInt(status), 0);
        status = unwrittenStatus();
        expectRelative(builtinCi(c.x, status), c.cosine, 1e-15);
        EXPECT_EQ(toInt(status), 0);
    }
    for (const PairCase& c : kSiCiSeries) {
        SCOPED_TRACE("series " + traceOf(c.x));
        ErrorCode status = unwrittenStatus();
        expectRelative(builtinSi(c.x, status), c.sine, 6e-8);
        EXPECT_EQ(toInt(status), 0);
        status = unwrittenStatus();
        expectRelative(builtinCi(c.x, status), c.cosine, 6e-8);
        EXPECT_EQ(toInt(status), 0);
    }
    for (const PairCase& c : kSiCiFraction) {
        SCOPED_TRACE("fraction " + traceOf(c.x));
        ErrorCode status = unwrittenStatus();
        EXPECT_NEAR(builtinSi(c.x, status), c.sine, 6e-8 / c.x);
        EXPECT_EQ(toInt(status), 0);
        status = unwrittenStatus();
        EXPECT_NEAR(builtinCi(c.x, status), c.cosine, 6e-8 / c.x);
        EXPECT_EQ(toInt(status), 0);
    }
}

TEST(SiCi, HugeArgumentsReachTheLimits)
{
    ErrorCode status = unwrittenStatus();
    EXPECT_DOUBLE_EQ(builtinSi(1e300, status), 1.5707963267948966);
    EXPECT_EQ(toInt(status), 0);
    status = unwrittenStatus();
    EXPECT_DOUBLE_EQ(builtinSi(-kMax, status), -1.5707963267948966);
    EXPECT_EQ(toInt(status), 0);
    status = unwrittenStatus();
    EXPECT_NEAR(builtinCi(1e300, status), -8.178819121159085e-301, 6e-8 / 1e300);
    EXPECT_EQ(toInt(status), 0);
}

// The series with every sign positive: relative 6e-8 while its terms shrink fast; for large
// arguments they shrink only by about (t/k)^2 per step, and the tail after the stopping term
// reaches about 1.5e-7, hence 2e-7.
const PairCase kShiChiSmall[] = {
    {2.2204460492503136e-16, 2.2204460492503136e-16, -35.46643772421562},
    {5e-16, 5e-16, -34.6547079105691},
};
const PairCase kShiChiSeries[] = {
    {1e-15, 1e-15, -33.961560730009154},
    {0.1, 0.100055572225057, -1.7228683861943337},
    {1.0, 1.0572508753757286, 0.8378669409802082},
    {2.0, 2.5015674333549756, 2.4526669226469147},
    {3.0, 4.973440475859807, 4.96039209476561},  // no continued fraction above 2
    {10.0, 1246.1144901994232, 1246.1144860424545},
    {50.0, 5.292818448565845e+19, 5.292818448565845e+19},
};
const PairCase kShiChiLarge[] = {
    {100.0, 1.35777637242694e+41, 1.35777637242694e+41},
    {300.0, 3.2482412540443327e+127, 3.2482412540443327e+127},
    {700.0, 7.254893680262804e+300, 7.254893680262804e+300},
    {713.0, 3.151058505959748e+306, 3.151058505959748e+306},  // the terms still fit a double
};

TEST(ShiChi, EachBranchMeetsItsAccuracy)
{
    struct Table {
        const char* name;
        std::span<const PairCase> cases;
        double tolerance;  // relative
    };
    const Table tables[] = {
        {"small", kShiChiSmall, 1e-15},
        {"series", kShiChiSeries, 6e-8},
        {"slow series", kShiChiLarge, 2e-7},
    };
    for (const Table& table : tables) {
        for (const PairCase& c : table.cases) {
            SCOPED_TRACE(std::string(table.name) + ", " + traceOf(c.x));
            ErrorCode status = unwrittenStatus();
            expectRelative(builtinShi(c.x, status), c.sine, table.tolerance);
            EXPECT_EQ(toInt(status), 0);
            status = unwrittenStatus();
            expectRelative(builtinShi(-c.x, status), -c.sine, table.tolerance);
            EXPECT_EQ(toInt(status), 0);
            status = unwrittenStatus();
            expectRelative(builtinChi(c.x, status), c.cosine, table.tolerance);
            EXPECT_EQ(toInt(status), 0);
        }
    }
}

struct FailureCase {
    const char* name;
    double (*function)(double, ErrorCode&);
    double x;
    int status;
};

TEST(SinCosIntegrals, FailuresReturnZeroWithTheirCode)
{
    const FailureCase cases[] = {
        {"Ci", builtinCi, kTiny, 1621},  // 2^-52 itself counts as zero
        {"Ci", builtinCi, 1e-20, 1621},
        {"Ci", builtinCi, 0.0, 1621},
        {"Ci", builtinCi, -0.0, 1621},
        {"Ci", builtinCi, -1.0, 1621},
        {"Ci", builtinCi, -kInf, 1621},
        {"Chi", builtinChi, kTiny, 1623},
        {"Chi", builtinChi, 0.0, 1623},
        {"Chi", builtinChi, -1.0, 1623},
        {"Chi", builtinChi, -kInf, 1623},
        {"Si", builtinSi, kInf, 1620},  // the fraction only meets not-a-number
        {"Si", builtinSi, -kInf, 1620},
        {"Ci", builtinCi, kInf, 1620},
        {"Si", builtinSi, kNaN, 1622},
        {"Ci", builtinCi, kNaN, 1622},
        {"Shi", builtinShi, 714.0, 1622},  // the series terms overflow
        {"Shi", builtinShi, 1000.0, 1622},
        {"Shi", builtinShi, -1000.0, 1622},
        {"Shi", builtinShi, kInf, 1622},
        {"Shi", builtinShi, kNaN, 1622},
        {"Chi", builtinChi, 714.0, 1622},
        {"Chi", builtinChi, 1000.0, 1622},
        {"Chi", builtinChi, kInf, 1622},
        {"Chi", builtinChi, kNaN, 1622},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + traceOf(c.x));
        ErrorCode status = unwrittenStatus();
        EXPECT_EQ(c.function(c.x, status), 0.0);
        EXPECT_EQ(toInt(status), c.status);
    }
}

TEST(SinCosIntegrals, EveryArgumentEndsWithAKnownStatus)
{
    struct Function {
        const char* name;
        double (*function)(double, ErrorCode&);
        std::set<int> statuses;
    };
    const Function functions[] = {
        {"Ei", builtinEi, {0, 1616}},
        {"Si", builtinSi, {0, 1620, 1622}},
        {"Ci", builtinCi, {0, 1620, 1621, 1622}},
        {"Shi", builtinShi, {0, 1622}},
        {"Chi", builtinChi, {0, 1622, 1623}},
    };
    for (const Function& f : functions) {
        for (double x : kExtremes) {
            SCOPED_TRACE(std::string(f.name) + " " + traceOf(x));
            ErrorCode status = unwrittenStatus();
            double value = f.function(x, status);
            EXPECT_EQ(f.statuses.count(toInt(status)), 1u) << toInt(status);
            if (toInt(status) != 0) {
                EXPECT_EQ(value, 0.0);
            }
        }
    }
}

}  // namespace
}  // namespace zuzizi
