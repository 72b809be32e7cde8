// Numerical differentiation of built-in and user functions.
#pragma once

#include <cstdint>
#include <span>

#include "base/error_code.h"
#include "calculus/point_function.h"

namespace zuzizi {

// The interpolating-polynomial method takes at most this many samples (a point count of one more):
// its weights grow in cubic time and lose every digit long before, so no useful count comes near.
// A larger count fails with kOutOfMemory before the first sample.
inline constexpr std::int64_t kMaxPolynomialSamples = std::int64_t{1} << 20;

// The derivative of `function` at `at` (one value, or two for the mixed second derivative) by the
// selected method; kDerivativeMethodRejectsKind when the method does not take a function of that
// arity or `at` has another size. The stop flag ends the work with kStopped.
[[nodiscard]] bool differentiate(const PointFunction& function, std::span<const double> at,
                                 double& result, ErrorCode& status);

}  // namespace zuzizi
