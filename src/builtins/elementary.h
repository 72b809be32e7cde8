// Elementary built-ins: circular functions under the angle mode, hyperbolic, exponential and
// logarithmic functions, rounding and the miscellaneous functions.
#pragma once

#include <cstdint>

#include "base/error_code.h"

namespace zuzizi {

// Every function writes kOk on success and its failure code otherwise, returning 0 on failure
// (exsec returns -1). None checks its result: infinities and not-a-number are returned with kOk and
// left to the evaluator's finiteness check.
//
// "Near zero" means |v| < 2^-52 (strict; not-a-number is never near zero); "exactly 0" means v ==
// 0, which -0 satisfies too.

// Circular functions. An angle argument is taken in degrees when the context's angle mode is 1 and
// in radians otherwise; an angle result is given in the same unit.
double builtinSin(double x, ErrorCode& status);
double builtinCos(double x, ErrorCode& status);
double builtinTan(double x, ErrorCode& status);    // kNotANumber when cos is near zero
double builtinSec(double x, ErrorCode& status);    // kNotANumber when cos is near zero
double builtinCosec(double x, ErrorCode& status);  // kNotANumber when sin is near zero
double builtinCotan(double x, ErrorCode& status);  // kNotANumber when tan fails or is near zero
double builtinAsin(double x, ErrorCode& status);   // kNotANumber when |x| > 1
double builtinAcos(double x, ErrorCode& status);   // kNotANumber when |x| > 1
double builtinAtan(double x, ErrorCode& status);
double builtinAcotan(double x, ErrorCode& status);  // (-90, 0) degrees for x < 0, (0, 90] otherwise
double builtinAsec(double x, ErrorCode& status);    // kNotANumber when |x| < 1
double builtinAcosec(double x, ErrorCode& status);  // kAcosecDomain when |x| < 1
double builtinCovers(double x, ErrorCode& status);
double builtinVers(double x, ErrorCode& status);
double builtinHavers(double x, ErrorCode& status);
double builtinExsec(double x, ErrorCode& status);  // sec(x) - 1; sec's failure, returning -1
double builtinSinc(double x, ErrorCode& status);   // 1 when x itself is near zero
double builtinGd(double x, ErrorCode& status);
double builtinInvgd(double x, ErrorCode& status);  // ln(tan + sec); always kOk, -inf at cos ~ 0
double builtinDtor(double x, ErrorCode& status);   // degrees to radians, whatever the mode
double builtinRtod(double x, ErrorCode& status);   // radians to degrees, whatever the mode
// Polar angle of the point with abscissa p and ordinate q, in (-pi, pi] in the angle unit;
// kDivisionByZero when q is near zero.
double builtinAtan2(double p, double q, ErrorCode& status);

// Hyperbolic functions and their inverses, by their exponential and logarithmic formulas.
double builtinSinh(double x, ErrorCode& status);
double builtinCosh(double x, ErrorCode& status);
double builtinTanh(double x, ErrorCode& status);
double builtinSech(double x, ErrorCode& status);
double builtinCosech(double x, ErrorCode& status);  // kNotANumber when x is exactly 0
double builtinCotanh(double x, ErrorCode& status);  // kNotANumber when x is exactly 0
double builtinAsinh(double x, ErrorCode& status);
double builtinAcosh(double x, ErrorCode& status);    // kNotANumber when x < 1
double builtinAtanh(double x, ErrorCode& status);    // kNotANumber when |x| >= 1
double builtinAsech(double x, ErrorCode& status);    // kNotANumber when x <= 0 or x > 1
double builtinAcosech(double x, ErrorCode& status);  // kNotANumber when x is exactly 0
double builtinAcotanh(double x, ErrorCode& status);  // kNotANumber when |x| <= 1

// Exponential, logarithms and roots.
double builtinExp(double x, ErrorCode& status);
double builtinLn(double x, ErrorCode& status);
double builtinLog10(double x, ErrorCode& status);
double builtinSqrt(double x, ErrorCode& status);
double builtinLog(double a, double x, ErrorCode& status);  // base a first; kDivisionByZero: a == 0
double builtinAntilog(double a, double x, ErrorCode& status);        // a^x
double builtinNthroot(double x, std::int32_t n, ErrorCode& status);  // kDivisionByZero: n == 0

// Rounding, sign, extremes, remainder, random numbers and Bessel functions.
double builtinAbs(double x, ErrorCode& status);
double builtinSgn(double x, ErrorCode& status);  // -1 for x < 0, otherwise 1 (also for -0)
double builtinInt(double x, ErrorCode& status);  // truncated toward zero
double builtinFrac(double x, ErrorCode& status);
double builtinCeil(double x, ErrorCode& status);
double builtinFloor(double x, ErrorCode& status);
// x rounded to n decimals, halves away from zero; kRoundDigitsOutOfRange unless 0 <= n <= 15.
double builtinRound(double x, std::int32_t n, ErrorCode& status);
double builtinMin(double a, double b, ErrorCode& status);  // a when a <= b, otherwise b
double builtinMax(double a, double b, ErrorCode& status);  // a when a >= b, otherwise b
double builtinMod(double a, double b, ErrorCode& status);  // fmod; kDivisionByZero: b == 0
// a + u (b - a) with u in [0, 1) drawn from a generator seeded by the clock in seconds;
// kRandBoundsInverted when b <= a.
double builtinRand(double a, double b, ErrorCode& status);
// Bessel functions of integer order n at x. An order of -2^31, which has no negation in 32 bits,
// is refused with kNotANumber.
double builtinBesselj(double x, std::int32_t n, ErrorCode& status);
double builtinBessely(double x, std::int32_t n, ErrorCode& status);

// The first fraction, in [0, 1), of the subtractive generator seeded with `seed` (1 to 29998 when
// called by rand).
[[nodiscard]] double subtractiveFraction(std::int32_t seed) noexcept;

}  // namespace zuzizi
