// Host functions as internal packs without statements, and their symbols in every pack.
#include "workspace/host_functions.h"

#include <new>
#include <vector>

#include "workspace/dependency_check.h"
#include "workspace/packs.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

// ORDER: index = parameter count.
constexpr TokenKind kKindByParameterCount[] = {TokenKind::UFUNC0, TokenKind::UFUNC1,
                                               TokenKind::UFUNC2, TokenKind::UFUNC3};

bool fail(ErrorCode& status, ErrorCode code) noexcept
{
    status = code;
    return false;
}

bool checkBinding(const HostBinding& binding, ErrorCode& status) noexcept
{
    const bool valid = binding.function != nullptr && binding.parameterCount >= 0 &&
                       binding.parameterCount <= kMaxHostParameters;
    return valid || fail(status, ErrorCode::kBadHostFunction);
}

// Packs, user functions, constants and host functions share one space of names.
bool checkNameFree(const PackList& packs, const PackList& functionPacks, std::string_view name,
                   ErrorCode& status) noexcept
{
    if (!validateName(name, status)) return false;
    const bool taken =
        findPack(packs, 0, name) != nullptr || findPack(functionPacks, 0, name) != nullptr;
    return !taken || fail(status, ErrorCode::kIdentityTaken);
}

// The symbol tables the new name went into, so that a refusal can take it out again.
using InsertedTables = std::vector<SymbolTable*>;

bool insertSymbol(SymbolTable& table, std::string_view name, TokenKind kind,
                  InsertedTables& inserted, ErrorCode& status) noexcept
{
    if (table.insert(name, kind, std::monostate{}, status) != nullptr) {
        inserted.push_back(&table);
    } else if (status != ErrorCode::kSymbolFound) {
        return false;
    }
    status = ErrorCode::kOk;
    return true;
}

// Enters the name into every internal pack's table (its own included, which is how packs declared
// later learn it), then into every host pack's, refusing a name an internal pack uses for a
// statement. `inserted` has room for every table, so recording cannot fail.
bool registerHostSymbol(PackList& packs, PackList& functionPacks, std::string_view name,
                        TokenKind kind, InsertedTables& inserted, ErrorCode& status)
{
    inserted.reserve(packs.size() + functionPacks.size());
    for (Pack& pack : functionPacks) {
        if (findExpression(pack, name) != nullptr) return fail(status, ErrorCode::kUserFunctionName);
        if (!insertSymbol(pack.symbols, name, kind, inserted, status)) return false;
    }
    for (Pack& pack : packs) {
        if (!insertSymbol(pack.symbols, name, kind, inserted, status)) return false;
    }
    return true;
}

// Removes the function symbol `name` from `table`; a variable of that name is not the function's
// and stays.
void removeFunctionSymbol(SymbolTable& table, std::string_view name) noexcept
{
    const Symbol* symbol = table.find(name);
    ErrorCode ignored = ErrorCode::kOk;
    const bool isFunction = symbol != nullptr && (symbol->kind == TokenKind::UFUNC0 ||
                                                  (symbol->kind >= TokenKind::UFUNC1 &&
                                                   symbol->kind <= TokenKind::UFUNC3));
    if (isFunction) (void)table.remove(name, ignored);
}

}  // namespace

Pack* declareHostFunction(PackList& packs, PackList& functionPacks, std::string_view name,
                          const HostBinding& binding, ErrorCode& status) noexcept
{
    if (!checkBinding(binding, status) || !checkNameFree(packs, functionPacks, name, status)) {
        return nullptr;
    }
    Pack* pack = createPack(functionPacks, functionPacks, 0, name, PackKind::kHostFunction, status);
    if (pack == nullptr) return nullptr;
    pack->host = binding;
    InsertedTables inserted;
    try {
        const TokenKind kind = kKindByParameterCount[binding.parameterCount];
        if (registerHostSymbol(packs, functionPacks, name, kind, inserted, status)) return pack;
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
    }
    for (SymbolTable* table : inserted) {
        ErrorCode ignored = ErrorCode::kOk;
        (void)table->remove(name, ignored);
    }
    deletePack(functionPacks, *pack);
    return nullptr;
}

Pack* findHostFunction(const PackList& functionPacks, std::string_view name) noexcept
{
    Pack* pack = name.empty() ? nullptr : findPack(functionPacks, 0, name);
    return pack != nullptr && pack->kind == PackKind::kHostFunction ? pack : nullptr;
}

bool deleteHostFunction(PackList& packs, PackList& functionPacks, std::string_view name,
                        ErrorCode& status) noexcept
{
    Pack* pack = findHostFunction(functionPacks, name);
    if (pack == nullptr) return fail(status, ErrorCode::kPackNotFound);
    if (isUsedByOtherFunction(functionPacks, name, status)) return false;
    for (Pack& other : packs) removeFunctionSymbol(other.symbols, name);
    for (Pack& other : functionPacks) removeFunctionSymbol(other.symbols, name);
    deletePack(functionPacks, *pack);
    status = ErrorCode::kOk;
    return true;
}

}  // namespace zuzizi
