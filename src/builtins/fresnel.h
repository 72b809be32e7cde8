// Fresnel integrals C and S and their two scaled variants.
#pragma once

#include "api/error_code.h"

namespace zuzizi {

double builtinCFres(double x, ErrorCode& status);
double builtinCFres1(double x, ErrorCode& status);
double builtinCFres2(double x, ErrorCode& status);
double builtinSFres(double x, ErrorCode& status);
double builtinSFres1(double x, ErrorCode& status);
double builtinSFres2(double x, ErrorCode& status);

}  // namespace zuzizi
