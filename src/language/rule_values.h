// The arithmetic of the grammar's rules, shared by the reference tier's actions and the runner.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <variant>

#include "base/error_code.h"
#include "workspace/pack.h"
#include "workspace/symbol_table.h"

namespace zuzizi {

// kMinusInfinity, kPlusInfinity, kNotANumber, or kOk for a finite value.
[[nodiscard]] inline ErrorCode checkFinite(double value) noexcept
{
    if (std::isnan(value)) return ErrorCode::kNotANumber;
    if (std::isinf(value)) return value < 0 ? ErrorCode::kMinusInfinity : ErrorCode::kPlusInfinity;
    return ErrorCode::kOk;
}

// --- Rule values ---------------------------------------------------------------------------------
// Each writes the rule's value to `result` and returns checkFinite of it, or the rule's own failure
// code.

[[nodiscard]] inline ErrorCode sumValue(double a, double b, double& result) noexcept
{
    result = a + b;
    return checkFinite(result);
}
[[nodiscard]] inline ErrorCode differenceValue(double a, double b, double& result) noexcept
{
    result = a - b;
    return checkFinite(result);
}
[[nodiscard]] inline ErrorCode productValue(double a, double b, double& result) noexcept
{
    result = a * b;
    return checkFinite(result);
}
[[nodiscard]] inline ErrorCode negationValue(double a, double& result) noexcept
{
    result = -a;
    return checkFinite(result);
}
// kDivisionByZero when |b| is below 2^-52.
[[nodiscard]] ErrorCode quotientValue(double a, double b, double& result) noexcept;
// floor(a / b) of whole numbers: kIntegerDivisionNotWhole, then kDivisionByZero for b = 0.
[[nodiscard]] ErrorCode integerQuotientValue(double a, double b, double& result) noexcept;
// fmod of whole numbers, with the sign of a: kRemainderNotWhole, then kDivisionByZero for b = 0.
[[nodiscard]] ErrorCode remainderValue(double a, double b, double& result) noexcept;
[[nodiscard]] ErrorCode powerValue(double a, double b, double& result) noexcept;
// a × 10^b, the power computed first.
[[nodiscard]] ErrorCode scaledValue(double a, double b, double& result) noexcept;
[[nodiscard]] ErrorCode powerOfTenValue(double b, double& result) noexcept;
// gamma(a + 1), with the gamma function's own codes.
[[nodiscard]] ErrorCode factorialValue(double a, double& result) noexcept;
// The value of a built-in held in `symbol`; a symbol without an implementation gives kUnknownName.
[[nodiscard]] ErrorCode builtInValue(const Symbol& symbol, double x, double& result) noexcept;
[[nodiscard]] ErrorCode builtInValue(const Symbol& symbol, double x, double y,
                                     double& result) noexcept;
[[nodiscard]] ErrorCode builtInValue(const Symbol& symbol, double x, double y, double z,
                                     double& result) noexcept;
// The second argument saturates to the 32-bit range, then is truncated toward zero.
[[nodiscard]] std::int32_t saturatingTruncation(double n) noexcept;
[[nodiscard]] ErrorCode builtInRealIntValue(const Symbol& symbol, double x, double n,
                                            double& result) noexcept;
// A user function or constant at 0 to 3 arguments, called by `call` (a caller of callUserFunction's
// contract): its value, checked, or its code (a failure without a code counts as kOutOfMemory).
// Inline: nested calls of user functions then take one frame fewer per level.
template <class Call>
[[nodiscard]] inline ErrorCode userFunctionValue(Call&& call, FunctionPacks& functionPacks,
                                                 const Symbol& symbol,
                                                 std::span<const double> arguments,
                                                 double& result) noexcept
{
    ErrorCode status = ErrorCode::kOk;
    double value = 0.0;
    if (!call(functionPacks, symbol.name, arguments, value, status) || status != ErrorCode::kOk) {
        return status != ErrorCode::kOk ? status : ErrorCode::kOutOfMemory;
    }
    result = value;
    return checkFinite(value);
}
// A callee's value, checked, or its status when it failed (a failure without a code counts as
// kOutOfMemory).
[[nodiscard]] ErrorCode callResult(bool succeeded, ErrorCode status, double value,
                                   double& result) noexcept;
// The value of a variable or constant symbol (0 when it holds no number), checked.
[[nodiscard]] inline ErrorCode symbolValue(const Symbol& symbol, double& result) noexcept
{
    const double* value = std::get_if<double>(&symbol.value);
    result = value != nullptr ? *value : 0.0;
    return checkFinite(result);
}

}  // namespace zuzizi
