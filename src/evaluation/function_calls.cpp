// Built-in and user functions at a point for the calculus, each kind resolved once per call.
#include "evaluation/function_calls.h"

#include <new>
#include <string_view>
#include <variant>

#include "calculus/derivative.h"
#include "calculus/integral.h"
#include "calculus/point_function.h"

namespace zuzizi {
namespace {

// A user function as the calculus calls it: its name, called by `callUser` with `functionPacks`.
struct UserTarget {
    FunctionCalls::CallUser callUser;
    // Borrowed, like the name below: the target owns neither, so the packs and the symbol must
    // stay alive until the calculus returns.
    FunctionPacks& functionPacks;
    std::string_view name;
};

// Calls the built-in `fn` and keeps its value only when it reports success.
template <class Fn, class... Arguments>
bool callBuiltIn(Fn fn, double& value, ErrorCode& status, Arguments... arguments)
{
    // A status local to this call, so success leaves the caller's `status` untouched and failure
    // leaves `value` untouched.
    ErrorCode own = ErrorCode::kOk;
    const double result = fn(arguments..., own);
    if (own != ErrorCode::kOk) {
        status = own;
        return false;
    }
    value = result;
    return true;
}

// `target` is the address of the function pointer held in the symbol's variant, not the function
// itself, hence the extra dereference. `point` must hold at least one value.
bool builtIn1At(const void* target, std::span<const double> point, double& value,
                ErrorCode& status)
{
    return callBuiltIn(*static_cast<const BuiltInFn1*>(target), value, status, point[0]);
}

bool builtIn2At(const void* target, std::span<const double> point, double& value,
                ErrorCode& status)
{
    return callBuiltIn(*static_cast<const BuiltInFn2*>(target), value, status, point[0], point[1]);
}

// Passes the whole point on, so one adapter serves user functions of one and of two arguments.
bool userFunctionAt(const void* target, std::span<const double> point, double& value,
                    ErrorCode& status)
{
    const UserTarget& user = *static_cast<const UserTarget*>(target);
    return user.callUser(user.functionPacks, user.name, point, value, status);
}

// `function` as the calculus sees it, its kind resolved once: the built-in's entry is called
// directly, a user function through `user`, which must outlive the result.
PointFunction pointFunction(const Symbol& function, const UserTarget& user) noexcept
{
    // A nonzero arity also proves that the variant holds the matching, non-null entry, so the
    // `get_if` results below need no check of their own.
    const std::size_t arity = pointArity(function);
    if (arity == 0) return {};
    switch (function.kind) {
        case TokenKind::FNCT1:
            return {builtIn1At, std::get_if<BuiltInFn1>(&function.value), arity};
        case TokenKind::FNCT2:
            return {builtIn2At, std::get_if<BuiltInFn2>(&function.value), arity};
        // Only UFUNC1 and UFUNC2 get here, since every other kind has arity 0 and has already
        // returned the empty function.
        default:
            return {userFunctionAt, &user, arity};
    }
}

// Turns a call that reports through a bool and a status, and may throw, into one returned code.
// Only `std::bad_alloc` is translated; any other exception would leave a noexcept function and
// terminate the program.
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

}  // namespace

// Gives 0 for whatever cannot be called at a point: another kind, a variant holding another type,
// or a null entry. An FNCT2 symbol with a null pointer thus gives 0, not 2.
std::size_t pointArity(const Symbol& function) noexcept
{
    switch (function.kind) {
        case TokenKind::FNCT1: {
            const BuiltInFn1* fn = std::get_if<BuiltInFn1>(&function.value);
            return fn != nullptr && *fn != nullptr ? 1 : 0;
        }
        case TokenKind::FNCT2: {
            const BuiltInFn2* fn = std::get_if<BuiltInFn2>(&function.value);
            return fn != nullptr && *fn != nullptr ? 2 : 0;
        }
        // The kind alone decides here; whether a pack of that name exists only shows when
        // `callUser` runs.
        case TokenKind::UFUNC1:
            return 1;
        case TokenKind::UFUNC2:
            return 2;
        default:
            return 0;
    }
}

bool differentiate(FunctionCalls::CallUser callUser, FunctionPacks& functionPacks,
                   const Symbol& function, std::span<const double> at, double& result,
                   ErrorCode& status)
{
    // `user` stays on this frame because the point function keeps its address; the calculus call
    // must finish before this returns. The PointFunction argument selects the calculus overload,
    // so this does not recurse.
    const UserTarget user{callUser, functionPacks, function.name};
    return differentiate(pointFunction(function, user), at, result, status);
}

bool integrate(FunctionCalls::CallUser callUser, FunctionPacks& functionPacks,
               const Symbol& function, double lower, double upper, double& result,
               ErrorCode& status)
{
    const UserTarget user{callUser, functionPacks, function.name};
    return integrate(pointFunction(function, user), lower, upper, result, status);
}

ErrorCode derivativeValue(const FunctionCalls& calls, FunctionPacks& functionPacks,
                          const Symbol& symbol, std::span<const double> at, double& result) noexcept
{
    // The lambda writes to the guard's own `value` and `status`, so a failed or throwing
    // calculation cannot leave a partial value in `result` directly; `result` is handed only to
    // `callResult`.
    return guardedCall(result, [&](double& value, ErrorCode& status) {
        return differentiate(calls.callUser, functionPacks, symbol, at, value, status);
    });
}

ErrorCode integralValue(const FunctionCalls& calls, FunctionPacks& functionPacks,
                        const Symbol& symbol, double lower, double upper, double& result) noexcept
{
    return guardedCall(result, [&](double& value, ErrorCode& status) {
        return integrate(calls.callUser, functionPacks, symbol, lower, upper, value, status);
    });
}

}  // namespace zuzizi
