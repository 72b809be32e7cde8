// Elementary built-ins: circular, hyperbolic, exponential, rounding and miscellaneous functions.
#include "builtins/elementary.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "base/runtime.h"
#include "builtins/signature.h"

namespace zuzizi {
namespace {

constexpr double kNearZero = 2.220446049250313e-16;  // 2^-52
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
constexpr double kQuarterTurnRadians = 1.5707963267948966;
constexpr double kHalfTurnRadians = 3.141592653589793;

// Strict, so that not-a-number is never near zero.
bool nearZero(double v)
{
    return std::fabs(v) < kNearZero;
}

bool degrees()
{
    return settings().angleMode == 1;
}

// An angle argument in radians.
double radiansOf(double x)
{
    return degrees() ? x * kDegreesToRadians : x;
}

// A result computed in radians, in the angle unit of the mode.
double inAngleUnit(double radians)
{
    return degrees() ? radians * kRadiansToDegrees : radians;
}

double quarterTurn()
{
    return degrees() ? 90.0 : kQuarterTurnRadians;
}

double halfTurn()
{
    return degrees() ? 180.0 : kHalfTurnRadians;
}

}  // namespace

// ---- Circular functions ----

double builtinSin(double x, ErrorCode& status)
{
    return builtinResult(std::sin(radiansOf(x)), status);
}

double builtinCos(double x, ErrorCode& status)
{
    return builtinResult(std::cos(radiansOf(x)), status);
}

double builtinTan(double x, ErrorCode& status)
{
    const double radians = radiansOf(x);
    const double c = std::cos(radians);
    if (nearZero(c)) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinResult(std::sin(radians) / c, status);
}

double builtinSec(double x, ErrorCode& status)
{
    const double c = std::cos(radiansOf(x));
    if (nearZero(c)) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinResult(1.0 / c, status);
}

double builtinCosec(double x, ErrorCode& status)
{
    const double s = std::sin(radiansOf(x));
    if (nearZero(s)) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinResult(1.0 / s, status);
}

double builtinCotan(double x, ErrorCode& status)
{
    const double t = builtinTan(x, status);
    if (status != ErrorCode::kOk || nearZero(t)) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinResult(1.0 / t, status);
}

double builtinAsin(double x, ErrorCode& status)
{
    if (std::fabs(x) > 1.0) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinResult(inAngleUnit(std::asin(x)), status);
}

double builtinAcos(double x, ErrorCode& status)
{
    if (std::fabs(x) > 1.0) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinResult(inAngleUnit(std::acos(x)), status);
}

double builtinAtan(double x, ErrorCode& status)
{
    return builtinResult(inAngleUnit(std::atan(x)), status);
}

// The abscissa comes first: the standard arctangent of (ordinate, abscissa).
double builtinAtan2(double p, double q, ErrorCode& status)
{
    if (nearZero(q)) return builtinFailure(ErrorCode::kDivisionByZero, status);
    return builtinResult(inAngleUnit(std::atan2(q, p)), status);
}

double builtinAcotan(double x, ErrorCode& status)
{
    const double a = inAngleUnit(std::atan(x));
    const double h = quarterTurn();
    return builtinResult(x >= 0.0 ? h - a : -h - a, status);
}

// The arcsine of sqrt(x^2 - 1)/x lies in [-90, 90) degrees; the half turn moves x <= -1 to
// (90, 180]. The arcsine's own refusal is passed on: beyond |x| of about 1.3e154 the square
// overflows, the quotient is infinite and the arcsine refuses it (likewise in acosec).
double builtinAsec(double x, ErrorCode& status)
{
    if (std::fabs(x) < 1.0) return builtinFailure(ErrorCode::kNotANumber, status);
    const double a = builtinAsin(std::sqrt(x * x - 1.0) / x, status);
    if (status != ErrorCode::kOk) return 0.0;
    return builtinResult(x <= -1.0 ? a + halfTurn() : a, status);
}

// The arccosine of sqrt(x^2 - 1)/x, negated for x < 0: (0, 90] degrees for x >= 1 and
// (-180, -90] for x <= -1. The arccosine's own refusal is passed on.
double builtinAcosec(double x, ErrorCode& status)
{
    if (std::fabs(x) < 1.0) return builtinFailure(ErrorCode::kAcosecDomain, status);
    const double s = x < 0.0 ? -1.0 : 1.0;
    const double a = builtinAcos(std::sqrt(x * x - 1.0) / x, status);
    if (status != ErrorCode::kOk) return 0.0;
    return builtinResult(s * a, status);
}

double builtinCovers(double x, ErrorCode& status)
{
    return builtinResult(1.0 - std::sin(radiansOf(x)), status);
}

double builtinVers(double x, ErrorCode& status)
{
    return builtinResult(1.0 - std::cos(radiansOf(x)), status);
}

double builtinHavers(double x, ErrorCode& status)
{
    return builtinResult((1.0 - std::cos(radiansOf(x))) * 0.5, status);
}

// A failed sec gives 0 with its status, so the result is then -1.
double builtinExsec(double x, ErrorCode& status)
{
    return builtinSec(x, status) - 1.0;
}

// The zero test is on the argument as written, so sinc(0) is 1 in either mode.
double builtinSinc(double x, ErrorCode& status)
{
    if (nearZero(x)) return builtinResult(1.0, status);
    const double radians = radiansOf(x);
    return builtinResult(std::sin(radians) / radians, status);
}

double builtinGd(double x, ErrorCode& status)
{
    return builtinResult(inAngleUnit(std::atan(std::sinh(x))), status);
}

// sec, then tan, then the logarithm, sharing one status: the logarithm's kOk is what remains. Where
// cos is near zero both give 0 and the result is ln 0 = -inf, which the evaluator reports.
double builtinInvgd(double x, ErrorCode& status)
{
    const double s = builtinSec(x, status);
    const double t = builtinTan(x, status);
    return builtinLn(t + s, status);
}

double builtinDtor(double x, ErrorCode& status)
{
    return builtinResult(x * kDegreesToRadians, status);
}

double builtinRtod(double x, ErrorCode& status)
{
    return builtinResult(x * kRadiansToDegrees, status);
}

// ---- Hyperbolic functions ----
// The inverses follow their logarithmic formulas as written; they keep the rounding those give.

double builtinSinh(double x, ErrorCode& status)
{
    return builtinResult(std::sinh(x), status);
}

double builtinCosh(double x, ErrorCode& status)
{
    return builtinResult(std::cosh(x), status);
}

double builtinTanh(double x, ErrorCode& status)
{
    return builtinResult(std::tanh(x), status);
}

double builtinSech(double x, ErrorCode& status)
{
    return builtinResult(2.0 / (std::exp(x) + std::exp(-x)), status);
}

double builtinCosech(double x, ErrorCode& status)
{
    if (x == 0.0) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinResult(2.0 / (std::exp(x) - std::exp(-x)), status);
}

double builtinCotanh(double x, ErrorCode& status)
{
    if (x == 0.0) return builtinFailure(ErrorCode::kNotANumber, status);
    const double e = std::exp(2.0 * x);
    return builtinResult((e + 1.0) / (e - 1.0), status);
}

// Odd: a negative argument is taken through its magnitude, since x + sqrt(x*x + 1) cancels for
// negative x (asinh(-1e8) would come out as minus infinity).
double builtinAsinh(double x, ErrorCode& status)
{
    if (x < 0.0) return -builtinAsinh(-x, status);
    return builtinResult(std::log(x + std::sqrt(x * x + 1.0)), status);
}

double builtinAcosh(double x, ErrorCode& status)
{
    if (x < 1.0) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinResult(std::log(x + std::sqrt(x * x - 1.0)), status);
}

double builtinAtanh(double x, ErrorCode& status)
{
    if (std::fabs(x) >= 1.0) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinResult(0.5 * std::log((1.0 + x) / (1.0 - x)), status);
}

double builtinAsech(double x, ErrorCode& status)
{
    if (x <= 0.0 || x > 1.0) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinResult(std::log((1.0 + std::sqrt(1.0 - x * x)) / x), status);
}

double builtinAcosech(double x, ErrorCode& status)
{
    if (x == 0.0) return builtinFailure(ErrorCode::kNotANumber, status);
    // Odd: 1 - sqrt(x*x + 1) cancels for small negative x, so take the magnitude and negate.
    if (x < 0.0) return -builtinAcosech(-x, status);
    return builtinResult(std::log((1.0 + std::sqrt(x * x + 1.0)) / x), status);
}

double builtinAcotanh(double x, ErrorCode& status)
{
    if (std::fabs(x) <= 1.0) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinResult(0.5 * std::log((x + 1.0) / (x - 1.0)), status);
}

// ---- Exponential and logarithmic functions ----

double builtinExp(double x, ErrorCode& status)
{
    return builtinResult(std::exp(x), status);
}

double builtinLn(double x, ErrorCode& status)
{
    return builtinResult(std::log(x), status);
}

double builtinLog10(double x, ErrorCode& status)
{
    return builtinResult(std::log10(x), status);
}

double builtinSqrt(double x, ErrorCode& status)
{
    return builtinResult(std::sqrt(x), status);
}

double builtinLog(double a, double x, ErrorCode& status)
{
    if (a == 0.0) return builtinFailure(ErrorCode::kDivisionByZero, status);
    return builtinResult(std::log(x) / std::log(a), status);
}

double builtinAntilog(double a, double x, ErrorCode& status)
{
    return builtinResult(std::pow(a, x), status);
}

// The exponent 1/n is a double, so a negative x gives not-a-number unless n is 1 or -1.
double builtinNthroot(double x, std::int32_t n, ErrorCode& status)
{
    if (n == 0) return builtinFailure(ErrorCode::kDivisionByZero, status);
    return builtinResult(std::pow(x, 1.0 / static_cast<double>(n)), status);
}

// ---- Other functions ----

double builtinAbs(double x, ErrorCode& status)
{
    return builtinResult(std::fabs(x), status);
}

double builtinSgn(double x, ErrorCode& status)
{
    return builtinResult(x < 0.0 ? -1.0 : 1.0, status);
}

double builtinInt(double x, ErrorCode& status)
{
    double whole = 0.0;
    (void)std::modf(x, &whole);
    return builtinResult(whole, status);
}

double builtinFrac(double x, ErrorCode& status)
{
    double whole = 0.0;
    return builtinResult(std::modf(x, &whole), status);
}

double builtinCeil(double x, ErrorCode& status)
{
    return builtinResult(std::ceil(x), status);
}

double builtinFloor(double x, ErrorCode& status)
{
    return builtinResult(std::floor(x), status);
}

// The carry is decided on the digit after the n-th decimal: x is scaled one place further, moved
// by 5 away from zero, scaled back by the product with 0.1 (not a division by 10), truncated, and
// divided by 10^n.
double builtinRound(double x, std::int32_t n, ErrorCode& status)
{
    static constexpr std::array<double, 17> kPowersOfTen = {
        1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
    if (n < 0 || n > 15) return builtinFailure(ErrorCode::kRoundDigitsOutOfRange, status);
    const auto digits = static_cast<std::size_t>(n);
    double a = x * kPowersOfTen[digits + 1];
    a = x < 0.0 ? a - 5.0 : a + 5.0;
    a = a * 0.1;
    double whole = 0.0;
    (void)std::modf(a, &whole);
    return builtinResult(whole / kPowersOfTen[digits], status);
}

double builtinMin(double a, double b, ErrorCode& status)
{
    return builtinResult(a <= b ? a : b, status);
}

double builtinMax(double a, double b, ErrorCode& status)
{
    return builtinResult(a >= b ? a : b, status);
}

double builtinMod(double a, double b, ErrorCode& status)
{
    if (b == 0.0) return builtinFailure(ErrorCode::kDivisionByZero, status);
    return builtinResult(std::fmod(a, b), status);
}

// Knuth's subtractive generator with modulus 10^9 over m[1..55]: seed, warm up four rounds, and
// take the first value m[1] - m[32].
double subtractiveFraction(std::int32_t seed) noexcept
{
    constexpr std::int64_t kModulus = 1000000000;
    std::array<std::int64_t, 56> m{};  // m[0] is unused
    std::int64_t j = (161803398 - static_cast<std::int64_t>(seed)) % kModulus;
    if (j < 0) j += kModulus;
    m[55] = j;
    std::int64_t k = 1;
    for (int i = 1; i <= 54; ++i) {
        const int t = (21 * i) % 55;
        m[t] = k;
        k = j - k;
        if (k < 0) k += kModulus;
        j = m[t];
    }
    for (int round = 0; round < 4; ++round) {
        for (int i = 1; i <= 55; ++i) {
            m[i] -= m[1 + (i + 30) % 55];
            if (m[i] < 0) m[i] += kModulus;
        }
    }
    std::int64_t v = m[1] - m[32];
    if (v < 0) v += kModulus;
    return static_cast<double>(v) * 1e-9;
}

// A fresh generator per call, seeded from the calendar time in whole seconds through the standard
// generator: every call within one second draws the same fraction.
double builtinRand(double a, double b, ErrorCode& status)
{
    if (b <= a) return builtinFailure(ErrorCode::kRandBoundsInverted, status);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const int r = std::rand();
    const double u = subtractiveFraction(r % 29998 + 1);
    return builtinResult(a + u * (b - a), status);
}

// Below |x| <= |n|/8 with |n| >= 1024 the bound |J_n(x)| <= (|x|/2)^|n| / |n|! is under 2^-1800,
// so the value is a signed zero; the library's recurrence would otherwise take time linear in |n|
// (seconds near 2^31). The sign is that of (-1)^n (x/2)^|n| for n < 0 and of (x/2)^n otherwise.
double builtinBesselj(double x, std::int32_t n, ErrorCode& status)
{
    if (n == INT32_MIN) return builtinFailure(ErrorCode::kNotANumber, status);
    const std::int32_t order = n < 0 ? -n : n;
    if (order >= 1024 && std::fabs(x) <= order / 8.0) {
        const bool odd = (order & 1) != 0;
        const bool negative = odd && (std::signbit(x) != (n < 0));
        return builtinResult(negative ? -0.0 : 0.0, status);
    }
    return builtinResult(jn(n, x), status);
}

double builtinBessely(double x, std::int32_t n, ErrorCode& status)
{
    if (n == INT32_MIN) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinResult(yn(n, x), status);
}

}  // namespace zuzizi
