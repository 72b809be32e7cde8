// Exponential, sine and cosine integrals by power series, asymptotic series and continued
// fractions.
//
// Every series and fraction stops at tolerance 6e-8 and fails after 1000 steps. Accuracy, against
// high-precision references:
// Ei(x), x > 0: ln x + gamma below 1e-30; the power series gamma + ln x + sum x^k/(k k!) up to
// -ln(6e-8) = 16.6289..., relative 6e-8; above it the asymptotic series exp(x)/x (1 + sum k!/x^k),
// cut before its first term below 6e-8 or, where no term gets that small, at its smallest term:
// relative 3e-7 (2.7e-7 at x = 17, just above the switch; below 1e-7 from x = 25 on).
// E_n(x): exp(-x)/x for n = 0 and 1/(n-1) at x = 0; for x > 1 the continued fraction by the
// modified Lentz method, relative 1.2e-7 (its stopping factor is within 6e-8 of 1, and the factors
// left out near x = 1 add up to almost twice that); for x <= 1 the power series with the digamma
// term at i = n - 1, relative 6e-8.
// Si and Ci: the power series up to |x| = 2, relative 6e-8; above it the complex continued
// fraction for E_1(i x), absolute 6e-8/|x|.
// Shi and Chi: the same power series with every sign positive, for every argument: relative 6e-8
// up to about 50, 2e-7 up to 713, where the terms begin to overflow and the series fails.
#include "builtins/exp_trig_integrals.h"

#include <cmath>

#include "builtins/complex.h"

namespace zuzizi {
namespace {

constexpr double kTolerance = 6e-8;
constexpr double kSmall = 1e-30;
constexpr double kLentzStart = 1.0 / kSmall;  // 9.999999999999999e29, one ulp below 1e30
constexpr int kMaxIterations = 1000;
constexpr double kEuler = 0.5772156649015329;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kEiSwitch = 16.62892127472431;  // -ln(6e-8), the double glibc's log gives
constexpr double kTiny = 0x1p-52;

// The power series of Ei for 1e-30 <= x <= -ln(6e-8).
double eiSeries(double x, ErrorCode& status)
{
    double sum = 0.0;
    double fact = 1.0;
    for (int k = 1; k <= kMaxIterations; ++k) {
        double q = 1.0 / k;
        fact = fact * q * x;
        double term = fact * q;
        sum = sum + term;
        if (term < kTolerance * sum) return (std::log(x) + sum) + kEuler;
    }
    status = ErrorCode::kEiNotConverged;
    return 0.0;
}

// The asymptotic series of Ei for x > -ln(6e-8). Once the terms start to grow, the last (smallest)
// term added is taken back out and the sum ends; reaching the step limit is not a failure.
double eiAsymptotic(double x)
{
    double r = 1.0 / x;
    double sum = 0.0;
    double term = 1.0;
    for (int k = 1; k <= kMaxIterations; ++k) {
        double prev = term;
        term = term * (k * r);
        if (term < kTolerance) break;
        if (term < prev) {
            sum = sum + term;
        } else {
            sum = sum - prev;
            break;
        }
    }
    return std::exp(x) * (1.0 + sum) * r;
}

// E_n(x) for x > 1 by the modified Lentz method, without floors. The coefficients are formed in
// floating point, so no order n can overflow an integer.
double enContinuedFraction(double x, double n, ErrorCode& status)
{
    double b = n + x;
    double c = kLentzStart;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i <= kMaxIterations; ++i) {
        double a = -static_cast<double>(i) * ((n - 1.0) + i);
        b = b + 2.0;
        d = 1.0 / (a * d + b);
        c = b + a / c;
        double del = c * d;
        h = h * del;
        if (std::fabs(del - 1.0) < kTolerance) return h * std::exp(-x);
    }
    status = ErrorCode::kEnNotConverged;
    return -1.0;
}

// -gamma + 1 + 1/2 + ... + 1/m, summed in increasing order; m <= 999 at its only call.
double digammaOfInteger(int m)
{
    double psi = -kEuler;
    for (int k = 1; k <= m; ++k) psi += 1.0 / k;
    return psi;
}

// E_n(x) for 0 < x <= 1 and n >= 1 by its power series; the term with i = n - 1 carries the
// digamma value instead of a pole.
double enSeries(double x, std::int32_t n, ErrorCode& status)
{
    const std::int32_t nm1 = n - 1;  // n >= 1, so no overflow
    double ans = (n != 1) ? 1.0 / nm1 : -std::log(x) - kEuler;
    double fact = 1.0;
    for (int i = 1; i <= kMaxIterations; ++i) {
        fact = fact * (-1.0 / i) * x;
        double del;
        if (i != nm1) {
            del = (-1.0 / (static_cast<double>(i) - nm1)) * fact;
        } else {
            del = (digammaOfInteger(nm1) - std::log(x)) * fact;
        }
        ans = ans + del;
        if (std::fabs(del) < std::fabs(ans) * kTolerance) return ans;
    }
    status = ErrorCode::kEnNotConverged;
    return -1.0;
}

// Si(t) and Ci(t) for t > 2 from the continued fraction of E_1(i t), by the modified Lentz method
// in complex arithmetic.
bool sinCosFraction(double t, double& sine, double& cosine, ErrorCode& status) noexcept
{
    const Complex one = complexMake(1.0, 0.0);
    Complex b = complexMake(1.0, t);
    Complex c = complexMake(kLentzStart, 0.0);
    Complex d = complexDiv(one, b);
    Complex h = d;
    bool converged = false;
    for (int i = 2; i <= kMaxIterations && !converged; ++i) {
        double a = -static_cast<double>((i - 1) * (i - 1));
        b = complexAdd(b, complexMake(2.0, 0.0));
        d = complexDiv(one, complexAdd(complexScale(a, d), b));
        c = complexAdd(b, complexDiv(complexMake(a, 0.0), c));
        Complex del = complexMul(c, d);
        h = complexMul(h, del);
        converged = std::fabs(del.re - 1.0) + std::fabs(del.im) < kTolerance;
    }
    if (!converged) {
        status = ErrorCode::kSiCiFractionNotConverged;
        return false;
    }
    h = complexMul(complexMake(std::cos(t), -std::sin(t)), h);
    cosine = -h.re;
    sine = kHalfPi + h.im;
    return true;
}

// The power series of Si and Ci (or, with every sign positive, of Shi and Chi) for t >= 1e-15.
// One running sum alternates between the odd (sine) and even (cosine) terms.
bool sinCosSeries(double t, bool hyperbolic, double& sine, double& cosine,
                  ErrorCode& status) noexcept
{
    double sum = 0.0;
    double sums = 0.0;
    double sumc = 0.0;
    double sign = 1.0;
    double fact = 1.0;
    bool odd = true;
    bool converged = false;
    for (int k = 1; k <= kMaxIterations && !converged; ++k) {
        double q = 1.0 / k;
        fact = fact * q * t;
        double term = fact * q;
        sum = sum + sign * term;
        double err = term / std::fabs(sum);
        if (odd) {
            if (!hyperbolic) sign = -sign;
            sums = sum;
            sum = sumc;
        } else {
            sumc = sum;
            sum = sums;
        }
        // An overflowing series makes err not-a-number, which never passes this test.
        converged = err < kTolerance;
        odd = !odd;
    }
    if (!converged) {
        status = ErrorCode::kIntegralSeriesNotConverged;
        return false;
    }
    sine = sums;
    cosine = (std::log(t) + sumc) + kEuler;
    return true;
}

double cosineType(double x, bool hyperbolic, ErrorCode domainCode, ErrorCode& status)
{
    status = ErrorCode::kOk;
    if (x <= kTiny) {
        status = domainCode;
        return 0.0;
    }
    double sine = 0.0;
    double cosine = 0.0;
    if (!sinCosIntegrals(x, hyperbolic, sine, cosine, status)) return 0.0;
    return cosine;
}

double sineType(double x, bool hyperbolic, ErrorCode& status)
{
    status = ErrorCode::kOk;
    double sine = 0.0;
    double cosine = 0.0;
    if (!sinCosIntegrals(x, hyperbolic, sine, cosine, status)) return 0.0;
    return sine;
}

}  // namespace

bool sinCosIntegrals(double x, bool hyperbolic, double& sine, double& cosine,
                     ErrorCode& status) noexcept
{
    double t = std::fabs(x);
    if (t == 0.0) {
        sine = 0.0;
        cosine = -1.0 / kSmall;
        return true;
    }
    double s = 0.0;
    double c = 0.0;
    if (t > 2.0 && !hyperbolic) {
        if (!sinCosFraction(t, s, c, status)) return false;
    } else if (t < std::sqrt(kSmall)) {
        s = t;
        c = std::log(t) + kEuler;
    } else if (!sinCosSeries(t, hyperbolic, s, c, status)) {
        return false;
    }
    sine = (x < 0.0) ? -s : s;
    cosine = c;
    return true;
}

double builtinEi(double x, ErrorCode& status)
{
    status = ErrorCode::kOk;
    if (x <= 0.0) {
        status = ErrorCode::kEiDomain;
        return 0.0;
    }
    if (x < kSmall) return std::log(x) + kEuler;
    if (x <= kEiSwitch) return eiSeries(x, status);
    return eiAsymptotic(x);
}

double builtinEn(double x, std::int32_t n, ErrorCode& status)
{
    status = ErrorCode::kOk;
    if (n < 0 || x < 0.0 || (x == 0.0 && (n == 0 || n == 1))) {
        status = ErrorCode::kEnDomain;
        return -1.0;
    }
    if (n == 0) return std::exp(-x) / x;
    if (x == 0.0) return 1.0 / (n - 1);  // n >= 2 here
    if (x > 1.0) return enContinuedFraction(x, static_cast<double>(n), status);
    return enSeries(x, n, status);
}

double builtinSi(double x, ErrorCode& status)
{
    return sineType(x, false, status);
}

double builtinShi(double x, ErrorCode& status)
{
    return sineType(x, true, status);
}

double builtinCi(double x, ErrorCode& status)
{
    return cosineType(x, false, ErrorCode::kCiDomain, status);
}

double builtinChi(double x, ErrorCode& status)
{
    return cosineType(x, true, ErrorCode::kChiDomain, status);
}

}  // namespace zuzizi
