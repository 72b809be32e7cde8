// User functions `f(x,y)=body` and user constants `c=body`: declaration, change, deletion, listing.
//
// Each one is an internal pack of `functionPacks` (kind kFunction or kConstant) named like it,
// whose statements are its parameters (text "0") followed by the body under kResultName. Its name
// is one symbol of the symbol table of `functionPacks`, which every pack consults after its own,
// with the token kind of its parameter count: UFUNC0 (used bare; every constant), UFUNC1, UFUNC2 or
// UFUNC3.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_code.h"
#include "workspace/pack.h"
#include "workspace/symbol_table.h"

namespace zuzizi {

// Bytes of one slot of the listing: 131 characters and the terminator.
inline constexpr std::size_t kListingSlotSize = 132;

// A declaration `name(parameters)=body` cut into its parts, blanks removed.
struct FunctionHead {
    std::string name;
    std::string parameters;  // the text between the parentheses
    std::string body;        // everything after the first "="
};

// The statement text of a function (`x=0;y=0;` then kResultName, "=" and the body) and what the
// parameter count makes of it.
struct FunctionText {
    std::string text;
    TokenKind kind = TokenKind::UFUNC0;
    std::int32_t parameterCount = 0;
};

// Cuts `declaration` into name, parameters and body. Fails, in this order, with kEmptyText (nothing
// but blanks), kBadDeclaration (not "(" at 1 or later, ")" after it and "=" directly after ")"),
// kNameTooLong (a name above 128 characters) and kEmptyExpression (nothing, or ";", after "=").
// May throw std::bad_alloc.
[[nodiscard]] bool parseFunctionHead(std::string_view declaration, FunctionHead& head,
                                     ErrorCode& status);

// Builds the statement text of a function from its parameter list and body. Fails with
// kEmptyParameter (an empty parameter or a trailing comma), then kTooManyParameters (four or more).
// May throw std::bad_alloc.
[[nodiscard]] bool buildFunctionText(std::string_view parameters, std::string_view body,
                                     FunctionText& built, ErrorCode& status);

// Rewrites a constant declaration `name=body` as the function declaration `name()=body`; later "="
// stay in the body, and a text without "=" gets an empty body. kEmptyText when the text holds only
// blanks. May throw std::bad_alloc.
[[nodiscard]] bool constantAsFunction(std::string_view declaration, std::string& function,
                                      ErrorCode& status);

// Declares a user function (kind kFunction) or constant (kind kConstant) with its symbol and calls. Fails, in this order, with the codes of parseFunctionHead and
// buildFunctionText; kIdentityTaken (a user function or constant of that name),
// kForbiddenCharacter, kReservedName (the name rule); the statement codes of the parameters and the
// body (769, 772, 17, 18, 16, 770, 771, 776, 782); kTooManyParameters (further statements after the
// body); kUserFunctionName (an internal pack has a statement of that name); kOutOfMemory. A refused
// declaration leaves every list and symbol table as it was. The result belongs to `functionPacks`.
Pack* declareUserFunction(FunctionPacks& functionPacks, std::string_view declaration,
                          PackKind kind, ErrorCode& status) noexcept;

// Replaces the body of the user function or constant `name`; its parameters stay. Fails with
// kPackNotFound, the statement codes of the new body, kBodyHasSeveralStatements, then the codes of
// the merge. Nothing changes on failure. Cycles it creates are found at the next evaluation. May
// throw std::bad_alloc.
[[nodiscard]] bool setUserFunctionBody(FunctionPacks& functionPacks, std::string_view name,
                                       std::string_view body, ErrorCode& status);

// Makes the number `value` the body of the user function or constant `name`, whatever its kind.
// Fails with kPackNotFound, then kMinusInfinity, kPlusInfinity or kNotANumber for a value that is
// not finite, then kOutOfMemory; nothing changes on failure.
[[nodiscard]] bool setUserConstantValue(FunctionPacks& functionPacks, std::string_view name,
                                        double value, ErrorCode& status) noexcept;

// Deletes the user function or constant `name` and its symbol. Runs the cycle check first for its
// message only. Fails with kPackNotFound, then kFunctionInUse (another one calls it); nothing
// changes on failure.
[[nodiscard]] bool deleteUserFunction(FunctionPacks& functionPacks, std::string_view name,
                                      ErrorCode& status) noexcept;

// Deletes every user function (kFunction) or every user constant (kConstant) and their symbols,
// without a dependency check: a remaining caller meets an unknown name when it is next evaluated.
void deleteAllUserFunctions(FunctionPacks& functionPacks, PackKind kind) noexcept;

// Lists the internal packs of `kind` in declaration order: slot i of `heads` (at byte
// kListingSlotSize * i) receives "f(x,y)" for a function, "g()" for one without parameters and "c"
// for a constant, cut to 131 characters; `bodies[i]` receives the body and its terminator and must
// be large enough for it. A null `heads`, `bodies` or `bodies[i]` is not written through. Reads
// only names and bodies, which an evaluation never changes.
void listUserFunctions(const FunctionPacks& functionPacks, PackKind kind, char* heads,
                       char* const* bodies) noexcept;

}  // namespace zuzizi
