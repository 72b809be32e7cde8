// The grammar's actions and the state of one parse: each rule computed as it is reduced, recorded
// for the compiler instead, or only checked.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <variant>

#include "base/error_code.h"
#include "language/failure_report.h"
#include "language/lexer.h"
#include "language/rule_values.h"
#include "workspace/pack.h"
#include "workspace/symbol_table.h"

namespace zuzizi {

struct ParseContext;

// The rules whose reduction computes or drops a value, in the grammar's order.
enum class Reduction : std::uint8_t {
    kNumber,
    kConstant,
    kUserFunction,
    kVariable,
    kAssign,
    kBuiltIn1,
    kDerivative,
    kIntegral,
    kBuiltIn2,
    kBuiltInRealInt,
    kBuiltIn3,
    kAdd,
    kSubtract,
    kMultiply,
    kDivide,
    kIntegerDivide,
    kRemainder,
    kNegate,
    kPower,
    kGroup,
    kScale,
    kPowerOfTen,
    kFactorial,
    kDropValue,  // the end of a statement: its value is not used
};

// Takes the place of evaluation in a parse that records what it would compute: it supplies the
// tokens and receives every reduction, in the order the evaluating parse performs them.
class ReductionSink {
public:
    // The next token, as readToken gives it.
    virtual int readToken(ParseContext& ctx, TokenValue& value) noexcept = 0;
    // Records one reduction: `symbol` for a name's rule, `literal` for a number, `count` the
    // number of arguments of a call. False, with ctx.status set, ends the parse.
    virtual bool reduce(ParseContext& ctx, Reduction rule, Symbol* symbol, double literal,
                        std::size_t count) noexcept = 0;

protected:
    ~ReductionSink() = default;
};

// How the actions of a computing parse reach what lies above the language: user-function calls,
// derivatives and integrals. The evaluation floor fills it in once and gives it to the parse; the
// derivative and the integral receive it back, for the user functions they evaluate.
struct FunctionCalls {
    // Calls the user function or constant `name` at `arguments` (callUserFunction's contract).
    using CallUser = bool (*)(FunctionPacks& functionPacks, std::string_view name,
                              std::span<const double> arguments, double& result,
                              ErrorCode& status) noexcept;
    // The derivative at one point, or the mixed second derivative at two, as a rule value.
    using Derivative = ErrorCode (*)(const FunctionCalls& calls, FunctionPacks& functionPacks,
                                     const Symbol& symbol, std::span<const double> at,
                                     double& result) noexcept;
    // The integral from `lower` to `upper`, as a rule value.
    using Integral = ErrorCode (*)(const FunctionCalls& calls, FunctionPacks& functionPacks,
                                   const Symbol& symbol, double lower, double upper,
                                   double& result) noexcept;

    CallUser callUser;
    Derivative derivative;
    Integral integral;
};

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
    std::string_view syntaxErrorName{};  // the function a wrong argument count was found in
    bool checking = false;             // a check: actions compute nothing and never fail
    ReductionSink* sink = nullptr;     // when set, reductions are recorded instead of computed
    const FunctionCalls* calls = nullptr;  // set for a parse that computes: its calls go there
};

// Token code readToken gives when the lexer fails: the parser's error token, which ends the parse
// at once, without any further reduction.
inline constexpr int kLexicalError = 256;

// Records a lexer failure as the first failure, when it is; out of line, off the token path.
void reportLexicalError(ParseContext& ctx, ErrorCode status) noexcept;

// The parser's token source: the lexer's tokens, then one line feed after the text, then 0 (end).
// On a lexer failure records its status and returns kLexicalError. Inline: the parser calls it for
// every token.
[[nodiscard]] inline int lexToken(ParseContext& ctx, TokenValue& value) noexcept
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

// The parser's token source: lexToken, or the sink's tokens when one is set.
[[nodiscard]] inline int readToken(ParseContext& ctx, TokenValue& value) noexcept
{
    return ctx.sink != nullptr ? ctx.sink->readToken(ctx, value) : lexToken(ctx, value);
}

// Whether a lexer failure's report names the name the lexer stood on.
[[nodiscard]] bool lexicalErrorNamesName(ErrorCode status) noexcept;
// The name the lexer stood on at `start`: letters and underscores, then digits.
[[nodiscard]] std::string_view nameAt(std::string_view text, std::size_t start) noexcept;

// The status of a syntax error found at `lookahead`: "$" 1545, "'" 1306, "," 1321, otherwise 1038.
[[nodiscard]] ErrorCode syntaxErrorStatus(std::int32_t lookahead) noexcept;

// Records a syntax error at the context's lookahead; `commaExpected` and `closeExpected` tell
// whether the parser would have taken "," or ")" there. A "," where ")" could close a call, or a
// ")" where "," could go on, is a wrong argument count: the report names the function whose
// argument list is open, also in ctx.syntaxErrorName. Records kOutOfMemory when the parse stacks
// cannot grow.
void reportSyntaxError(ParseContext& ctx, bool commaExpected, bool closeExpected) noexcept;
void reportStacksExhausted(ParseContext& ctx) noexcept;

// --- Rule actions --------------------------------------------------------------------------------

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
// The end of a statement `exp;`: nothing to compute.
[[nodiscard]] bool dropValue(ParseContext& ctx) noexcept;

}  // namespace zuzizi
