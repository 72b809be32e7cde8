// Exponential integrals Ei and En, sine and cosine integrals Si and Ci, hyperbolic Shi and Chi.
#pragma once

#include <cstdint>

#include "base/error_code.h"

namespace zuzizi {

// Every built-in here writes kOk on success. On failure it writes the code named in its contract
// and returns 0.0 (En: -1.0). Each series and continued fraction stops at relative tolerance 6e-8
// and gives up after 1000 steps.

// Chi(x) = gamma + ln x + integral from 0 to x of (cosh t - 1)/t. kChiDomain (1623) when
// x <= 2^-52 (zero and negatives included); kIntegralSeriesNotConverged (1622) when the series
// overflows, for x above about 713, for +inf and for not-a-number.
double builtinChi(double x, ErrorCode& status);

// Ci(x) = gamma + ln x + integral from 0 to x of (cos t - 1)/t. kCiDomain (1621) when x <= 2^-52
// (zero and negatives included); kIntegralSeriesNotConverged (1622) for not-a-number;
// kSiCiFractionNotConverged (1620) for +inf.
double builtinCi(double x, ErrorCode& status);

// Ei(x), the exponential integral, for x > 0. kEiDomain (1616) when x <= 0; kEiNotConverged (1617)
// if the power series fails, which no argument causes. Not-a-number gives not-a-number with kOk;
// arguments above about 709.78 overflow to +inf with kOk, left to the caller's finiteness check.
double builtinEi(double x, ErrorCode& status);

// Shi(x) = integral from 0 to x of sinh(t)/t, odd. kIntegralSeriesNotConverged (1622) when the
// series overflows, for |x| above about 713, for infinities and for not-a-number.
double builtinShi(double x, ErrorCode& status);

// Si(x) = integral from 0 to x of sin(t)/t, odd. kIntegralSeriesNotConverged (1622) for
// not-a-number; kSiCiFractionNotConverged (1620) for infinities.
double builtinSi(double x, ErrorCode& status);

// E_n(x) = integral from 1 to infinity of exp(-x t)/t^n. kEnDomain (1618) when n < 0, x < 0, or
// x = 0 with n of 0 or 1; kEnNotConverged (1619) when the continued fraction (x > 1) or the power
// series (x <= 1) fails, which happens for +inf and, with n >= 1, for not-a-number. Returns -1.0
// on failure.
double builtinEn(double x, std::int32_t n, ErrorCode& status);

// The sine-type and cosine-type integrals of x in one pass: with `hyperbolic` clear, sine = Si(x)
// and cosine = Ci(|x|); with it set, Shi(x) and Chi(|x|). At x = 0 the cosine-type value is
// -1e30. Fails with kSiCiFractionNotConverged (1620) or kIntegralSeriesNotConverged (1622); the
// outputs are written on success only.
[[nodiscard]] bool sinCosIntegrals(double x, bool hyperbolic, double& sine, double& cosine,
                                   ErrorCode& status) noexcept;

}  // namespace zuzizi
