// Numerical differentiation of built-in and user functions.
#pragma once

#include <span>

#include "api/error_code.h"
#include "language/symbol_table.h"
#include "workspace/pack.h"

namespace zuzizi {

// The derivative of `function` (kinds FNCT1, FNCT2, UFUNC1, UFUNC2) at `at` (one value, or two for the
// mixed second derivative) by the selected method. User functions are called through
// `functionPacks`. The stop flag ends the work with kStopped.
[[nodiscard]] bool differentiate(PackList& functionPacks, const Symbol& function,
                                 std::span<const double> at, double& result, ErrorCode& status);

}  // namespace zuzizi
