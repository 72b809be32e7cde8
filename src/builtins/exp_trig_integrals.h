// Exponential integrals Ei and En, sine and cosine integrals Si and Ci, hyperbolic Shi and Chi.
#pragma once

#include <cstdint>

#include "api/error_code.h"

namespace zuzizi {

double builtinChi(double x, ErrorCode& status);
double builtinCi(double x, ErrorCode& status);
double builtinEi(double x, ErrorCode& status);
double builtinShi(double x, ErrorCode& status);
double builtinSi(double x, ErrorCode& status);
double builtinEn(double x, std::int32_t n, ErrorCode& status);

}  // namespace zuzizi
