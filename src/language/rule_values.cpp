// The arithmetic of the grammar's rules: operators, built-in calls, factorial.
#include "language/rule_values.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "builtins/gamma_beta.h"

namespace zuzizi {
namespace {

// 2^-52: a divisor of smaller magnitude counts as zero.
constexpr double kZeroMagnitude = 2.220446049250313e-16;

// An infinity counts as whole and a NaN does not, so an infinite operand passes this test and is
// caught later by checkFinite.
bool isWhole(double x) noexcept
{
    return std::trunc(x) == x;
}

template <class Fn>
Fn entryOf(const Symbol& symbol) noexcept
{
    // The type must match exactly: a symbol holding a two-argument entry yields null when asked
    // for a one-argument one.
    const Fn* entry = std::get_if<Fn>(&symbol.value);
    return entry != nullptr ? *entry : nullptr;
}

// A built-in's value; a symbol without an implementation is not callable.
template <class Fn, class... Args>
ErrorCode applyBuiltIn(const Symbol& symbol, double& result, Args... args) noexcept
{
    Fn entry = entryOf<Fn>(symbol);
    if (entry == nullptr) return ErrorCode::kUnknownName;
    ErrorCode status = ErrorCode::kOk;
    double value = entry(args..., status);
    return callResult(true, status, value, result);
}

}  // namespace

ErrorCode callResult(bool succeeded, ErrorCode status, double value, double& result) noexcept
{
    // The callee's own code wins over the value, and `result` stays untouched on this path. A
    // value that is not finite is still stored below before its code is returned.
    if (!succeeded || status != ErrorCode::kOk) {
        return status != ErrorCode::kOk ? status : ErrorCode::kOutOfMemory;
    }
    result = value;
    return checkFinite(value);
}

ErrorCode quotientValue(double a, double b, double& result) noexcept
{
    // A divisor of 1e-16 is refused while 1e-15 divides. A NaN divisor fails this comparison and
    // comes out of the division as kNotANumber.
    if (std::fabs(b) < kZeroMagnitude) return ErrorCode::kDivisionByZero;
    result = a / b;
    return checkFinite(result);
}

ErrorCode integerQuotientValue(double a, double b, double& result) noexcept
{
    if (!isWhole(a) || !isWhole(b)) return ErrorCode::kIntegerDivisionNotWhole;
    if (b == 0.0) return ErrorCode::kDivisionByZero;
    // Rounds down, not toward zero: -7 by 2 gives -4, while remainderValue(-7, 2) gives -1, so
    // neither can be derived from the other.
    result = std::floor(a / b);
    return checkFinite(result);
}

ErrorCode remainderValue(double a, double b, double& result) noexcept
{
    if (!isWhole(a) || !isWhole(b)) return ErrorCode::kRemainderNotWhole;
    if (b == 0.0) return ErrorCode::kDivisionByZero;
    // fmod is exact and keeps the sign of a; truncating (10r ± 5) / 10 gives r back, rounded the
    // same way for remainders too large for 10r ± 5 to be exact.
    double r = std::fmod(a, b);
    double scaled = 10.0 * r;
    // The 5 must carry the sign of r. For -7 and 3, r is -1, scaled becomes -15 and truncates to
    // -1; adding +5 instead would give -5 and lose the remainder.
    scaled = r >= 0 ? scaled + 5.0 : scaled - 5.0;
    result = std::trunc(scaled * 0.1);
    return checkFinite(result);
}

ErrorCode powerValue(double a, double b, double& result) noexcept
{
    // No domain test comes first: a negative base with a fractional exponent gives NaN, and the
    // check turns it into kNotANumber.
    result = std::pow(a, b);
    return checkFinite(result);
}

ErrorCode scaledValue(double a, double b, double& result) noexcept
{
    // An overflowing power decides the outcome even for a = 0: with b = 400 the product is 0 times
    // infinity, hence kNotANumber.
    double scale = std::pow(10.0, b);
    result = a * scale;
    return checkFinite(result);
}

ErrorCode powerOfTenValue(double b, double& result) noexcept
{
    result = std::pow(10.0, b);
    return checkFinite(result);
}

ErrorCode factorialValue(double a, double& result) noexcept
{
    ErrorCode status = ErrorCode::kOk;
    double value = builtinGamma(a + 1.0, status);
    return callResult(true, status, value, result);
}

ErrorCode builtInValue(const Symbol& symbol, double x, double& result) noexcept
{
    return applyBuiltIn<BuiltInFn1>(symbol, result, x);
}

ErrorCode builtInValue(const Symbol& symbol, double x, double y, double& result) noexcept
{
    return applyBuiltIn<BuiltInFn2>(symbol, result, x, y);
}

ErrorCode builtInValue(const Symbol& symbol, double x, double y, double z, double& result) noexcept
{
    return applyBuiltIn<BuiltInFn3>(symbol, result, x, y, z);
}

std::int32_t saturatingTruncation(double n) noexcept
{
    constexpr double kLargest = std::numeric_limits<std::int32_t>::max();
    constexpr double kSmallest = std::numeric_limits<std::int32_t>::min();
    // NaN must be caught first, since it fails both comparisons below and would reach the cast,
    // which is undefined for values outside the target range. 3e9 becomes 2147483647 and -2.9
    // becomes -2.
    if (std::isnan(n)) return 0;
    if (n >= kLargest) return std::numeric_limits<std::int32_t>::max();
    if (n <= kSmallest) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(n);
}

ErrorCode builtInRealIntValue(const Symbol& symbol, double x, double n, double& result) noexcept
{
    return applyBuiltIn<BuiltInFnRealInt>(symbol, result, x, saturatingTruncation(n));
}

}  // namespace zuzizi
