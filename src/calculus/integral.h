// Numerical definite integration of built-in and user functions.
#pragma once

#include "base/error_code.h"
#include "language/symbol_table.h"
#include "workspace/pack.h"

namespace zuzizi {

// The integral of `function` (kinds FNCT1, UFUNC1) from `lower` to `upper` by the selected method.
// User functions are called through `functionPacks`. The stop flag ends the work with kStopped.
[[nodiscard]] bool integrate(FunctionPacks& functionPacks, const Symbol& function, double lower,
                             double upper, double& result, ErrorCode& status);

}  // namespace zuzizi
