// Lexer: tokens, names and their tables, the exponent operator, implicit products, failures.
#include "language/lexer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <string>

#include "api/context.h"

namespace zuzizi {
namespace {

// A pack table with a few names of every operand and function kind.
struct Names {
    SymbolTable table;
    Names()
    {
        ErrorCode status = ErrorCode::kOk;
        for (const char* name : {"x", "y", "x1", "Ex", "xE2", "x2", "_b", "a2"}) {
            table.insert(name, TokenKind::VAR, 0.0, status);
        }
        table.insert("k", TokenKind::UFUNC0, std::monostate{}, status);
        table.insert("f", TokenKind::UFUNC1, std::monostate{}, status);
        table.insert("h", TokenKind::UFUNC2, std::monostate{}, status);
        table.insert("one", TokenKind::FNCT1, BuiltInFn1{nullptr}, status);
        table.insert("two", TokenKind::FNCT2, BuiltInFn2{nullptr}, status);
    }
};

std::string numberText(double number)
{
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return std::string(buffer, end);
}

// The tokens of `text`, blank-separated: numbers and names as written, characters as themselves;
// a failure ends the list with "#<status>".
std::string scan(std::string_view text, SymbolTable& table)
{
    LexerState state;
    std::string tokens;
    for (int guard = 0; guard < 100; ++guard) {
        TokenValue value{};
        ErrorCode status = ErrorCode::kOk;
        std::int32_t code = nextToken(value, table, text, state, status);
        if (code == kEndOfText) break;
        if (!tokens.empty()) tokens += ' ';
        if (code == 0) return tokens + "#" + std::to_string(toInt(status));
        EXPECT_EQ(toInt(status), 0);
        if (code == static_cast<std::int32_t>(TokenKind::NUM)) {
            tokens += numberText(value.number);
        } else if (code > 257) {
            tokens += value.symbol->name;
        } else {
            tokens += static_cast<char>(code);
        }
    }
    return tokens;
}

struct ScanCase {
    const char* text;
    const char* tokens;
};

const ScanCase kTokens[] = {
    {"x=2x;", "x = 2 * x ;"},
    {"2.5E3", "2.5 E 3"},  // no exponent inside a literal
    {"E2", "E 2"},
    {"E(1)", "E ( 1 )"},
    {"E-1", "E - 1"},
    {"E_b", "E _b"},
    {"xE", "#1035"},  // letters only: one name, unknown here
    {"Ex+xE2", "Ex + xE2"},
    {"x2E3", "x2 E 3"},
    {"x1y", "x1 * y"},
    {"a2_b", "a2 * _b"},
    {"x1.5", "x1 0.5"},  // no product between a name and a number
    {".5+5.", "0.5 + 5"},
    {"007", "7"},
    {"2x", "2 * x"},
    {"2k", "2 * k"},
    {"2f(1)", "2 * f ( 1 )"},
    {"2one(1)", "2 * one ( 1 )"},
    {"x(1+y)", "x * ( 1 + y )"},
    {"k(2)", "k * ( 2 )"},  // a parameterless user function is an operand
    {"f(2)", "f ( 2 )"},    // a call, not a product
    {"(x)(y)", "( x ) * ( y )"},
    {"(x)2", "( x ) * 2"},
    {"(2)one(1)", "( 2 ) * one ( 1 )"},
    {"3!2", "3 ! * 2"},
    {"3!(2)", "3 ! * ( 2 )"},
    {"3!x", "3 ! * x"},
    {"2(3)", "2 * ( 3 )"},
    {"x y", "x   y"},  // a blank is an ordinary character token
    {"one'(x)", "one ' ( x )"},
    {"one$(0,1)", "one $ ( 0 , 1 )"},
    {"2 3", "2   3"},
};

TEST(Lexer, TokensAndImplicitProducts)
{
    Names names;
    for (const ScanCase& c : kTokens) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(scan(c.text, names.table), c.tokens);
    }
}

const ScanCase kFailures[] = {
    {"1.2.3", "#1033"},
    {"x+1..", "x + #1033"},
    {"one", "#1036"},
    {"one+1", "#1036"},
    {"f", "#1036"},
    {"two;", "#1036"},
    {"one'x", "#1301"},
    {"f'", "#1301"},
    {"one$1", "#1536"},
    {"h$", "#1536"},
    {"z+1", "#1035"},
    {"x+z", "x + #1035"},
    {"z(1)", "#1035"},
    {".", "#1038"},
    {"2+.", "2 + #1038"},
};

TEST(Lexer, Failures)
{
    Names names;
    for (const ScanCase& c : kFailures) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(scan(c.text, names.table), c.tokens);
    }
}

TEST(Lexer, LiteralAndNameLengthLimits)
{
    Names names;
    std::string digits64(64, '7');
    std::string digits65(65, '7');
    std::string point64 = "0." + std::string(62, '5');
    EXPECT_EQ(scan(digits64, names.table), numberText(std::strtod(digits64.c_str(), nullptr)));
    EXPECT_EQ(scan(digits65, names.table), "#1034");
    EXPECT_EQ(scan(point64 + "+1", names.table),
              numberText(std::strtod(point64.c_str(), nullptr)) + " + 1");
    EXPECT_EQ(scan(point64 + "5", names.table), "#1034");

    std::string name128(128, 'n');
    std::string name129(129, 'n');
    EXPECT_EQ(scan(name128 + "=1;", names.table), name128 + " = 1 ;");
    EXPECT_NE(names.table.find(name128), nullptr);
    EXPECT_EQ(scan(name129 + "=1;", names.table), "#17");
    EXPECT_EQ(names.table.find(name129), nullptr);
    EXPECT_EQ(scan(std::string(120, 'q') + std::string(9, '1'), names.table), "#17");
}

TEST(Lexer, UnknownNameBeforeEqualsBecomesVariable)
{
    Names names;
    EXPECT_EQ(scan("y+w;", names.table), "y + #1035");
    EXPECT_EQ(names.table.find("w"), nullptr);
    EXPECT_EQ(scan("w=2w;", names.table), "w = 2 * w ;");
    const Symbol* w = names.table.find("w");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->kind, TokenKind::VAR);
    EXPECT_EQ(std::get<double>(w->value), 0.0);
    // Read twice because of the product: the second reading finds the variable the first made.
    EXPECT_EQ(scan("2v=1", names.table), "2 * v = 1");
    EXPECT_NE(names.table.find("v"), nullptr);
    // A variable made before a failure stays.
    EXPECT_EQ(scan("u=1.2.3", names.table), "u = #1033");
    EXPECT_NE(names.table.find("u"), nullptr);
}

TEST(Lexer, StateAcrossCalls)
{
    Names names;
    LexerState state;
    TokenValue value{};
    value.number = 42.0;
    ErrorCode status = ErrorCode::kOk;
    std::string_view text = "2x";
    EXPECT_EQ(nextToken(value, names.table, text, state, status), 257);
    EXPECT_EQ(state.position, 1u);
    EXPECT_EQ(state.previousClass, 257);
    // The product leaves the position before "x" and the class of "2".
    EXPECT_EQ(nextToken(value, names.table, text, state, status), '*');
    EXPECT_EQ(state.position, 1u);
    EXPECT_TRUE(state.pendingProduct);
    EXPECT_EQ(state.previousClass, 257);
    EXPECT_EQ(nextToken(value, names.table, text, state, status), 258);
    EXPECT_EQ(value.symbol, names.table.find("x"));
    EXPECT_FALSE(state.pendingProduct);
    EXPECT_EQ(nextToken(value, names.table, text, state, status), kEndOfText);
    EXPECT_EQ(nextToken(value, names.table, text, state, status), kEndOfText);
    EXPECT_EQ(toInt(status), 0);

    // A character token leaves the value alone; an embedded NUL ends the text.
    LexerState other;
    value.number = 42.0;
    const std::string_view withNul("+\0+", 3);
    EXPECT_EQ(nextToken(value, names.table, withNul, other, status), '+');
    EXPECT_EQ(value.number, 42.0);
    EXPECT_EQ(nextToken(value, names.table, withNul, other, status), kEndOfText);
}

TEST(Lexer, BuiltInTableIsSearchedFirst)
{
    // The built-in table is filled at start-up; a pack symbol of the same name is never seen.
    SymbolTable& builtIns = context().builtIns;
    if (builtIns.empty()) GTEST_SKIP() << "no built-ins in this build";
    const Symbol& first = *builtIns.begin();
    SymbolTable pack;
    ErrorCode status = ErrorCode::kOk;
    pack.insert(first.name, TokenKind::VAR, 5.0, status);
    LexerState state;
    TokenValue value{};
    std::string text = first.name + "(1)";
    std::int32_t code = nextToken(value, pack, text, state, status);
    EXPECT_EQ(code, static_cast<std::int32_t>(first.kind));
    EXPECT_EQ(value.symbol, &first);
}

TEST(Lexer, UserFunctionTokens)
{
    EXPECT_TRUE(isUserFunctionToken(260));
    EXPECT_TRUE(isUserFunctionToken(265));
    EXPECT_TRUE(isUserFunctionToken(267));
    for (std::int32_t code : {257, 258, 259, 261, 264, 268, 42}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(isUserFunctionToken(code));
    }
}

}  // namespace
}  // namespace zuzizi
