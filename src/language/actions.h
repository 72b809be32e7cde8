// Evaluation actions of the grammar: each rule's value, computed when the rule is reduced.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "api/error_code.h"
#include "language/failure_report.h"
#include "language/lexer.h"
#include "language/symbol_table.h"
#include "workspace/pack.h"

namespace zuzizi {

// All the state of one parse: nested parses (user functions, integrals) each have their own.
struct ParseContext {
    FunctionPacks& functionPacks;  // passed on to every user-function call, derivative and integral
    Pack& pack;                    // its symbol table and statements receive the assignments
    std::string_view text;         // the statement text; a final line feed is read after its end
    LexerState lexer{};
    ErrorCode status = ErrorCode::kOk;  // the first failure; it ends the parse
    std::int32_t lookahead = 0;         // the last token read: the culprit of a syntax error
    bool lineFeedRead = false;
    std::size_t tokenStart = 0;        // where the lexer stood before the last token it read
    FailureReport* failure = nullptr;  // receives the first failure, when set
    bool checking = false;             // a check: actions compute nothing and never fail
};

// Token code readToken gives when the lexer fails: the parser's error token, which ends the parse
// at once, without any further reduction.
inline constexpr int kLexicalError = 256;

// Records a lexer failure as the first failure, when it is; out of line, off the token path.
void reportLexicalError(ParseContext& ctx, ErrorCode status) noexcept;

// The parser's token source: the lexer's tokens, then one line feed after the text, then 0 (end).
// On a lexer failure records its status and returns kLexicalError. Inline: the parser calls it for
// every token.
[[nodiscard]] inline int readToken(ParseContext& ctx, TokenValue& value) noexcept
{
    ErrorCode status = ErrorCode::kOk;
    ctx.tokenStart = ctx.lexer.position;
    std::int32_t code = nextToken(value, NameScope(ctx.pack.symbols, &ctx.functionPacks), ctx.text,
                                  ctx.lexer, status);
    if (status != ErrorCode::kOk) {
        reportLexicalError(ctx, status);
        return kLexicalError;
    }
    if (code == kEndOfText) {
        code = ctx.lineFeedRead ? 0 : '\n';
        ctx.lineFeedRead = true;
    }
    ctx.lookahead = code;
    return code;
}

// The status of a syntax error found at `lookahead`: "$" 1545, "'" 1306, "," 1321, otherwise 1038.
[[nodiscard]] ErrorCode syntaxErrorStatus(std::int32_t lookahead) noexcept;

// Records a syntax error at the context's lookahead; records kOutOfMemory when the parse stacks
// cannot grow.
void reportSyntaxError(ParseContext& ctx) noexcept;
void reportStacksExhausted(ParseContext& ctx) noexcept;

// kMinusInfinity, kPlusInfinity, kNotANumber, or kOk for a finite value.
[[nodiscard]] ErrorCode checkFinite(double value) noexcept;

// Every helper below writes the rule's value to `result` and returns true, or records the first
// failure in ctx.status and returns false. Each value passes checkFinite before it is written.

[[nodiscard]] bool number(ParseContext& ctx, double literal, double& result) noexcept;
[[nodiscard]] bool constant(ParseContext& ctx, const Symbol* symbol, double& result) noexcept;
[[nodiscard]] bool variable(ParseContext& ctx, const Symbol* symbol, double& result) noexcept;
// Stores `value` in the variable and in the pack's statement of that name, when there is one.
[[nodiscard]] bool assignVariable(ParseContext& ctx, Symbol* symbol, double value,
                                  double& result) noexcept;

[[nodiscard]] bool callBuiltIn(ParseContext& ctx, const Symbol* symbol, double x,
                               double& result) noexcept;
[[nodiscard]] bool callBuiltIn(ParseContext& ctx, const Symbol* symbol, double x, double y,
                               double& result) noexcept;
[[nodiscard]] bool callBuiltIn(ParseContext& ctx, const Symbol* symbol, double x, double y,
                               double z, double& result) noexcept;
// The second argument saturates to the 32-bit range, then is truncated toward zero.
[[nodiscard]] bool callBuiltInRealInt(ParseContext& ctx, const Symbol* symbol, double x, double n,
                                      double& result) noexcept;
[[nodiscard]] std::int32_t saturatingTruncation(double n) noexcept;

// A user function or user constant at 0 to 3 arguments.
[[nodiscard]] bool callUser(ParseContext& ctx, const Symbol* symbol,
                            std::initializer_list<double> arguments, double& result) noexcept;
// The derivative at one point, or the mixed second derivative at two.
[[nodiscard]] bool derivative(ParseContext& ctx, const Symbol* symbol,
                              std::initializer_list<double> at, double& result) noexcept;
[[nodiscard]] bool integral(ParseContext& ctx, const Symbol* symbol, double lower, double upper,
                            double& result) noexcept;

[[nodiscard]] bool add(ParseContext& ctx, double a, double b, double& result) noexcept;
[[nodiscard]] bool subtract(ParseContext& ctx, double a, double b, double& result) noexcept;
[[nodiscard]] bool multiply(ParseContext& ctx, double a, double b, double& result) noexcept;
// kDivisionByZero when |b| is below 2^-52.
[[nodiscard]] bool divide(ParseContext& ctx, double a, double b, double& result) noexcept;
// floor(a / b) of whole numbers: kIntegerDivisionNotWhole, then kDivisionByZero for b = 0.
[[nodiscard]] bool integerDivide(ParseContext& ctx, double a, double b, double& result) noexcept;
// fmod of whole numbers, with the sign of a: kRemainderNotWhole, then kDivisionByZero for b = 0.
[[nodiscard]] bool remainder(ParseContext& ctx, double a, double b, double& result) noexcept;
[[nodiscard]] bool negate(ParseContext& ctx, double a, double& result) noexcept;
[[nodiscard]] bool power(ParseContext& ctx, double a, double b, double& result) noexcept;
[[nodiscard]] bool group(ParseContext& ctx, double a, double& result) noexcept;
// a × 10^b, the power computed first.
[[nodiscard]] bool scaleByPowerOfTen(ParseContext& ctx, double a, double b,
                                     double& result) noexcept;
[[nodiscard]] bool powerOfTen(ParseContext& ctx, double b, double& result) noexcept;
// gamma(a + 1), with the gamma function's own codes.
[[nodiscard]] bool factorial(ParseContext& ctx, double a, double& result) noexcept;

}  // namespace zuzizi
