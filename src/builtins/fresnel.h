// Fresnel integrals C and S and their two scaled variants.
#pragma once

#include "base/error_code.h"

namespace zuzizi {

// S(x) and C(x), the integrals from 0 to x of sin(pi t^2 / 2) and cos(pi t^2 / 2), both odd.
// Fails with kFresnelFailed (1624) when the power series (|x| <= 1.5) or the continued fraction
// (|x| > 1.5) misses relative tolerance 6e-8 within its step limit, which a not-a-number argument
// causes; every other argument, infinities included, succeeds. Outputs are written on success
// only.
[[nodiscard]] bool fresnelIntegrals(double x, double& sine, double& cosine,
                                    ErrorCode& status) noexcept;

// Each built-in writes kOk on success and returns the integral it names; on failure it writes
// kFresnelFailed (1624) and returns 0.0.
//   CFres(x) = C(x), SFres(x) = S(x);
//   CFres1(x) = C(x sqrt(2/pi)) = sqrt(2/pi) * integral from 0 to x of cos(t^2);
//   SFres1(x) = S(x sqrt(2/pi)) = sqrt(2/pi) * integral from 0 to x of sin(t^2);
//   CFres2(x) = C(sqrt(2x/pi)) = integral from 0 to x of cos(t)/sqrt(2 pi t), failing for x < 0;
//   SFres2(x) = S(sqrt(2x/pi)) = integral from 0 to x of sin(t)/sqrt(2 pi t), failing for x < 0.
double builtinCFres(double x, ErrorCode& status);
double builtinCFres1(double x, ErrorCode& status);
double builtinCFres2(double x, ErrorCode& status);
double builtinSFres(double x, ErrorCode& status);
double builtinSFres1(double x, ErrorCode& status);
double builtinSFres2(double x, ErrorCode& status);

}  // namespace zuzizi
