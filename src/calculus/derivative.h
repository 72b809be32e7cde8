// Numerical differentiation of built-in and user functions.
#pragma once

#include <cstdint>
#include <span>

#include "base/error_code.h"
#include "language/symbol_table.h"
#include "workspace/pack.h"

namespace zuzizi {

// The interpolating-polynomial method takes at most this many samples (a point count of one more):
// its weights grow in cubic time and lose every digit long before, so no useful count comes near.
// A larger count fails with kOutOfMemory before the first sample.
inline constexpr std::int64_t kMaxPolynomialSamples = std::int64_t{1} << 20;

// The derivative of `function` (kinds FNCT1, FNCT2, UFUNC1, UFUNC2) at `at` (one value, or two for the
// mixed second derivative) by the selected method. User functions are called through
// `functionPacks`. The stop flag ends the work with kStopped.
[[nodiscard]] bool differentiate(FunctionPacks& functionPacks, const Symbol& function,
                                 std::span<const double> at, double& result, ErrorCode& status);

}  // namespace zuzizi
