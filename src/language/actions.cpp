// Evaluation actions: arithmetic, assignments, built-in and user-function calls, calculus.
#include "language/actions.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <string_view>

#include "builtins/gamma_beta.h"
#include "calculus/derivative.h"
#include "calculus/integral.h"
#include "language/driver.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

// 2^-52: a divisor of smaller magnitude counts as zero.
constexpr double kZeroMagnitude = 2.220446049250313e-16;

// The name the lexer stood on at `start`: letters and underscores, then digits.
std::string_view nameAt(std::string_view text, std::size_t start) noexcept
{
    auto letter = [&](std::size_t i) {
        return i < text.size() &&
               (std::isalpha(static_cast<unsigned char>(text[i])) != 0 || text[i] == '_');
    };
    std::size_t end = start;
    while (letter(end)) ++end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) ++end;
    return start < end ? text.substr(start, end - start) : std::string_view();
}

// Records the first failure of the parse; only a top-level parse carries a report to fill.
bool record(ParseContext& ctx, ErrorCode code, std::string_view name) noexcept
{
    if (ctx.status != ErrorCode::kOk) return false;
    ctx.status = code;
    if (ctx.failure == nullptr) return false;
    ctx.failure->offset = ctx.tokenStart;
    try {
        ctx.failure->name.assign(name);
    } catch (const std::bad_alloc&) {
        ctx.status = ErrorCode::kOutOfMemory;  // as every exhaustion during an evaluation
    }
    return false;
}

// An evaluation failure; a check computes nothing, so nothing it computes can fail.
bool fail(ParseContext& ctx, ErrorCode code, std::string_view name = {}) noexcept
{
    return ctx.checking || record(ctx, code, name);
}

// A check stands in for every call with 0: no built-in or user function runs.
bool skipCall(double& result) noexcept
{
    result = 0.0;
    return true;
}

bool finish(ParseContext& ctx, double value, double& result) noexcept
{
    ErrorCode code = checkFinite(value);
    if (code != ErrorCode::kOk) return fail(ctx, code);
    result = value;
    return true;
}

// A callee's value, or its status when it failed (a failure without a code counts as 1); the
// callee's name is the name at fault.
bool finishCall(ParseContext& ctx, const Symbol* callee, bool succeeded, ErrorCode status,
                double value, double& result) noexcept
{
    std::string_view name = callee != nullptr ? std::string_view(callee->name) : std::string_view();
    if (!succeeded || status != ErrorCode::kOk) {
        return fail(ctx, status != ErrorCode::kOk ? status : ErrorCode::kOutOfMemory, name);
    }
    ErrorCode code = checkFinite(value);
    if (code != ErrorCode::kOk) return fail(ctx, code, name);
    result = value;
    return true;
}

bool isWhole(double x) noexcept
{
    return std::trunc(x) == x;
}

template <class Fn>
Fn entryOf(const Symbol* symbol) noexcept
{
    const Fn* entry = std::get_if<Fn>(&symbol->value);
    return entry != nullptr ? *entry : nullptr;
}

// A built-in's value; a symbol without an implementation is not callable.
template <class Fn, class... Args>
bool applyBuiltIn(ParseContext& ctx, const Symbol* symbol, double& result, Args... args) noexcept
{
    if (ctx.checking) return skipCall(result);
    Fn entry = entryOf<Fn>(symbol);
    if (entry == nullptr) return fail(ctx, ErrorCode::kUnknownName, symbol->name);
    ErrorCode status = ErrorCode::kOk;
    double value = entry(args..., status);
    return finishCall(ctx, symbol, true, status, value, result);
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

void reportLexicalError(ParseContext& ctx, ErrorCode status) noexcept
{
    bool aboutName = status == ErrorCode::kUnknownName || status == ErrorCode::kNameTooLong ||
                     status == ErrorCode::kFunctionWithoutParenthesis ||
                     status == ErrorCode::kDerivativeWithoutParenthesis ||
                     status == ErrorCode::kIntegralWithoutParenthesis;
    (void)record(ctx, status, aboutName ? nameAt(ctx.text, ctx.tokenStart) : std::string_view());
}

void reportSyntaxError(ParseContext& ctx) noexcept
{
    (void)record(ctx, syntaxErrorStatus(ctx.lookahead), {});
}

void reportStacksExhausted(ParseContext& ctx) noexcept
{
    (void)record(ctx, ErrorCode::kOutOfMemory, {});
}

ErrorCode checkFinite(double value) noexcept
{
    if (std::isnan(value)) return ErrorCode::kNotANumber;
    if (std::isinf(value)) return value < 0 ? ErrorCode::kMinusInfinity : ErrorCode::kPlusInfinity;
    return ErrorCode::kOk;
}

bool number(ParseContext& ctx, double literal, double& result) noexcept
{
    return finish(ctx, literal, result);
}

bool constant(ParseContext& ctx, const Symbol* symbol, double& result) noexcept
{
    const double* value = std::get_if<double>(&symbol->value);
    return finish(ctx, value != nullptr ? *value : 0.0, result);
}

bool variable(ParseContext& ctx, const Symbol* symbol, double& result) noexcept
{
    return constant(ctx, symbol, result);
}

bool assignVariable(ParseContext& ctx, Symbol* symbol, double value, double& result) noexcept
{
    if (ctx.checking) return skipCall(result);
    symbol->value = value;
    if (Expression* statement = findExpression(ctx.pack, symbol->name)) statement->value = value;
    return finish(ctx, value, result);
}

bool callBuiltIn(ParseContext& ctx, const Symbol* symbol, double x, double& result) noexcept
{
    return applyBuiltIn<BuiltInFn1>(ctx, symbol, result, x);
}

bool callBuiltIn(ParseContext& ctx, const Symbol* symbol, double x, double y,
                 double& result) noexcept
{
    return applyBuiltIn<BuiltInFn2>(ctx, symbol, result, x, y);
}

bool callBuiltIn(ParseContext& ctx, const Symbol* symbol, double x, double y, double z,
                 double& result) noexcept
{
    return applyBuiltIn<BuiltInFn3>(ctx, symbol, result, x, y, z);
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

bool callBuiltInRealInt(ParseContext& ctx, const Symbol* symbol, double x, double n,
                        double& result) noexcept
{
    return applyBuiltIn<BuiltInFnRealInt>(ctx, symbol, result, x, saturatingTruncation(n));
}

bool callUser(ParseContext& ctx, const Symbol* symbol, std::initializer_list<double> arguments,
              double& result) noexcept
{
    if (ctx.checking) return skipCall(result);
    ErrorCode status = ErrorCode::kOk;
    double value = 0.0;
    bool succeeded = false;
    try {
        succeeded = callUserFunction(ctx.functionPacks, symbol->name,
                                     std::span<const double>(arguments.begin(), arguments.size()),
                                     value, status);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
    }
    return finishCall(ctx, symbol, succeeded, status, value, result);
}

bool derivative(ParseContext& ctx, const Symbol* symbol, std::initializer_list<double> at,
                double& result) noexcept
{
    if (ctx.checking) return skipCall(result);
    ErrorCode status = ErrorCode::kOk;
    double value = 0.0;
    bool succeeded = false;
    try {
        succeeded = differentiate(ctx.functionPacks, *symbol,
                                  std::span<const double>(at.begin(), at.size()), value, status);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
    }
    return finishCall(ctx, symbol, succeeded, status, value, result);
}

bool integral(ParseContext& ctx, const Symbol* symbol, double lower, double upper,
              double& result) noexcept
{
    if (ctx.checking) return skipCall(result);
    ErrorCode status = ErrorCode::kOk;
    double value = 0.0;
    bool succeeded = false;
    try {
        succeeded = integrate(ctx.functionPacks, *symbol, lower, upper, value, status);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
    }
    return finishCall(ctx, symbol, succeeded, status, value, result);
}

bool add(ParseContext& ctx, double a, double b, double& result) noexcept
{
    return finish(ctx, a + b, result);
}

bool subtract(ParseContext& ctx, double a, double b, double& result) noexcept
{
    return finish(ctx, a - b, result);
}

bool multiply(ParseContext& ctx, double a, double b, double& result) noexcept
{
    return finish(ctx, a * b, result);
}

bool divide(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (std::fabs(b) < kZeroMagnitude) return fail(ctx, ErrorCode::kDivisionByZero);
    return finish(ctx, a / b, result);
}

bool integerDivide(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (!isWhole(a) || !isWhole(b)) return fail(ctx, ErrorCode::kIntegerDivisionNotWhole);
    if (b == 0.0) return fail(ctx, ErrorCode::kDivisionByZero);
    return finish(ctx, std::floor(a / b), result);
}

bool remainder(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (!isWhole(a) || !isWhole(b)) return fail(ctx, ErrorCode::kRemainderNotWhole);
    if (b == 0.0) return fail(ctx, ErrorCode::kDivisionByZero);
    // fmod is exact and keeps the sign of a; truncating (10r ± 5) / 10 gives r back, rounded the
    // same way for remainders too large for 10r ± 5 to be exact.
    double r = std::fmod(a, b);
    double scaled = 10.0 * r;
    scaled = r >= 0 ? scaled + 5.0 : scaled - 5.0;
    return finish(ctx, std::trunc(scaled * 0.1), result);
}

bool negate(ParseContext& ctx, double a, double& result) noexcept
{
    return finish(ctx, -a, result);
}

bool power(ParseContext& ctx, double a, double b, double& result) noexcept
{
    return finish(ctx, std::pow(a, b), result);
}

bool group(ParseContext& ctx, double a, double& result) noexcept
{
    return finish(ctx, a, result);
}

bool scaleByPowerOfTen(ParseContext& ctx, double a, double b, double& result) noexcept
{
    double scale = std::pow(10.0, b);
    return finish(ctx, a * scale, result);
}

bool powerOfTen(ParseContext& ctx, double b, double& result) noexcept
{
    return finish(ctx, std::pow(10.0, b), result);
}

bool factorial(ParseContext& ctx, double a, double& result) noexcept
{
    if (ctx.checking) return skipCall(result);
    ErrorCode status = ErrorCode::kOk;
    double value = builtinGamma(a + 1.0, status);
    return finishCall(ctx, nullptr, true, status, value, result);
}

}  // namespace zuzizi
