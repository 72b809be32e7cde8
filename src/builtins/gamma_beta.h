// Gamma and beta families: gamma, log-gamma, digamma, incomplete gamma and beta, and variants.
#pragma once

#include "base/error_code.h"

namespace zuzizi {

// Every function here writes kOk on success; on failure it writes a code and returns 0. A NaN
// argument yields NaN with kOk before any check, so the caller's finiteness check reports it.
// Composite functions call their parts in the order given and pass the first failure on unchanged.

// psi(x) = Gamma'(x)/Gamma(x). Fails with kDigammaTooLarge (1290) for x > 2147483647, then
// kDigammaTooSmall (1291) for x < -2147483647, then kDigammaPole (1292) for whole x <= 0.
// Whole and half-whole |x| cost one step per unit of |x|, about 3 s at the bound.
double builtinDigamma(double x, ErrorCode& status);

// Gamma(x); the factorial x! is builtinGamma(x + 1). Fails with kGammaOverflow (1281) for x > 171,
// then kGammaPole (1280) for whole x <= 0 (either zero and -inf included).
double builtinGamma(double x, ErrorCode& status);

// ln Gamma(x) for x > 2^-52; fails with kGammalnDomain (1282) otherwise.
double builtinGammaln(double x, ErrorCode& status);

// B(a, b) = exp(lnGamma(a) + lnGamma(b) - lnGamma(a + b)), taken in that order; fails with
// kGammalnDomain (1282) when a or b is <= 2^-52.
double builtinBeta(double a, double b, ErrorCode& status);

// gamma(a, x) = Gamma(a) * P(a, x): first builtinGamma(a) (1281, 1280), then builtinGammaP.
double builtinGammalow(double a, double x, ErrorCode& status);

// P(a, x), the regularised lower incomplete gamma. Fails with kGammaLowerDomain (1286) for x < 0
// or a <= 0, then with the evaluator's code: 1282 (0 < a <= 2^-52 and x > 0),
// kGammaSeriesNotConverged (1284) for x < a + 1, kGammaFractionNotConverged (1285) otherwise.
double builtinGammaP(double a, double x, ErrorCode& status);

// Q(a, x) = 1 - P(a, x). Fails like builtinGammaP, with kGammaUpperDomain (1287) for the domain.
double builtinGammaQ(double a, double x, ErrorCode& status);

// Gamma(a, x) = Gamma(a) * Q(a, x): first builtinGamma(a) (1281, 1280), then builtinGammaQ.
double builtinGammaup(double a, double x, ErrorCode& status);

// B_x(a, b) = B(a, b) * I_x(a, b): first builtinBeta (1282), then builtinBetareg (1289, 1282,
// 1288).
double builtinBetai(double a, double b, double x, ErrorCode& status);

// I_x(a, b), the regularised incomplete beta. Fails with kBetaDomain (1289) for x outside [0, 1],
// then, for 0 < x < 1, 1282 from lnGamma of a + b, a, b in that order, then
// kBetaFractionNotConverged (1288). At x = 0 and x = 1 no lnGamma is taken.
double builtinBetareg(double a, double b, double x, ErrorCode& status);

}  // namespace zuzizi
