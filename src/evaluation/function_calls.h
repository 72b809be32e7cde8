// Built-in and user functions as the calculus sees them, and the derivative and the integral as
// rule values: what both tiers compute for the rules "f'(x)" and "f$(a,b)".
#pragma once

#include <cstddef>
#include <span>

#include "base/error_code.h"
#include "language/actions.h"
#include "workspace/pack.h"
#include "workspace/symbol_table.h"

namespace zuzizi {

// The number of coordinates `function` takes: 1 for FNCT1 and UFUNC1, 2 for FNCT2 and UFUNC2, and 0
// for every other kind and for a built-in symbol that does not hold its implementation.
[[nodiscard]] std::size_t pointArity(const Symbol& function) noexcept;

// The derivative of `function` (kinds FNCT1, FNCT2, UFUNC1, UFUNC2) at `at` (one value, or two for
// the mixed second derivative) by the selected method, over the built-in's value or the user
// function called through `callUser` with `functionPacks`; the function's own codes pass through.
[[nodiscard]] bool differentiate(FunctionCalls::CallUser callUser, FunctionPacks& functionPacks,
                                 const Symbol& function, std::span<const double> at,
                                 double& result, ErrorCode& status);

// The integral of `function` (kinds FNCT1, UFUNC1) from `lower` to `upper` by the selected method,
// as differentiate above.
[[nodiscard]] bool integrate(FunctionCalls::CallUser callUser, FunctionPacks& functionPacks,
                             const Symbol& function, double lower, double upper, double& result,
                             ErrorCode& status);

// The derivative and the integral as rule values, user functions called through `calls`: the
// result, checked, or the failure's code (exhausted memory: kOutOfMemory).
[[nodiscard]] ErrorCode derivativeValue(const FunctionCalls& calls, FunctionPacks& functionPacks,
                                        const Symbol& symbol, std::span<const double> at,
                                        double& result) noexcept;
[[nodiscard]] ErrorCode integralValue(const FunctionCalls& calls, FunctionPacks& functionPacks,
                                      const Symbol& symbol, double lower, double upper,
                                      double& result) noexcept;

}  // namespace zuzizi
