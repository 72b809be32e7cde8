// Numerical definite integration of built-in and user functions.
#pragma once

#include "base/error_code.h"
#include "calculus/point_function.h"

namespace zuzizi {

// The integral of `function` from `lower` to `upper` by the selected method. Fails with
// kIntegralLimitsNotIncreasing unless lower < upper, then kSyntaxErrorAtIntegral unless the
// function takes one coordinate. The stop flag ends the work with kStopped.
[[nodiscard]] bool integrate(const PointFunction& function, double lower, double upper,
                             double& result, ErrorCode& status);

}  // namespace zuzizi
