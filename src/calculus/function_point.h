// Evaluation of a built-in or user function at a point, shared by differentiation and integration.
#pragma once

#include <cstddef>
#include <new>
#include <span>

#include "base/error_code.h"
#include "language/symbol_table.h"
#include "workspace/pack.h"

namespace zuzizi {

// The number of coordinates `function` takes: 1 for FNCT1 and UFUNC1, 2 for FNCT2 and UFUNC2, and 0
// for every other kind and for a built-in symbol that does not hold its implementation.
[[nodiscard]] std::size_t pointArity(const Symbol& function) noexcept;

// The value of `function` at `point`, which holds pointArity(function) coordinates: the built-in's
// value, or the user function called through `functionPacks`. The function's own failure code
// passes through unchanged; a point of the wrong size gives kSyntaxError and calls nothing.
[[nodiscard]] bool evaluateAt(FunctionPacks& functionPacks, const Symbol& function,
                              std::span<const double> point, double& value, ErrorCode& status);

// Runs `compute(value, status)` and writes `result` only when it succeeds; exhausted memory
// becomes kOutOfMemory. The common end of every differentiation and integration.
template <class Compute>
[[nodiscard]] bool computeResult(double& result, ErrorCode& status, Compute&& compute) noexcept
{
    double value = 0.0;
    try {
        if (!compute(value, status)) return false;
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    result = value;
    status = ErrorCode::kOk;
    return true;
}

}  // namespace zuzizi
