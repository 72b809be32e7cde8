// Evaluation of a built-in or user function at a point.
#include "calculus/function_point.h"

#include <variant>

#include "language/driver.h"

namespace zuzizi {
namespace {

// Calls the built-in `fn` and keeps its value only when it reports success.
template <class Fn, class... Arguments>
bool callBuiltIn(Fn fn, double& value, ErrorCode& status, Arguments... arguments)
{
    // On success only `value` is written and the caller's `status` keeps what it held;
    // `computeResult` sets kOk at the end.
    ErrorCode own = ErrorCode::kOk;
    const double result = fn(arguments..., own);
    if (own != ErrorCode::kOk) {
        status = own;
        return false;
    }
    value = result;
    return true;
}

}  // namespace

std::size_t pointArity(const Symbol& function) noexcept
{
    switch (function.kind) {
        case TokenKind::FNCT1: {
            // `get_if` gives null when the symbol holds another alternative, so that case and a
            // null function pointer both count as 0 and `evaluateAt` refuses them.
            const BuiltInFn1* fn = std::get_if<BuiltInFn1>(&function.value);
            return fn != nullptr && *fn != nullptr ? 1 : 0;
        }
        case TokenKind::FNCT2: {
            const BuiltInFn2* fn = std::get_if<BuiltInFn2>(&function.value);
            return fn != nullptr && *fn != nullptr ? 2 : 0;
        }
        case TokenKind::UFUNC1:
            return 1;
        case TokenKind::UFUNC2:
            return 2;
        default:
            return 0;
    }
}

bool evaluateAt(FunctionPacks& functionPacks, const Symbol& function, std::span<const double> point,
                double& value, ErrorCode& status)
{
    // The empty test matters because a symbol of arity 0 would match an empty point (0 == 0) and
    // reach the switch.
    if (point.empty() || point.size() != pointArity(function)) {
        status = ErrorCode::kSyntaxError;
        return false;
    }
    switch (function.kind) {
        case TokenKind::FNCT1:
            // `std::get` cannot throw here, since a nonzero arity means `pointArity` found this
            // alternative with a non-null pointer.
            return callBuiltIn(std::get<BuiltInFn1>(function.value), value, status, point[0]);
        case TokenKind::FNCT2:
            return callBuiltIn(std::get<BuiltInFn2>(function.value), value, status, point[0],
                               point[1]);
        // Only UFUNC1 and UFUNC2 get here, as other kinds have arity 0.
        default:
            return callUserFunction(functionPacks, function.name, point, value, status);
    }
}

}  // namespace zuzizi
