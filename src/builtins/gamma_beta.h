// Gamma and beta families: gamma, log-gamma, digamma, incomplete gamma and beta, and their variants.
#pragma once

#include "api/error_code.h"

namespace zuzizi {

double builtinDigamma(double x, ErrorCode& status);
double builtinGamma(double x, ErrorCode& status);
double builtinGammaln(double x, ErrorCode& status);
double builtinBeta(double x, double y, ErrorCode& status);
double builtinGammalow(double x, double y, ErrorCode& status);
double builtinGammaP(double x, double y, ErrorCode& status);
double builtinGammaQ(double x, double y, ErrorCode& status);
double builtinGammaup(double x, double y, ErrorCode& status);
double builtinBetai(double x, double y, double z, ErrorCode& status);
double builtinBetareg(double x, double y, double z, ErrorCode& status);

}  // namespace zuzizi
