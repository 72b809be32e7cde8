// Gamma and beta families: gamma, log-gamma, digamma, incomplete gamma and beta, and variants.
//
// Methods and accuracy (against high-precision references):
// - gamma: whole x by the product 2*3*...*(x-1), exact while it fits 53 bits (x <= 23), then within
//   half a unit per factor. Otherwise 1/Gamma(z) by a 25-term power series, with z = x for |x| <= 1
//   and z = frac(|x|) after the upward recurrence Gamma(|x|) = (|x|-1)...(|x|-m) Gamma(z) above,
//   and reflection for x < -1. Relative error about 2e-15 from the series, growing as
//   2e-16 / (1 + x) next to the pole at -1; half a unit per recurrence factor; the reflection adds
//   the rounding of pi*x, 2^-53 * pi|x| * |cot(pi x)|.
// - gammaln: 10-term Stirling series at x0 = x + n in (6, 7], or at x itself above 7, shifted back
//   by logarithms. Absolute error about 4e-15 plus 2^-51 / x from the rounding of x + n for x <= 7,
//   a few units relative above 7; where 7 - x rounds to 7 the result is -ln x, within a unit.
// - digamma: harmonic sums for whole and half-whole |x|, else a recurrence up to 10 and an 8-term
//   asymptotic series; reflection for x < 0. Absolute error about 4e-15 * max(1, |psi|); a harmonic
//   sum adds half a unit per term; the reflection adds the rounding of pi*x,
//   2^-53 * pi^2 |x| / sin^2(pi x).
// - incomplete gamma: series for x < a + 1, Lentz continued fraction from a + 1 on; incomplete
//   beta: Lentz continued fraction on the side of (a+1)/(a+b+2) where it converges fast. Each stops
//   when a step changes the value by less than 2e-7 relative and fails after 1000 steps. The value
//   so evaluated (P or Q, I or 1 - I) is within about 4e-7 relative; for large a with x near a + 1
//   the series converges slowly and its neglected tail reaches 2e-6 near a = 1000.
#include "builtins/gamma_beta.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "builtins/signature.h"

namespace zuzizi {
namespace {

constexpr double kTiny = 0x1p-52;          // zero test, lower end of lnGamma, floor of fractions
constexpr double kFractionStart = 0x1p52;  // first c of the incomplete-gamma fraction: 1/kTiny
constexpr double kTolerance = 2e-7;        // relative stop test of the iterative evaluators
constexpr int kIterationLimit = 1000;
constexpr double kEuler = 0.5772156649015329;
// ln 4 as stored for the half-whole digamma sums; it lies two units in the last place above the
// double nearest to ln 4, and the stored value is what the results are reproduced with.
constexpr double kHalfWholeConstant = 1.386294361119891;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kGammaOverflowBound = 171.0;
constexpr double kGammalnShiftPoint = 7.0;
constexpr double kDigammaShiftPoint = 10.0;
constexpr double kDigammaRangeBound = 2147483647.0;

// 1/Gamma(z) = z * (c0 + c1 z + ... + c24 z^24), for |z| <= 1.
constexpr double kInverseGammaSeries[25] = {
    1.0,
    0.5772156649015329,
    -0.6558780715202538,
    -0.0420026350340952,
    0.1665386113822915,
    -0.0421977345555443,
    -0.009621971527877,
    0.007218943246663,
    -0.0011651675918591,
    -0.0002152416741149,
    0.0001280502823882,
    -2.01348547807e-05,
    -1.2504934821e-06,
    1.133027232e-06,
    -2.056338417e-07,
    6.116095e-09,
    5.0020075e-09,
    -1.1812746e-09,
    1.043427e-10,
    7.7823e-12,
    -3.6968e-12,
    5.1e-13,
    -2.06e-14,
    -5.4e-15,
    1.4e-15,
};

// Stirling series of lnGamma: a_k / x^(2k+1), the Bernoulli terms B_(2k+2) / ((2k+2)(2k+1)).
constexpr double kStirlingSeries[10] = {
    0.08333333333333333,   -0.002777777777777778, 0.0007936507936507937, -0.0005952380952380952,
    0.0008417508417508418, -0.001917526917526918, 0.00641025641025641,   -0.02955065359477124,
    0.1796443723688307,    -1.3924322169059,
};

// Asymptotic series of digamma: A_k / x^(2k) for k = 1..8, held at index k - 1. A_1 is stored
// with 13 decimals, not as -1/12.
constexpr double kDigammaSeries[8] = {
    -0.08333333333333,     0.008333333333333333, -0.003968253968253968, 0.004166666666666667,
    -0.007575757575757576, 0.021092796092796094, -0.08333333333333333,  0.4432598039215686,
};

double notANumber(ErrorCode& status)
{
    return builtinResult(std::numeric_limits<double>::quiet_NaN(), status);
}

// A value is whole when it equals its truncation toward zero. Inside the 32-bit range this is the
// integer-conversion test; outside it every double of magnitude 2^52 and more is whole, and no
// conversion is made, so infinities (whole) and NaN (not whole) are safe.
bool isWhole(double v)
{
    return std::trunc(v) == v;
}

// Gamma(z) for 0 < |z| <= 1 from the inverse power series, Horner's rule from c24 down.
double gammaNearZero(double z)
{
    double s = kInverseGammaSeries[24];
    for (int k = 23; k >= 0; --k) s = s * z + kInverseGammaSeries[k];
    return 1.0 / (z * s);
}

// (x-1)! for whole 1 <= x <= 171, multiplied upward from 2.
double wholeGamma(double x)
{
    double product = 1.0;
    for (double k = 2.0; k < x; k += 1.0) product *= k;
    return product;
}

// Gamma(ax) for non-whole ax > 1: (ax-1)(ax-2)...(ax-m) Gamma(ax-m), m = trunc(ax), factors
// multiplied in increasing order of the subtracted integer. Every factor is positive, so once the
// product overflows it stays infinite and the loop can stop; that bounds it by about 171 steps
// whatever the size of ax.
double gammaAboveOne(double ax)
{
    const double m = std::trunc(ax);
    double product = 1.0;
    for (double k = 1.0; k <= m && !std::isinf(product); k += 1.0) product *= ax - k;
    return product * gammaNearZero(ax - m);
}

// Series of P(a, x) for x < a + 1: sum of x^n / (a (a+1) ... (a+n)), times x^a e^-x / Gamma(a).
// Stops when a term is below 2e-7 of the sum; fails with 1284 after 1000 terms, or with lnGamma's
// code. At x = 0 the value is 0 and lnGamma(a) is not taken.
[[nodiscard]] bool gammaPSeries(double a, double x, double& value, ErrorCode& status)
{
    if (x == 0.0) {
        value = 0.0;
        return true;
    }
    const double lnGammaA = builtinGammaln(a, status);
    if (status != ErrorCode::kOk) return false;
    double ap = a;
    double del = 1.0 / a;
    double sum = 1.0 / a;
    for (int n = 1; n <= kIterationLimit; ++n) {
        ap = ap + 1.0;
        del = del * x / ap;
        sum = sum + del;
        if (std::fabs(del) < std::fabs(sum) * kTolerance) {
            value = sum * std::exp(-x + a * std::log(x) - lnGammaA);
            return true;
        }
    }
    status = ErrorCode::kGammaSeriesNotConverged;
    return false;
}

// Continued fraction of Q(a, x) for x >= a + 1 by the modified Lentz method, each of d and c kept
// away from zero. Stops when a factor is within 2e-7 of 1; fails with 1285 after 1000 steps, or
// with lnGamma's code.
[[nodiscard]] bool gammaQFraction(double a, double x, double& value, ErrorCode& status)
{
    const double lnGammaA = builtinGammaln(a, status);
    if (status != ErrorCode::kOk) return false;
    double b = x + 1.0 - a;
    double c = kFractionStart;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i <= kIterationLimit; ++i) {
        const double an = -i * (i - a);
        b = b + 2.0;
        d = an * d + b;
        if (std::fabs(d) < kTiny) d = kTiny;
        c = b + an / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        d = 1.0 / d;
        const double del = d * c;
        h = h * del;
        if (std::fabs(del - 1.0) < kTolerance) {
            value = std::exp(-x + a * std::log(x) - lnGammaA) * h;
            return true;
        }
    }
    status = ErrorCode::kGammaFractionNotConverged;
    return false;
}

double floorAtTiny(double v)
{
    return std::fabs(v) < kTiny ? kTiny : v;
}

// Continued fraction F of the incomplete beta, I_x(a, b) = front * F / a, by the modified Lentz
// method with the even and odd coefficients in one step. Stops when a step changes F by less than
// 2e-7 relative; fails with 1288 after 1000 steps.
[[nodiscard]] bool betaFraction(double a, double b, double x, double& value, ErrorCode& status)
{
    const double qab = a + b;
    const double qap = a + 1.0;
    const double qam = a - 1.0;
    double c = 1.0;
    double d = floorAtTiny(1.0 - qab * x / qap);
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m <= kIterationLimit; ++m) {
        const int m2 = 2 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = floorAtTiny(1.0 + aa * d);
        c = floorAtTiny(1.0 + aa / c);
        d = 1.0 / d;
        h = h * d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = floorAtTiny(1.0 + aa * d);
        c = floorAtTiny(1.0 + aa / c);
        d = 1.0 / d;
        const double del = d * c;
        h = h * del;
        if (std::fabs(del - 1.0) < kTolerance) {
            value = h;
            return true;
        }
    }
    status = ErrorCode::kBetaFractionNotConverged;
    return false;
}

// 1 + 1/2 + ... + 1/(n-1), summed upward; n <= 2147483647.
double harmonicBelow(std::int64_t n)
{
    double sum = 0.0;
    for (std::int64_t k = 1; k < n; ++k) sum += 1.0 / static_cast<double>(k);
    return sum;
}

// 1 + 1/3 + ... + 1/(2n-1), summed upward; the denominators exceed the 32-bit range near the top.
double oddHarmonic(std::int64_t n)
{
    double sum = 0.0;
    for (std::int64_t k = 1; k <= n; ++k) sum += 1.0 / static_cast<double>(2 * k - 1);
    return sum;
}

// psi(xa) for xa > 0, neither whole nor half-whole: recurrence up to 10, then the asymptotic
// series ln xa - 1/(2 xa) + sum A_k / xa^(2k).
double digammaSeries(double xa)
{
    double s = 0.0;
    if (xa < kDigammaShiftPoint) {
        const int n = static_cast<int>(kDigammaShiftPoint) - static_cast<int>(xa);
        for (int k = 0; k < n; ++k) s = s + 1.0 / (xa + k);
        xa = xa + n;
    }
    const double u = 1.0 / (xa * xa);
    double t = kDigammaSeries[7];
    for (int k = 6; k >= 0; --k) t = t * u + kDigammaSeries[k];
    return std::log(xa) - 0.5 / xa + u * t - s;
}

}  // namespace

double builtinGamma(double x, ErrorCode& status)
{
    if (std::isnan(x)) return notANumber(status);
    if (x > kGammaOverflowBound) return builtinFailure(ErrorCode::kGammaOverflow, status);
    if (isWhole(x)) {
        // Zero is a pole like every whole x < 0; a tiny nonzero x takes the series below.
        if (x <= 0.0) return builtinFailure(ErrorCode::kGammaPole, status);
        return builtinResult(wholeGamma(x), status);
    }
    const double ax = std::fabs(x);
    if (ax <= 1.0) return builtinResult(gammaNearZero(x), status);
    const double g = gammaAboveOne(ax);
    if (x > 0.0) return builtinResult(g, status);
    // Reflection Gamma(x) Gamma(-x) = -pi / (x sin(pi x)); Gamma(-x) = Gamma(ax) = g. For large ax
    // g is infinite and the result a signed zero.
    return builtinResult(-kPi / (x * g * std::sin(kPi * x)), status);
}

double builtinGammaln(double x, ErrorCode& status)
{
    if (std::isnan(x)) return notANumber(status);
    if (x <= kTiny) return builtinFailure(ErrorCode::kGammalnDomain, status);
    if (x == 1.0 || x == 2.0) return builtinResult(0.0, status);
    int n = 0;
    double x0 = x;
    if (x <= kGammalnShiftPoint) {
        const double distance = kGammalnShiftPoint - x;
        // For x <= 2^-51, 7 - x rounds to 7 and x + 7 to 7, so the shift would lose x and end at
        // ln 0. There lnGamma(x) = -ln x - gamma x + O(x^2) and -ln x is exact to the last place.
        if (distance == kGammalnShiftPoint) return builtinResult(-std::log(x), status);
        n = static_cast<int>(distance);  // 0 ... 6
        x0 = x + n;
    }
    const double w = 1.0 / (x0 * x0);
    double p = kStirlingSeries[9];
    for (int k = 8; k >= 0; --k) p = p * w + kStirlingSeries[k];
    double result = p / x0 + 0.5 * std::log(kTwoPi) + (x0 - 0.5) * std::log(x0) - x0;
    for (int k = 0; k < n; ++k) {
        x0 = x0 - 1.0;
        result = result - std::log(x0);
    }
    return builtinResult(result, status);
}

double builtinDigamma(double x, ErrorCode& status)
{
    if (std::isnan(x)) return notANumber(status);
    if (x > kDigammaRangeBound) return builtinFailure(ErrorCode::kDigammaTooLarge, status);
    if (x < -kDigammaRangeBound) return builtinFailure(ErrorCode::kDigammaTooSmall, status);
    if (isWhole(x) && x <= 0.0) return builtinFailure(ErrorCode::kDigammaPole, status);
    // From here |x| <= 2147483647, so the conversions below are exact.
    const double xa = std::fabs(x);
    double psi = 0.0;
    if (isWhole(xa)) {
        psi = harmonicBelow(static_cast<std::int64_t>(xa)) - kEuler;
    } else if (isWhole(xa + 0.5)) {
        const auto n = static_cast<std::int64_t>(xa - 0.5);
        psi = 2.0 * oddHarmonic(n) - kEuler - kHalfWholeConstant;
    } else {
        psi = digammaSeries(xa);
    }
    // Reflection psi(x) = psi(1 - x) - pi cot(pi x), with psi(1 - x) = psi(xa) - 1/x.
    if (x < 0.0) psi = psi - kPi * std::cos(kPi * x) / std::sin(kPi * x) - 1.0 / x;
    return builtinResult(psi, status);
}

double builtinGammaP(double a, double x, ErrorCode& status)
{
    if (std::isnan(a) || std::isnan(x)) return notANumber(status);
    if (x < 0.0 || a <= 0.0) return builtinFailure(ErrorCode::kGammaLowerDomain, status);
    double value = 0.0;
    if (x < a + 1.0) {
        if (!gammaPSeries(a, x, value, status)) return 0.0;
        return builtinResult(value, status);
    }
    if (!gammaQFraction(a, x, value, status)) return 0.0;
    return builtinResult(1.0 - value, status);
}

double builtinGammaQ(double a, double x, ErrorCode& status)
{
    if (std::isnan(a) || std::isnan(x)) return notANumber(status);
    if (x < 0.0 || a <= 0.0) return builtinFailure(ErrorCode::kGammaUpperDomain, status);
    double value = 0.0;
    if (x < a + 1.0) {
        if (!gammaPSeries(a, x, value, status)) return 0.0;
        return builtinResult(1.0 - value, status);
    }
    if (!gammaQFraction(a, x, value, status)) return 0.0;
    return builtinResult(value, status);
}

double builtinGammalow(double a, double x, ErrorCode& status)
{
    if (std::isnan(a) || std::isnan(x)) return notANumber(status);
    const double g = builtinGamma(a, status);
    if (status != ErrorCode::kOk) return 0.0;
    const double p = builtinGammaP(a, x, status);
    if (status != ErrorCode::kOk) return 0.0;
    return builtinResult(g * p, status);
}

double builtinGammaup(double a, double x, ErrorCode& status)
{
    if (std::isnan(a) || std::isnan(x)) return notANumber(status);
    const double g = builtinGamma(a, status);
    if (status != ErrorCode::kOk) return 0.0;
    const double q = builtinGammaQ(a, x, status);
    if (status != ErrorCode::kOk) return 0.0;
    return builtinResult(g * q, status);
}

double builtinBeta(double a, double b, ErrorCode& status)
{
    if (std::isnan(a) || std::isnan(b)) return notANumber(status);
    const double lnGammaA = builtinGammaln(a, status);
    if (status != ErrorCode::kOk) return 0.0;
    const double lnGammaB = builtinGammaln(b, status);
    if (status != ErrorCode::kOk) return 0.0;
    const double lnGammaAB = builtinGammaln(a + b, status);
    if (status != ErrorCode::kOk) return 0.0;
    return builtinResult(std::exp(lnGammaA + lnGammaB - lnGammaAB), status);
}

double builtinBetareg(double a, double b, double x, ErrorCode& status)
{
    if (std::isnan(a) || std::isnan(b) || std::isnan(x)) return notANumber(status);
    if (x < 0.0 || x > 1.0) return builtinFailure(ErrorCode::kBetaDomain, status);
    // front = x^a (1-x)^b / B(a, b); it vanishes at both ends, where no lnGamma is taken.
    double front = 0.0;
    if (x != 0.0 && x != 1.0) {
        const double lnGammaAB = builtinGammaln(a + b, status);
        if (status != ErrorCode::kOk) return 0.0;
        const double lnGammaA = builtinGammaln(a, status);
        if (status != ErrorCode::kOk) return 0.0;
        const double lnGammaB = builtinGammaln(b, status);
        if (status != ErrorCode::kOk) return 0.0;
        front = std::exp(lnGammaAB - lnGammaA - lnGammaB + a * std::log(x) + b * std::log(1.0 - x));
    }
    // The fraction converges fast below (a+1)/(a+b+2); above it, I_x(a,b) = 1 - I_(1-x)(b,a).
    double fraction = 0.0;
    if (x < (a + 1.0) / (a + b + 2.0)) {
        if (!betaFraction(a, b, x, fraction, status)) return 0.0;
        return builtinResult(front * fraction / a, status);
    }
    if (!betaFraction(b, a, 1.0 - x, fraction, status)) return 0.0;
    return builtinResult(1.0 - front * fraction / b, status);
}

double builtinBetai(double a, double b, double x, ErrorCode& status)
{
    if (std::isnan(a) || std::isnan(b) || std::isnan(x)) return notANumber(status);
    const double beta = builtinBeta(a, b, status);
    if (status != ErrorCode::kOk) return 0.0;
    const double regularised = builtinBetareg(a, b, x, status);
    if (status != ErrorCode::kOk) return 0.0;
    return builtinResult(beta * regularised, status);
}

}  // namespace zuzizi
