// Symbol tables: insertion-ordered list of symbols with a hashed name index.
#include "workspace/symbol_table.h"

#include <atomic>
#include <new>
#include <utility>


namespace zuzizi {

// Symbols live in a list that owns them, while a hash index holds views of the names inside the
// list nodes, so the two must always change together. Successful changes take a fresh number from
// one process-wide counter, which tells a caller that something it resolved earlier may be stale.
// Copying a table and loading the built-ins both go through insert and so share its duplicate and
// memory checks. Name reservation reads the process-wide built-in table, which starts empty and
// has to be loaded first.
std::uint64_t SymbolTable::nextVersion() noexcept
{
    // Tables change on the host thread and on the evaluation worker.
    static std::atomic<std::uint64_t> counter{0};
    // Relaxed order is enough because only the uniqueness of the number matters; the first version
    // issued is 1.
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

SymbolTable::SymbolTable(SymbolTable&& other) noexcept
    : version_(nextVersion()),
      lengths_(other.lengths_),
      symbols_(std::move(other.symbols_)),
      index_(std::move(other.index_))
{
    // Moving a list keeps its nodes in place, so the moved index stays valid; clearing resets the
    // source's length bits and version.
    other.clear();
}

SymbolTable& SymbolTable::operator=(SymbolTable&& other) noexcept
{
    if (&other != this) {
        lengths_ = other.lengths_;
        symbols_ = std::move(other.symbols_);
        index_ = std::move(other.index_);
        other.clear();
        version_ = nextVersion();
    }
    return *this;
}

Symbol* SymbolTable::find(std::string_view name) const noexcept
{
    // A clear bit proves absence; a set bit only means the hash lookup is needed. Length 3 tests
    // bit 3, and lengths from 63 up share bit 63.
    if ((lengths_ & lengthBit(name.size())) == 0) return nullptr;
    auto found = index_.find(name);
    return found == index_.end() ? nullptr : &*found->second;
}

Symbol* SymbolTable::lookup(std::string_view name, ErrorCode& status) const noexcept
{
    Symbol* symbol = find(name);
    status = symbol != nullptr ? ErrorCode::kSymbolFound : ErrorCode::kSymbolNotFound;
    return symbol;
}

Symbol* SymbolTable::insert(std::string_view name, TokenKind kind, SymbolValue value,
                            ErrorCode& status) noexcept
{
    if (find(name) != nullptr) {
        status = ErrorCode::kSymbolFound;
        return nullptr;
    }
    try {
        symbols_.push_back(Symbol{std::string(name), kind, value});
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return nullptr;
    }
    auto last = std::prev(symbols_.end());
    try {
        // The key must view the node's own string, since the caller's `name` may not outlive this
        // call.
        index_.emplace(std::string_view(last->name), last);
        lengths_ |= lengthBit(name.size());
    } catch (const std::bad_alloc&) {
        // Takes the unindexed node back out, so list and index agree again.
        symbols_.pop_back();
        status = ErrorCode::kOutOfMemory;
        return nullptr;
    }
    version_ = nextVersion();
    status = ErrorCode::kOk;
    return &*last;
}

bool SymbolTable::remove(std::string_view name, ErrorCode& status) noexcept
{
    auto found = index_.find(name);
    if (found == index_.end()) {
        status = ErrorCode::kSymbolNotFound;
        return false;
    }
    auto node = found->second;
    // The index entry goes first because its key views the name that the node owns. The length bit
    // stays, as other names may share it.
    index_.erase(found);
    symbols_.erase(node);
    version_ = nextVersion();
    status = ErrorCode::kOk;
    return true;
}

void SymbolTable::clear() noexcept
{
    index_.clear();
    symbols_.clear();
    lengths_ = 0;
    version_ = nextVersion();
}

bool SymbolTable::copyFrom(const SymbolTable& source, ErrorCode& status) noexcept
{
    // Without this check, clear() would empty the source before it is read.
    if (&source == this) {
        status = ErrorCode::kOk;
        return true;
    }
    clear();
    for (const Symbol& symbol : source) {
        if (insert(symbol.name, symbol.kind, symbol.value, status) == nullptr) {
            clear();
            return false;
        }
    }
    status = ErrorCode::kOk;
    return true;
}

namespace {

// The array ends at an entry with a null name. `kind` must match the function type of `Entry`,
// which selects the alternative stored in the value.
template <class Entry>
bool insertFunctions(SymbolTable& table, const Entry* entries, TokenKind kind, ErrorCode& status)
{
    for (const Entry* entry = entries; entry->name != nullptr; ++entry) {
        if (table.insert(entry->name, kind, entry->entry, status) == nullptr) return false;
    }
    return true;
}

}  // namespace

bool loadBuiltInSymbols(SymbolTable& table, ErrorCode& status) noexcept
{
    table.clear();
    for (const BuiltInConstantEntry* entry = kBuiltInConstants; entry->name != nullptr; ++entry) {
        if (table.insert(entry->name, TokenKind::CONST, entry->value, status) == nullptr) {
            return false;
        }
    }
    return insertFunctions(table, kBuiltInFunctions1, TokenKind::FNCT1, status) &&
           insertFunctions(table, kBuiltInFunctions2, TokenKind::FNCT2, status) &&
           insertFunctions(table, kBuiltInFunctionsRealInt, TokenKind::FNCTRI, status) &&
           insertFunctions(table, kBuiltInFunctions3, TokenKind::FNCT3, status);
}

Symbol* findOwnSymbol(const SymbolTable& table, std::string_view name, Symbol*& hidden) noexcept
{
    Symbol* own = table.find(name);
    hidden = own != nullptr && own->kind == TokenKind::HIDDEN ? own : nullptr;
    return hidden == nullptr ? own : nullptr;
}

Symbol& reviveVariable(SymbolTable& table, Symbol& hidden, double value) noexcept
{
    // Kind and value change together, as a HIDDEN symbol holds a serial where a VAR holds a
    // double. Address and list position stay the same.
    hidden.kind = TokenKind::VAR;
    hidden.value = value;
    table.markChanged();
    return hidden;
}

// Never destroyed, like the library context that fills and empties it: the unload hook may run
// after the exit-time destructors.
SymbolTable& builtInSymbols() noexcept
{
    alignas(SymbolTable) static unsigned char storage[sizeof(SymbolTable)];
    static SymbolTable* table = new (storage) SymbolTable;
    return *table;
}

bool isReservedName(std::string_view name) noexcept
{
    return name == "E" || builtInSymbols().find(name) != nullptr;
}

}  // namespace zuzizi
