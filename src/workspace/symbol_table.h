// Symbol tables: names mapped to token kinds and values, in insertion order, with hashed lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "base/error_code.h"
#include "builtins/catalogue.h"

namespace zuzizi {

// ORDER: the codes are the grammar's terminal numbers and are stored in symbols.
enum class TokenKind : std::int32_t {
    NUM = 257,     // number literal (never stored)
    VAR = 258,     // assignable variable, holds a double
    CONST = 259,   // built-in constant, holds a double
    UFUNC0 = 260,  // user function without parameters or user constant, used bare
    FNCT1 = 261,   // built-in of one real argument
    FNCT2 = 262,   // built-in of two real arguments
    FNCTRI = 263,  // built-in of a real and an integer argument
    FNCT3 = 264,   // built-in of three real arguments
    UFUNC1 = 265,  // user function with one parameter
    UFUNC2 = 266,
    UFUNC3 = 267,
    NEG = 268,  // precedence of unary minus only
    // Not a terminal: a pack's record of a user function or constant it does not see. The lexer
    // never returns it.
    HIDDEN = 269,
};

constexpr bool isFunctionKind(TokenKind kind) noexcept
{
    return kind >= TokenKind::FNCT1 && kind <= TokenKind::UFUNC3;
}

// The value slot: a double for VAR and CONST, the implementation for FNCT*, nothing for user
// functions and constants.
// HIDDEN symbols hold the serial of the declaration they hide.
using SymbolValue = std::variant<std::monostate, double, BuiltInFn1, BuiltInFn2, BuiltInFnRealInt,
                                 BuiltInFn3, std::uint64_t>;

struct Symbol {
    std::string name;
    TokenKind kind;
    SymbolValue value;
};

// The hash of every name index. FNV-1a: names are short, and the lexer hashes every name it reads,
// so an inline byte loop beats a general-purpose hash call. Transparent, so that a string_view
// finds a std::string key without a copy.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept
    {
        std::uint64_t hash = 14695981039346656037u;
        for (char c : name) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211u;
        }
        return static_cast<std::size_t>(hash);
    }
};

// Names are unique within a table and kept in insertion order. Lookups are hashed; the addresses of
// symbols stay valid until they are removed.
class SymbolTable {
public:
    SymbolTable() noexcept : version_(nextVersion()) {}
    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;
    SymbolTable(SymbolTable&& other) noexcept;
    SymbolTable& operator=(SymbolTable&& other) noexcept;

    // The symbol named `name`, or nullptr; no status.
    [[nodiscard]] Symbol* find(std::string_view name) const noexcept;

    // As find, with status kSymbolFound or kSymbolNotFound.
    [[nodiscard]] Symbol* lookup(std::string_view name, ErrorCode& status) const noexcept;

    // Appends a new symbol. A name already present gives nullptr with kSymbolFound and leaves the
    // existing symbol alone; exhausted memory gives nullptr with kOutOfMemory and changes nothing.
    Symbol* insert(std::string_view name, TokenKind kind, SymbolValue value,
                   ErrorCode& status) noexcept;

    // Removes the symbol; false with kSymbolNotFound when the name is absent.
    bool remove(std::string_view name, ErrorCode& status) noexcept;

    void clear() noexcept;

    // Makes this table a copy of `source`, in source order. On kOutOfMemory the table is left empty.
    [[nodiscard]] bool copyFrom(const SymbolTable& source, ErrorCode& status) noexcept;

    // Changes with every symbol inserted or removed, with every move and with markChanged, never to
    // a value any table had before: what was resolved in a table is still valid while it stays.
    [[nodiscard]] std::uint64_t version() const noexcept { return version_; }
    // A symbol of this table changed its kind in place: what was resolved in it may have changed.
    void markChanged() noexcept { version_ = nextVersion(); }

    [[nodiscard]] std::size_t size() const noexcept { return symbols_.size(); }
    [[nodiscard]] bool empty() const noexcept { return symbols_.empty(); }
    auto begin() const noexcept { return symbols_.begin(); }
    auto end() const noexcept { return symbols_.end(); }

private:
    // Bit min(length, 63) is set once a name of that length has been inserted, until clear():
    // most names the lexer looks up in the built-in table are absent, and the lengths tell it
    // without hashing.
    static constexpr std::uint64_t lengthBit(std::size_t length) noexcept
    {
        return std::uint64_t{1} << (length < 63 ? length : 63);
    }

    static std::uint64_t nextVersion() noexcept;

    std::uint64_t version_;
    std::uint64_t lengths_ = 0;
    // The keys view the names held by the list nodes, which never move.
    mutable std::list<Symbol> symbols_;
    std::unordered_map<std::string_view, std::list<Symbol>::iterator, NameHash, std::equal_to<>>
        index_;
};

// Fills `table` with every built-in constant and function, constants first, then the functions of
// one, two, real-and-integer and three arguments, each group in catalogue order.
[[nodiscard]] bool loadBuiltInSymbols(SymbolTable& table, ErrorCode& status) noexcept;

// The symbol `name` of `table`, or nullptr: also when that symbol is HIDDEN, and then `hidden`
// receives it (otherwise nullptr).
[[nodiscard]] Symbol* findOwnSymbol(const SymbolTable& table, std::string_view name,
                                    Symbol*& hidden) noexcept;

// Makes the HIDDEN symbol `hidden` of `table` a variable of `value` again, in place.
Symbol& reviveVariable(SymbolTable& table, Symbol& hidden, double value) noexcept;

// The table of built-in constants and functions of the process, filled at start-up.
SymbolTable& builtInSymbols() noexcept;

// True for a built-in name and for "E", the exponent operator.
[[nodiscard]] bool isReservedName(std::string_view name) noexcept;

}  // namespace zuzizi
