// Lexer: one token per call, names resolved through the built-in and pack tables.
#include "language/lexer.h"

#include <charconv>

#include "workspace/symbol_table.h"

namespace zuzizi {
namespace {

constexpr std::int32_t kNum = static_cast<std::int32_t>(TokenKind::NUM);

constexpr bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}
constexpr bool isLetter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool startsName(char c) noexcept
{
    return isLetter(c) || c == '_';
}

// The character at `index`, or NUL past the end: the text behaves as if NUL-terminated.
constexpr char at(std::string_view text, std::size_t index) noexcept
{
    return index < text.size() ? text[index] : '\0';
}

constexpr bool isNameClass(std::int32_t lexicalClass) noexcept
{
    return lexicalClass >= static_cast<std::int32_t>(TokenKind::VAR) &&
           lexicalClass <= static_cast<std::int32_t>(TokenKind::UFUNC3);
}

constexpr bool isOperandClass(std::int32_t lexicalClass) noexcept
{
    return lexicalClass >= static_cast<std::int32_t>(TokenKind::VAR) &&
           lexicalClass <= static_cast<std::int32_t>(TokenKind::UFUNC0);
}

// True when an operand of class `current` standing right after a token of class `previous`
// is an implicit product.
constexpr bool takesProduct(std::int32_t previous, std::int32_t current) noexcept
{
    bool opensOperand = current == kClassOpen || isNameClass(current);
    if (previous == kNum || isOperandClass(previous)) return opensOperand;
    if (previous == kClassClose || previous == kClassFactorial) {
        return opensOperand || current == kNum;
    }
    return false;
}

constexpr std::int32_t characterClass(char c) noexcept
{
    switch (c) {
        case '!':
            return kClassFactorial;
        case '(':
            return kClassOpen;
        case ')':
            return kClassClose;
        default:
            return kClassCharacter;
    }
}

// Reads the run of digits and points at `start`; each character is checked before it is taken.
bool readNumber(std::string_view text, std::size_t start, std::size_t& end, double& number,
                ErrorCode& status) noexcept
{
    bool seenPoint = false;
    std::size_t index = start;
    for (char c = at(text, index); isDigit(c) || c == '.'; c = at(text, ++index)) {
        if (c == '.') {
            if (seenPoint) {
                status = ErrorCode::kSecondDecimalPoint;
                return false;
            }
            seenPoint = true;
        }
        if (index - start == kMaxLiteralLength) {
            status = ErrorCode::kNumberTooLong;
            return false;
        }
    }
    // A run of at most 64 digits converts to a finite double; only a lone "." has no digits.
    const char* first = text.data() + start;
    const char* last = text.data() + index;
    auto [stop, error] = std::from_chars(first, last, number);
    if (error != std::errc() || stop != last) {
        status = ErrorCode::kSyntaxError;
        return false;
    }
    end = index;
    return true;
}

// Letters and underscores, then an optional run of digits.
std::size_t nameEnd(std::string_view text, std::size_t start) noexcept
{
    std::size_t index = start;
    while (startsName(at(text, index))) ++index;
    while (isDigit(at(text, index))) ++index;
    return index;
}

// A function name must be followed by "(", "'(" or "$(".
bool checkFunctionFollower(std::string_view text, std::size_t end, ErrorCode& status) noexcept
{
    switch (at(text, end)) {
        case '(':
            return true;
        case '\'':
            if (at(text, end + 1) == '(') return true;
            status = ErrorCode::kDerivativeWithoutParenthesis;
            return false;
        case '$':
            if (at(text, end + 1) == '(') return true;
            status = ErrorCode::kIntegralWithoutParenthesis;
            return false;
        default:
            status = ErrorCode::kFunctionWithoutParenthesis;
            return false;
    }
}

Symbol* resolveName(std::string_view text, std::string_view name, std::size_t end,
                    NameScope scope, ErrorCode& status) noexcept
{
    if (Symbol* builtIn = builtInSymbols().find(name)) return builtIn;
    Symbol* hole = nullptr;
    Symbol* known = scope.functions != nullptr
                        ? scope.functions->resolve(scope.variables, name, hole)
                        : findOwnSymbol(scope.variables, name, hole);
    if (known != nullptr) return known;
    if (at(text, end) != '=') {
        status = ErrorCode::kUnknownName;
        return nullptr;
    }
    // The name the pack does not see becomes its variable again, in place.
    if (hole != nullptr) return &reviveVariable(scope.variables, *hole, 0.0);
    Symbol* created = scope.variables.insert(name, TokenKind::VAR, 0.0, status);
    if (created == nullptr) status = ErrorCode::kOutOfMemory;
    return created;
}

Symbol* readName(std::string_view text, std::size_t start, std::size_t& end, NameScope scope,
                 ErrorCode& status) noexcept
{
    end = nameEnd(text, start);
    if (end - start > kMaxNameLength) {
        status = ErrorCode::kNameTooLong;
        return nullptr;
    }
    Symbol* symbol = resolveName(text, text.substr(start, end - start), end, scope, status);
    if (symbol == nullptr) return nullptr;
    if (isFunctionKind(symbol->kind) && !checkFunctionFollower(text, end, status)) return nullptr;
    return symbol;
}

}  // namespace

std::int32_t nextToken(TokenValue& value, NameScope scope, std::string_view text,
                       LexerState& state, ErrorCode& status) noexcept
{
    status = ErrorCode::kOk;
    std::size_t start = state.position;
    char c = at(text, start);
    if (c == '\0') return kEndOfText;

    std::size_t end = start + 1;
    std::int32_t code = static_cast<unsigned char>(c);
    std::int32_t lexicalClass = 0;
    if (isDigit(c) || c == '.') {
        double number = 0.0;
        if (!readNumber(text, start, end, number, status)) return 0;
        value.number = number;
        code = lexicalClass = kNum;
    } else if (startsName(c) && !(c == 'E' && !isLetter(at(text, start + 1)))) {
        Symbol* symbol = readName(text, start, end, scope, status);
        if (symbol == nullptr) return 0;
        value.symbol = symbol;
        code = lexicalClass = static_cast<std::int32_t>(symbol->kind);
    } else {
        lexicalClass = characterClass(c);
    }

    // The implicit product: hand out a "*" and read this token again on the next call.
    if (!state.pendingProduct && lexicalClass != kClassCharacter &&
        takesProduct(state.previousClass, lexicalClass)) {
        state.pendingProduct = true;
        return '*';
    }
    state.pendingProduct = false;
    state.previousClass = lexicalClass;
    state.position = end;
    return code;
}

}  // namespace zuzizi
