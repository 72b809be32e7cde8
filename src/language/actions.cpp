// The grammar's actions: each rule computed, handed to the recording sink, or skipped in a check.
#include "language/actions.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>

#include "workspace/statements.h"

namespace zuzizi {
namespace {

// Records the first failure of the parse; only a top-level parse carries a report to fill.
bool record(ParseContext& ctx, ErrorCode code, std::string_view name) noexcept
{
    // Only the first failure is kept: later ones leave its status, offset and name alone. The
    // false returned on each path lets an action return this call directly and so end the parse.
    if (ctx.status != ErrorCode::kOk) return false;
    ctx.status = code;
    if (ctx.failure == nullptr) return false;
    // The offset is where the last token read begins its scan, not the place of the operand that
    // caused the failure.
    ctx.failure->offset = ctx.tokenStart;
    // Copying the name may allocate, and an exception leaving a noexcept function would end the
    // process, so exhaustion becomes a status.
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
    // In a check this returns true and records nothing. finish and settle then return before
    // assigning, so `result` keeps whatever the caller had in it.
    return ctx.checking || record(ctx, code, name);
}

// A check stands in for every call with 0: no built-in or user function runs.
bool skipCall(double& result) noexcept
{
    result = 0.0;
    return true;
}

// For values that come with no code of their own, such as literals, groups and assigned values;
// computed values go through settle instead.
bool finish(ParseContext& ctx, double value, double& result) noexcept
{
    ErrorCode code = checkFinite(value);
    if (code != ErrorCode::kOk) return fail(ctx, code);
    result = value;
    return true;
}

// Writes the value of a rule whose computation gave `code`; `name` is the name at fault when it
// failed. `value` is taken by reference: it is read only after the computation in the same call
// has written it.
bool settle(ParseContext& ctx, ErrorCode code, const double& value, double& result,
            std::string_view name = {}) noexcept
{
    // `result` is written on success only. With `value` passed by copy, the initial 0.0 could be
    // taken before the computation ran, because C++ does not fix the order in which arguments are
    // evaluated.
    if (code != ErrorCode::kOk) return fail(ctx, code, name);
    result = value;
    return true;
}

// Hands the reduction to the sink of a recording parse; the rule's value is then a placeholder.
bool recordReduction(ParseContext& ctx, Reduction rule, double& result,
                     const Symbol* symbol = nullptr, double literal = 0.0,
                     std::size_t count = 0) noexcept
{
    // Gives the rules further up a defined operand to pass along; their own sink test returns
    // before they would compute with it.
    result = 0.0;
    // The cast is needed because the sink takes a mutable symbol while most actions hold a const
    // one; rules without a name pass null. A false result goes straight back to the parser, and
    // nothing here calls record for it.
    return ctx.sink->reduce(ctx, rule, const_cast<Symbol*>(symbol), literal, count);
}

// The span points into the list's own array, which lives only until the caller's full expression
// ends, so a callee may read it during the call but must not keep it.
std::span<const double> spanOf(std::initializer_list<double> values) noexcept
{
    return {values.begin(), values.size()};
}

// The function whose argument list is open where the lexer stands: the name before the innermost
// "(" (or "'(") not closed before the token; empty when that parenthesis groups, or names no
// function.
std::string_view openCallName(const ParseContext& ctx) noexcept
{
    const std::string_view text = ctx.text;
    // Counts the ")" passed on the way back whose "(" has not been met yet. In "f(g(1),2,3)" at
    // the second outer comma, the ")" of g raises it to 1, the "(" of g brings it back to 0, and
    // the next "(" is the open one, of f.
    std::size_t depth = 0;
    // The bound keeps the scan inside the text. The index is tested, then lowered, so the token's
    // own character is not looked at and position 0 still is.
    for (std::size_t i = std::min(ctx.tokenStart, text.size()); i-- > 0;) {
        // The text can join several statements, and a parenthesis in an earlier one says nothing
        // about this one.
        if (text[i] == ';') break;  // the statement's start
        if (text[i] == ')') ++depth;
        if (text[i] != '(') continue;
        // At depth 0 the decrement wraps around, which does no harm: this is the open parenthesis,
        // and the code below returns without using the count again.
        if (depth-- > 0) continue;
        // A derivative call has a quote between name and parenthesis: for "f'(" the name ends
        // before the quote, not before the "(".
        std::size_t end = i > 0 && text[i - 1] == '\'' ? i - 1 : i;
        // Backwards over a name as the lexer reads it: letters and underscores, then digits.
        std::size_t start = end;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1])) != 0) --start;
        // Going backwards the digits come first, so "a1b2(" yields "b2": the scan stops at the 1,
        // which cannot stand before a letter within one name. The cast matters because isalpha is
        // undefined for negative char values.
        while (start > 0 && (std::isalpha(static_cast<unsigned char>(text[start - 1])) != 0 ||
                             text[start - 1] == '_')) {
            --start;
        }
        const std::string_view name = text.substr(start, end - start);
        // Built-in names are searched first, so they win over a function pack of the same name.
        const Symbol* symbol = name.empty() ? nullptr : builtInSymbols().find(name);
        if (symbol == nullptr && !name.empty()) symbol = ctx.functionPacks.symbols.find(name);
        // The innermost open parenthesis decides alone. In "f((1,2))" the comma lies in a grouping
        // "(", so the answer is empty and f is not tried.
        return symbol != nullptr && isFunctionKind(symbol->kind) ? name : std::string_view();
    }
    return {};
}

}  // namespace

// Gives "x12" for "x12+1" at 0. A start on a digit yields the run of digits, and any other
// character, or a start past the end, yields an empty view.
std::string_view nameAt(std::string_view text, std::size_t start) noexcept
{
    auto letter = [&](std::size_t i) {
        return i < text.size() &&
               (std::isalpha(static_cast<unsigned char>(text[i])) != 0 || text[i] == '_');
    };
    // Letters first, then digits, so a letter after a digit ends the name. Both loops test the
    // bound before reading, and substr is reached only with a start inside the text, so it cannot
    // throw.
    std::size_t end = start;
    while (letter(end)) ++end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) ++end;
    return start < end ? text.substr(start, end - start) : std::string_view();
}

bool lexicalErrorNamesName(ErrorCode status) noexcept
{
    // For these codes the report quotes the text at the token; for any other code
    // reportLexicalError leaves the name empty.
    return status == ErrorCode::kUnknownName || status == ErrorCode::kNameTooLong ||
           status == ErrorCode::kFunctionWithoutParenthesis ||
           status == ErrorCode::kDerivativeWithoutParenthesis ||
           status == ErrorCode::kIntegralWithoutParenthesis;
}

ErrorCode syntaxErrorStatus(std::int32_t lookahead) noexcept
{
    // Single-character tokens carry their character code, so they can be compared with literals.
    // The end of input (0) and the line feed fall to the default.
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

// Goes to record rather than fail, so a check reports lexer failures too, as it does syntax errors
// and exhausted stacks.
void reportLexicalError(ParseContext& ctx, ErrorCode status) noexcept
{
    bool aboutName = lexicalErrorNamesName(status);
    (void)record(ctx, status, aboutName ? nameAt(ctx.text, ctx.tokenStart) : std::string_view());
}

void reportSyntaxError(ParseContext& ctx, bool commaExpected, bool closeExpected) noexcept
{
    // For a two-argument f, "f(1)" stops at ")" where "," was expected, and "f(1,2,3)" stops at
    // the second "," where ")" was expected. Both count as a wrong number of arguments.
    const bool argumentCount = (ctx.lookahead == ',' && closeExpected) ||
                               (ctx.lookahead == ')' && commaExpected);
    // Must run before another token is read, since the search starts from ctx.tokenStart. The
    // stored name is a view into ctx.text and is valid only as long as that text; it is set even
    // when there is no report to fill.
    if (argumentCount) ctx.syntaxErrorName = openCallName(ctx);
    (void)record(ctx, syntaxErrorStatus(ctx.lookahead), ctx.syntaxErrorName);
}

// Callable from the parser without any allocation of its own: the name is empty and the status
// alone tells what happened.
void reportStacksExhausted(ParseContext& ctx) noexcept
{
    (void)record(ctx, ErrorCode::kOutOfMemory, {});
}

// --- Rule actions --------------------------------------------------------------------------------
// A recording parse hands every reduction to its sink; a check computes nothing and calls nothing.

bool number(ParseContext& ctx, double literal, double& result) noexcept
{
    // In every action the sink is tested before anything else, so a recording parse evaluates
    // nothing here and the literal is handed on without the finite test.
    if (ctx.sink != nullptr)
        return recordReduction(ctx, Reduction::kNumber, result, nullptr, literal);
    return finish(ctx, literal, result);
}

bool constant(ParseContext& ctx, const Symbol* symbol, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kConstant, result, symbol);
    double value = 0.0;
    // Constants and variables are read even in a check; a failure to read one is then dropped by
    // fail.
    return settle(ctx, symbolValue(*symbol, value), value, result);
}

bool variable(ParseContext& ctx, const Symbol* symbol, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kVariable, result, symbol);
    double value = 0.0;
    return settle(ctx, symbolValue(*symbol, value), value, result);
}

bool assignVariable(ParseContext& ctx, Symbol* symbol, double value, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kAssign, result, symbol);
    // A check must leave the pack as it found it, so it returns before either store.
    if (ctx.checking) return skipCall(result);
    symbol->value = value;
    // The value has two homes: the symbol, which later references in the parse read, and the
    // statement of that name, from which callUserFunction takes its result. A variable without a
    // statement has only the first.
    if (Expression* statement = findExpression(ctx.pack, symbol->name)) statement->value = value;
    return finish(ctx, value, result);
}

bool callBuiltIn(ParseContext& ctx, const Symbol* symbol, double x, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kBuiltIn1, result, symbol);
    // Must come before the computation: the arguments may be placeholders from skipped calls, and
    // no built-in is to run in a check.
    if (ctx.checking) return skipCall(result);
    double value = 0.0;
    // The symbol's name goes along so that a failure report can say which function failed; plain
    // operators pass none.
    return settle(ctx, builtInValue(*symbol, x, value), value, result, symbol->name);
}

bool callBuiltIn(ParseContext& ctx, const Symbol* symbol, double x, double y,
                 double& result) noexcept
{
    // The kind of reduction already tells the number of arguments, so the count stays 0, as for
    // the other built-in forms.
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kBuiltIn2, result, symbol);
    if (ctx.checking) return skipCall(result);
    double value = 0.0;
    return settle(ctx, builtInValue(*symbol, x, y, value), value, result, symbol->name);
}

bool callBuiltIn(ParseContext& ctx, const Symbol* symbol, double x, double y, double z,
                 double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kBuiltIn3, result, symbol);
    if (ctx.checking) return skipCall(result);
    double value = 0.0;
    return settle(ctx, builtInValue(*symbol, x, y, z, value), value, result, symbol->name);
}

bool callBuiltInRealInt(ParseContext& ctx, const Symbol* symbol, double x, double n,
                        double& result) noexcept
{
    // A kind of its own lets the sink tell this call from one with two real arguments; n is still
    // a double here and is converted inside builtInRealIntValue.
    if (ctx.sink != nullptr)
        return recordReduction(ctx, Reduction::kBuiltInRealInt, result, symbol);
    if (ctx.checking) return skipCall(result);
    double value = 0.0;
    return settle(ctx, builtInRealIntValue(*symbol, x, n, value), value, result, symbol->name);
}

bool callUser(ParseContext& ctx, const Symbol* symbol, std::initializer_list<double> arguments,
              double& result) noexcept
{
    if (ctx.sink != nullptr) {
        // One kind covers calls with 0 to 3 arguments, so the sink learns how many from the count.
        return recordReduction(ctx, Reduction::kUserFunction, result, symbol, 0.0,
                               arguments.size());
    }
    // Both tests must stay ahead of the use of ctx.calls, which is set only for a parse that
    // computes and is null by default.
    if (ctx.checking) return skipCall(result);
    double value = 0.0;
    ErrorCode code =
        userFunctionValue(ctx.calls->callUser, ctx.functionPacks, *symbol, spanOf(arguments), value);
    // A nested parse has its own context, so its failure is recorded here under the called
    // function's name and at this parse's token.
    return settle(ctx, code, value, result, symbol->name);
}

bool derivative(ParseContext& ctx, const Symbol* symbol, std::initializer_list<double> at,
                double& result) noexcept
{
    if (ctx.sink != nullptr) {
        // The count tells the two forms apart: 1 for a derivative at a point, 2 for the mixed
        // second derivative.
        return recordReduction(ctx, Reduction::kDerivative, result, symbol, 0.0, at.size());
    }
    if (ctx.checking) return skipCall(result);
    double value = 0.0;
    // The table itself is handed over, because the derivative has to evaluate user functions
    // through it.
    ErrorCode code = ctx.calls->derivative(*ctx.calls, ctx.functionPacks, *symbol, spanOf(at), value);
    return settle(ctx, code, value, result, symbol->name);
}

bool integral(ParseContext& ctx, const Symbol* symbol, double lower, double upper,
              double& result) noexcept
{
    // There are always two bounds, so no count is passed.
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kIntegral, result, symbol);
    if (ctx.checking) return skipCall(result);
    double value = 0.0;
    ErrorCode code = ctx.calls->integral(*ctx.calls, ctx.functionPacks, *symbol, lower, upper, value);
    return settle(ctx, code, value, result, symbol->name);
}

bool add(ParseContext& ctx, double a, double b, double& result) noexcept
{
    // Unlike a call, arithmetic has no test for a check: the sum is computed there too, and settle
    // and fail drop any error it gives.
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kAdd, result);
    double value = 0.0;
    return settle(ctx, sumValue(a, b, value), value, result);
}

bool subtract(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kSubtract, result);
    double value = 0.0;
    return settle(ctx, differenceValue(a, b, value), value, result);
}

bool multiply(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kMultiply, result);
    double value = 0.0;
    return settle(ctx, productValue(a, b, value), value, result);
}

bool divide(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kDivide, result);
    double value = 0.0;
    return settle(ctx, quotientValue(a, b, value), value, result);
}

bool integerDivide(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kIntegerDivide, result);
    double value = 0.0;
    // The quotient rounds down while the remainder keeps the sign of a, so the two do not
    // recombine for mixed signs: -7 by 2 gives -4 and -1, and -4 * 2 - 1 is -9.
    return settle(ctx, integerQuotientValue(a, b, value), value, result);
}

bool remainder(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kRemainder, result);
    double value = 0.0;
    return settle(ctx, remainderValue(a, b, value), value, result);
}

bool negate(ParseContext& ctx, double a, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kNegate, result);
    double value = 0.0;
    return settle(ctx, negationValue(a, value), value, result);
}

bool power(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kPower, result);
    double value = 0.0;
    return settle(ctx, powerValue(a, b, value), value, result);
}

bool group(ParseContext& ctx, double a, double& result) noexcept
{
    // Parentheses change no value, yet the sink is told, since it receives every reduction in
    // order.
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kGroup, result);
    return finish(ctx, a, result);
}

bool scaleByPowerOfTen(ParseContext& ctx, double a, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kScale, result);
    double value = 0.0;
    // Because the power comes first, b = 310 exceeds the range of a double even where a = 1e-5
    // would bring the product back to 1e305.
    return settle(ctx, scaledValue(a, b, value), value, result);
}

bool powerOfTen(ParseContext& ctx, double b, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kPowerOfTen, result);
    double value = 0.0;
    return settle(ctx, powerOfTenValue(b, value), value, result);
}

bool factorial(ParseContext& ctx, double a, double& result) noexcept
{
    if (ctx.sink != nullptr) return recordReduction(ctx, Reduction::kFactorial, result);
    // Treated as a call, not as arithmetic, since it goes through the gamma function: 5 gives
    // gamma(6) = 120.
    if (ctx.checking) return skipCall(result);
    double value = 0.0;
    return settle(ctx, factorialValue(a, value), value, result);
}

bool dropValue(ParseContext& ctx) noexcept
{
    double unused = 0.0;
    // A computing parse just lets the value go, but the sink must hear that the statement has
    // ended; its failure is passed on. The local exists only because recordReduction writes a
    // placeholder.
    return ctx.sink == nullptr || recordReduction(ctx, Reduction::kDropValue, unused);
}

}  // namespace zuzizi
