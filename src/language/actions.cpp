// Evaluation actions: arithmetic, assignments, built-in and user-function calls, calculus.
#include "language/actions.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <span>

#include "builtins/gamma_beta.h"
#include "calculus/derivative.h"
#include "calculus/integral.h"
#include "language/driver.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

// 2^-52: a divisor of smaller magnitude counts as zero.
constexpr double kZeroMagnitude = 2.220446049250313e-16;

bool fail(ParseContext& ctx, ErrorCode code) noexcept
{
    if (ctx.status == ErrorCode::kOk) ctx.status = code;
    return false;
}

// Writes the value of a rule whose computation gave `code`. `value` is taken by reference: it is
// read only after the computation in the same call has written it.
bool settle(ParseContext& ctx, ErrorCode code, const double& value, double& result) noexcept
{
    if (code != ErrorCode::kOk) return fail(ctx, code);
    result = value;
    return true;
}

bool finish(ParseContext& ctx, double value, double& result) noexcept
{
    return settle(ctx, checkFinite(value), value, result);
}

// Hands the reduction to the sink of a recording parse; the rule's value is then a placeholder.
bool record(ParseContext& ctx, Reduction rule, double& result, Symbol* symbol = nullptr,
            double literal = 0.0, std::size_t count = 0) noexcept
{
    result = 0.0;
    return ctx.sink->reduce(ctx, rule, symbol, literal, count);
}

// A callee's value, or its status when it failed (a failure without a code counts as 1).
ErrorCode callResult(bool succeeded, ErrorCode status, double value, double& result) noexcept
{
    if (!succeeded || status != ErrorCode::kOk) {
        return status != ErrorCode::kOk ? status : ErrorCode::kOutOfMemory;
    }
    result = value;
    return checkFinite(value);
}

bool isWhole(double x) noexcept
{
    return std::trunc(x) == x;
}

template <class Fn>
Fn entryOf(const Symbol& symbol) noexcept
{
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

template <class Call>
ErrorCode guardedCall(double& result, Call&& call) noexcept
{
    ErrorCode status = ErrorCode::kOk;
    double value = 0.0;
    bool succeeded = false;
    try {
        succeeded = call(value, status);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
    }
    return callResult(succeeded, status, value, result);
}

std::span<const double> spanOf(std::initializer_list<double> values) noexcept
{
    return {values.begin(), values.size()};
}

}  // namespace

ErrorCode syntaxErrorStatus(std::int32_t lookahead) noexcept
{
    switch (lookahead) {
        case '$':
            return ErrorCode::kSyntaxErrorAtIntegral;
        case '\'':
            return ErrorCode::kSyntaxErrorAtDerivative;
        case ',':
            return ErrorCode::kSyntaxErrorAtComma;
        default:
            return ErrorCode::kSyntaxError;
    }
}

void reportSyntaxError(ParseContext& ctx) noexcept
{
    fail(ctx, syntaxErrorStatus(ctx.lookahead));
}

void reportStacksExhausted(ParseContext& ctx) noexcept
{
    fail(ctx, ErrorCode::kOutOfMemory);
}

// --- Rule values ---------------------------------------------------------------------------------

ErrorCode quotientValue(double a, double b, double& result) noexcept
{
    if (std::fabs(b) < kZeroMagnitude) return ErrorCode::kDivisionByZero;
    result = a / b;
    return checkFinite(result);
}

ErrorCode integerQuotientValue(double a, double b, double& result) noexcept
{
    if (!isWhole(a) || !isWhole(b)) return ErrorCode::kIntegerDivisionNotWhole;
    if (b == 0.0) return ErrorCode::kDivisionByZero;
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
    scaled = r >= 0 ? scaled + 5.0 : scaled - 5.0;
    result = std::trunc(scaled * 0.1);
    return checkFinite(result);
}

ErrorCode powerValue(double a, double b, double& result) noexcept
{
    result = std::pow(a, b);
    return checkFinite(result);
}

ErrorCode scaledValue(double a, double b, double& result) noexcept
{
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
    if (std::isnan(n)) return 0;
    if (n >= kLargest) return std::numeric_limits<std::int32_t>::max();
    if (n <= kSmallest) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(n);
}

ErrorCode builtInRealIntValue(const Symbol& symbol, double x, double n, double& result) noexcept
{
    return applyBuiltIn<BuiltInFnRealInt>(symbol, result, x, saturatingTruncation(n));
}

ErrorCode derivativeValue(FunctionPacks& functionPacks, const Symbol& symbol,
                          std::span<const double> at, double& result) noexcept
{
    return guardedCall(result, [&](double& value, ErrorCode& status) {
        return differentiate(functionPacks, symbol, at, value, status);
    });
}

ErrorCode integralValue(FunctionPacks& functionPacks, const Symbol& symbol, double lower,
                        double upper, double& result) noexcept
{
    return guardedCall(result, [&](double& value, ErrorCode& status) {
        return integrate(functionPacks, symbol, lower, upper, value, status);
    });
}

// --- Rule actions --------------------------------------------------------------------------------

bool number(ParseContext& ctx, double literal, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kNumber, result, nullptr, literal);
    return finish(ctx, literal, result);
}

bool constant(ParseContext& ctx, const Symbol* symbol, double& result) noexcept
{
    if (ctx.sink != nullptr) {
        return record(ctx, Reduction::kConstant, result, const_cast<Symbol*>(symbol));
    }
    double value = 0.0;
    return settle(ctx, symbolValue(*symbol, value), value, result);
}

bool variable(ParseContext& ctx, const Symbol* symbol, double& result) noexcept
{
    if (ctx.sink != nullptr) {
        return record(ctx, Reduction::kVariable, result, const_cast<Symbol*>(symbol));
    }
    double value = 0.0;
    return settle(ctx, symbolValue(*symbol, value), value, result);
}

bool assignVariable(ParseContext& ctx, Symbol* symbol, double value, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kAssign, result, symbol);
    symbol->value = value;
    if (Expression* statement = findExpression(ctx.pack, symbol->name)) statement->value = value;
    return finish(ctx, value, result);
}

bool callBuiltIn(ParseContext& ctx, const Symbol* symbol, double x, double& result) noexcept
{
    if (ctx.sink != nullptr) {
        return record(ctx, Reduction::kBuiltIn1, result, const_cast<Symbol*>(symbol));
    }
    double value = 0.0;
    return settle(ctx, builtInValue(*symbol, x, value), value, result);
}

bool callBuiltIn(ParseContext& ctx, const Symbol* symbol, double x, double y,
                 double& result) noexcept
{
    if (ctx.sink != nullptr) {
        return record(ctx, Reduction::kBuiltIn2, result, const_cast<Symbol*>(symbol));
    }
    double value = 0.0;
    return settle(ctx, builtInValue(*symbol, x, y, value), value, result);
}

bool callBuiltIn(ParseContext& ctx, const Symbol* symbol, double x, double y, double z,
                 double& result) noexcept
{
    if (ctx.sink != nullptr) {
        return record(ctx, Reduction::kBuiltIn3, result, const_cast<Symbol*>(symbol));
    }
    double value = 0.0;
    return settle(ctx, builtInValue(*symbol, x, y, z, value), value, result);
}

bool callBuiltInRealInt(ParseContext& ctx, const Symbol* symbol, double x, double n,
                        double& result) noexcept
{
    if (ctx.sink != nullptr) {
        return record(ctx, Reduction::kBuiltInRealInt, result, const_cast<Symbol*>(symbol));
    }
    double value = 0.0;
    return settle(ctx, builtInRealIntValue(*symbol, x, n, value), value, result);
}

bool callUser(ParseContext& ctx, const Symbol* symbol, std::initializer_list<double> arguments,
              double& result) noexcept
{
    if (ctx.sink != nullptr) {
        return record(ctx, Reduction::kUserFunction, result, const_cast<Symbol*>(symbol), 0.0,
                      arguments.size());
    }
    double value = 0.0;
    ErrorCode code = userFunctionValue(ctx.functionPacks, *symbol, spanOf(arguments), value);
    return settle(ctx, code, value, result);
}

bool derivative(ParseContext& ctx, const Symbol* symbol, std::initializer_list<double> at,
                double& result) noexcept
{
    if (ctx.sink != nullptr) {
        return record(ctx, Reduction::kDerivative, result, const_cast<Symbol*>(symbol), 0.0,
                      at.size());
    }
    double value = 0.0;
    ErrorCode code = derivativeValue(ctx.functionPacks, *symbol, spanOf(at), value);
    return settle(ctx, code, value, result);
}

bool integral(ParseContext& ctx, const Symbol* symbol, double lower, double upper,
              double& result) noexcept
{
    if (ctx.sink != nullptr) {
        return record(ctx, Reduction::kIntegral, result, const_cast<Symbol*>(symbol));
    }
    double value = 0.0;
    ErrorCode code = integralValue(ctx.functionPacks, *symbol, lower, upper, value);
    return settle(ctx, code, value, result);
}

bool add(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kAdd, result);
    double value = 0.0;
    return settle(ctx, sumValue(a, b, value), value, result);
}

bool subtract(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kSubtract, result);
    double value = 0.0;
    return settle(ctx, differenceValue(a, b, value), value, result);
}

bool multiply(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kMultiply, result);
    double value = 0.0;
    return settle(ctx, productValue(a, b, value), value, result);
}

bool divide(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kDivide, result);
    double value = 0.0;
    return settle(ctx, quotientValue(a, b, value), value, result);
}

bool integerDivide(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kIntegerDivide, result);
    double value = 0.0;
    return settle(ctx, integerQuotientValue(a, b, value), value, result);
}

bool remainder(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kRemainder, result);
    double value = 0.0;
    return settle(ctx, remainderValue(a, b, value), value, result);
}

bool negate(ParseContext& ctx, double a, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kNegate, result);
    double value = 0.0;
    return settle(ctx, negationValue(a, value), value, result);
}

bool power(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kPower, result);
    double value = 0.0;
    return settle(ctx, powerValue(a, b, value), value, result);
}

bool group(ParseContext& ctx, double a, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kGroup, result);
    return finish(ctx, a, result);
}

bool scaleByPowerOfTen(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kScale, result);
    double value = 0.0;
    return settle(ctx, scaledValue(a, b, value), value, result);
}

bool powerOfTen(ParseContext& ctx, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kPowerOfTen, result);
    double value = 0.0;
    return settle(ctx, powerOfTenValue(b, value), value, result);
}

bool factorial(ParseContext& ctx, double a, double& result) noexcept
{
    if (ctx.sink != nullptr) return record(ctx, Reduction::kFactorial, result);
    double value = 0.0;
    return settle(ctx, factorialValue(a, value), value, result);
}

bool dropValue(ParseContext& ctx) noexcept
{
    double unused = 0.0;
    return ctx.sink == nullptr || record(ctx, Reduction::kDropValue, unused);
}

}  // namespace zuzizi
