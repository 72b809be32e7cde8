// Lexer: numbers, names and single characters of a statement text, with the implicit product.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error_code.h"
#include "workspace/statements.h"
#include "workspace/symbol_table.h"

namespace zuzizi {

// What a caller keeps between two calls of nextToken. A fresh state starts a scan; the set
// pendingProduct keeps the first token of a text from receiving a product in front of it.
struct LexerState {
    std::size_t position = 0;         // index of the next character of the text
    bool pendingProduct = true;       // an implicit "*" was just returned, or the scan is starting
    std::int32_t previousClass = -1;  // lexical class of the last real token
};

// The semantic value of a token: the number of a literal, or the symbol of a name. Other tokens
// leave it as it was.
union TokenValue {
    double number;
    Symbol* symbol;
};

// Lexical classes of single characters; numbers and names use their token kind as class.
inline constexpr std::int32_t kClassFactorial = 253;  // "!"
inline constexpr std::int32_t kClassOpen = 254;       // "("
inline constexpr std::int32_t kClassClose = 255;      // ")"
inline constexpr std::int32_t kClassCharacter = 256;  // any other single character

inline constexpr std::int32_t kEndOfText = -1;
inline constexpr std::size_t kMaxLiteralLength = 64;

// True for the token codes of user functions and user constants (UFUNC0, UFUNC1..UFUNC3): what a
// scan of a function body reports as the user functions it calls.
constexpr bool isUserFunctionToken(std::int32_t code) noexcept
{
    return code == static_cast<std::int32_t>(TokenKind::UFUNC0) ||
           (code >= static_cast<std::int32_t>(TokenKind::UFUNC1) &&
            code <= static_cast<std::int32_t>(TokenKind::UFUNC3));
}

// Where the lexer resolves a name after the built-ins: a pack's own table, then the user functions
// and constants that pack sees (none when `functions` is null).
struct NameScope {
    NameScope(SymbolTable& own, const FunctionPacks* userFunctions = nullptr) noexcept
        : variables(own), functions(userFunctions)
    {
    }

    SymbolTable& variables;
    const FunctionPacks* functions;
};

// Reads the next token of `text` at `state.position`. Returns kEndOfText at the end of the text
// (or at a NUL); NUM with the number in `value`; the kind of a name's symbol with the symbol in
// `value`; '*' for an implicit product; or the code of a single character; status is then kOk.
// Names are resolved in the built-in table first, then in `scope`; an unknown name directly
// followed by "=" becomes a variable of the pack with value 0. On failure returns 0 with, in
// status: kNameTooLong (a name over 128 characters), kSecondDecimalPoint, kNumberTooLong (over 64
// characters), kSyntaxError (a literal that is a lone "."), kUnknownName,
// kFunctionWithoutParenthesis, kDerivativeWithoutParenthesis, kIntegralWithoutParenthesis, or
// kOutOfMemory when a new variable cannot be stored. Variables created earlier stay.
[[nodiscard]] std::int32_t nextToken(TokenValue& value, NameScope scope, std::string_view text,
                                     LexerState& state, ErrorCode& status) noexcept;

}  // namespace zuzizi
