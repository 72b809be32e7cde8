// Fresnel integrals: each method and its switch point, the scaled variants, failures.
#include "builtins/fresnel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <span>
#include <string>

#include "support/numeric_checks.h"

namespace zuzizi {
namespace {

// Reference values: mpmath 1.3 at 40 significant digits (fresnels, fresnelc; the scaled variants
// also by quadrature of sin(t^2), cos(t^2) and sin(t)/sqrt(t), cos(t)/sqrt(t), both agreeing to
// 30 digits), printed as the shortest decimal that reads back as the same double.

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();

struct PairCase {
    double x;
    double sine;    // S
    double cosine;  // C
};

void expectPair(double (*sine)(double, ErrorCode&), double (*cosine)(double, ErrorCode&),
                std::span<const PairCase> cases, double tolerance)
{
    for (const PairCase& c : cases) {
        SCOPED_TRACE(traceOf(c.x));
        ErrorCode status = unwrittenStatus();
        expectRelative(sine(c.x, status), c.sine, tolerance);
        EXPECT_EQ(toInt(status), 0);
        status = unwrittenStatus();
        expectRelative(cosine(c.x, status), c.cosine, tolerance);
        EXPECT_EQ(toInt(status), 0);
    }
}

TEST(Fresnel, SmallArgumentsGiveZeroAndTheArgument)
{
    for (double x : {0.0, kDenormMin, 1e-16, 9.999999999999999e-16, -1e-16}) {
        SCOPED_TRACE(traceOf(x));
        ErrorCode status = unwrittenStatus();
        EXPECT_EQ(builtinSFres(x, status), 0.0);
        EXPECT_EQ(toInt(status), 0);
        status = unwrittenStatus();
        EXPECT_EQ(builtinCFres(x, status), x);
        EXPECT_EQ(toInt(status), 0);
    }
}

// The power series stops when a term falls below 6e-8 of its sum: relative accuracy 6e-8.
const PairCase kSeries[] = {
    {1e-15, 5.23598775598299e-46, 1e-15},  // first argument of the series
    {0.1, 0.0005235895476122107, 0.09999753262708508},
    {0.5, 0.06473243285999927, 0.4923442258714464},
    {1.0, 0.43825914739035476, 0.7798934003768229},
    {-1.0, -0.43825914739035476, -0.7798934003768229},
    {1.2, 0.6234009185462497, 0.7154377229230734},
    {1.5, 0.6975049600820931, 0.4452611760398215},  // last argument of the series
};

// Above 1.5 the fraction gives the correction to (1 + i)/2 to relative 6e-8; the correction is
// smaller than the integrals, so they too are within 6e-8.
const PairCase kFraction[] = {
    {1.5000000000000002, 0.697504960082093, 0.44526117603982135},  // first argument
    {1.6, 0.6388876835093809, 0.36546168344048763},
    {2.0, 0.34341567836369824, 0.48825340607534073},
    {3.0, 0.496312998967375, 0.6057207892976856},
    {5.0, 0.49919138191711687, 0.5636311887040122},
    {10.0, 0.46816997858488224, 0.49989869420551575},
    {100.0, 0.49681690114783755, 0.4999998986788179},
    {-100.0, -0.49681690114783755, -0.4999998986788179},
    {10000.0, 0.49996816901138164, 0.4999999999998987},
    {100000000.0, 0.49999999681690116, 0.5},
    {1e+150, 0.5, 0.5},
    {1e+200, 0.5, 0.5},  // pi x^2 overflows; the integrals are 1/2 to the last bit
    {kMax, 0.5, 0.5},
    {kInf, 0.5, 0.5},
    {-kInf, -0.5, -0.5},
};

TEST(Fresnel, EachBranchMeetsItsAccuracy)
{
    {
        SCOPED_TRACE("series");
        expectPair(builtinSFres, builtinCFres, kSeries, 6e-8);
    }
    {
        SCOPED_TRACE("continued fraction");
        expectPair(builtinSFres, builtinCFres, kFraction, 6e-8);
    }
}

TEST(Fresnel, BothIntegralsAreOdd)
{
    for (double x : {1e-15, 0.8, 1.5, 1.5000000000000002, 7.0, 1e10}) {
        SCOPED_TRACE(traceOf(x));
        ErrorCode status = unwrittenStatus();
        double sine = 0.0, cosine = 0.0, negSine = 0.0, negCosine = 0.0;
        ASSERT_TRUE(fresnelIntegrals(x, sine, cosine, status));
        ASSERT_TRUE(fresnelIntegrals(-x, negSine, negCosine, status));
        EXPECT_EQ(negSine, -sine);
        EXPECT_EQ(negCosine, -cosine);
    }
}

// sqrt(2/pi) times the integrals from 0 to x of sin(t^2) and cos(t^2).
const PairCase kScaledSquare[] = {
    {0.5, 0.03309706883016301, 0.3964560954200046},
    {1.0, 0.24755828765161084, 0.721705924292605},
    {2.0, 0.6421187357445147, 0.3681929762809748},  // past the switch at x sqrt(2/pi) = 1.5
    {10.0, 0.4657019996437607, 0.4796285040724163},
    {-1.0, -0.24755828765161084, -0.721705924292605},
};

// The integrals from 0 to x of sin(t)/sqrt(2 pi t) and cos(t)/sqrt(2 pi t).
const PairCase kScaledRoot[] = {
    {0.5, 0.09236576020981416, 0.5502471546450064},
    {1.0, 0.24755828765161084, 0.721705924292605},
    {2.0, 0.5628489062300565, 0.7533023754678911},
    {10.0, 0.6084362590651109, 0.43696395272938204},
    {100.0, 0.4657019996437607, 0.4796285040724163},
};

TEST(Fresnel, ScaledVariantsMeetTheSameAccuracy)
{
    {
        SCOPED_TRACE("SFres1, CFres1");
        expectPair(builtinSFres1, builtinCFres1, kScaledSquare, 6e-8);
    }
    {
        SCOPED_TRACE("SFres2, CFres2");
        expectPair(builtinSFres2, builtinCFres2, kScaledRoot, 6e-8);
    }
    ErrorCode status = unwrittenStatus();
    EXPECT_EQ(builtinSFres2(0.0, status), 0.0);
    EXPECT_EQ(toInt(status), 0);
}

TEST(Fresnel, FirstVariantScalesByTheRootOfTwoOverPi)
{
    // sqrt(0.6366197723675814) rounds to 0.7978845608028654; the variant evaluates exactly there.
    for (double x : {0.3, 1.0, 1.88, 1.881, 25.0}) {
        SCOPED_TRACE(traceOf(x));
        ErrorCode status = unwrittenStatus();
        double at = x * 0.7978845608028654;
        EXPECT_EQ(builtinSFres1(x, status), builtinSFres(at, status));
        EXPECT_EQ(builtinCFres1(x, status), builtinCFres(at, status));
    }
}

struct FailureCase {
    const char* name;
    double (*function)(double, ErrorCode&);
    double x;
};

TEST(Fresnel, NotANumberFailsEveryVariant)
{
    const FailureCase cases[] = {
        {"SFres", builtinSFres, kNaN},
        {"CFres", builtinCFres, kNaN},
        {"SFres1", builtinSFres1, -kNaN},
        {"CFres1", builtinCFres1, kNaN},
        {"SFres2", builtinSFres2, kNaN},
        {"CFres2", builtinCFres2, kNaN},
        {"SFres2", builtinSFres2, -1.0},
        {"CFres2", builtinCFres2, -1.0},  // sqrt of a negative
        {"SFres2", builtinSFres2, -kDenormMin},
        {"CFres2", builtinCFres2, -kInf},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + traceOf(c.x));
        ErrorCode status = unwrittenStatus();
        EXPECT_EQ(c.function(c.x, status), 0.0);
        EXPECT_EQ(toInt(status), 1624);
    }
    ErrorCode status = unwrittenStatus();
    double sine = 7.0;
    double cosine = 8.0;
    EXPECT_FALSE(fresnelIntegrals(kNaN, sine, cosine, status));
    EXPECT_EQ(toInt(status), 1624);
    EXPECT_EQ(sine, 7.0);
    EXPECT_EQ(cosine, 8.0);
}

TEST(Fresnel, EveryOtherArgumentSucceeds)
{
    const FailureCase functions[] = {
        {"SFres", builtinSFres, 0},   {"CFres", builtinCFres, 0},   {"SFres1", builtinSFres1, 0},
        {"CFres1", builtinCFres1, 0}, {"SFres2", builtinSFres2, 0}, {"CFres2", builtinCFres2, 0},
    };
    for (const FailureCase& f : functions) {
        bool rooted = f.name[5] == '2';
        for (int exponent = -1074; exponent <= 1023; exponent += 7) {
            for (double sign : {1.0, -1.0}) {
                double x = sign * std::ldexp(1.3, exponent);
                if (rooted && x < 0.0) continue;
                SCOPED_TRACE(std::string(f.name) + " " + traceOf(x));
                ErrorCode status = unwrittenStatus();
                double value = f.function(x, status);
                EXPECT_EQ(toInt(status), 0);
                EXPECT_LE(std::fabs(value), 0.78);  // C peaks at 0.7799 at x = 1, S lower
            }
        }
    }
}

}  // namespace
}  // namespace zuzizi
