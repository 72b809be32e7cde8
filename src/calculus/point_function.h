// The function the calculus works on: its value at a point, as a callable the evaluation supplies.
#pragma once

#include <cstddef>
#include <new>
#include <span>

#include "base/error_code.h"

namespace zuzizi {

// "The value of f at this point", resolved once per differentiation or integration: `evaluate`
// receives `target` and a point of `arity` coordinates and writes f's value, or fails with f's own
// code. `arity` is 1 or 2, or 0 for a function that can be neither differentiated nor integrated
// (then `evaluate` is never called). A plain pointer and its data, so that no point pays for a
// virtual call.
struct PointFunction {
    using Evaluate = bool (*)(const void* target, std::span<const double> point, double& value,
                              ErrorCode& status);

    Evaluate evaluate = nullptr;
    const void* target = nullptr;
    std::size_t arity = 0;

    [[nodiscard]] bool valueAt(std::span<const double> point, double& value,
                               ErrorCode& status) const
    {
        return evaluate(target, point, value, status);
    }
};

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
