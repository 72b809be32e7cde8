// Host functions as internal packs without statements, with their one symbol.
#include "workspace/host_functions.h"

#include <new>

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
bool checkNameFree(const PackList& packs, const FunctionPacks& functionPacks, std::string_view name,
                   ErrorCode& status) noexcept
{
    if (!validateName(name, status)) return false;
    const bool taken =
        findPack(packs, 0, name) != nullptr || findPack(functionPacks, 0, name) != nullptr;
    if (taken) return fail(status, ErrorCode::kIdentityTaken);
    return !functionPacks.isStatementName(name) || fail(status, ErrorCode::kUserFunctionName);
}

// Enters the symbol and the declaration record of the new pack, as a user function's are: a pack
// with a variable of that name keeps seeing its variable. Either both are entered or neither.
bool registerHostFunction(FunctionPacks& functionPacks, Pack& pack, TokenKind kind,
                          ErrorCode& status) noexcept
{
    if (functionPacks.symbols.insert(pack.name, kind, std::monostate{}, status) == nullptr) {
        return false;
    }
    try {
        pack.serial = functionPacks.recordDeclaration(pack.name);
    } catch (const std::bad_alloc&) {
        ErrorCode ignored = ErrorCode::kOk;
        (void)functionPacks.symbols.remove(pack.name, ignored);
        return fail(status, ErrorCode::kOutOfMemory);
    }
    // Bodies that mention the name call it from now on; a leaf closes no cycle.
    noteCallsChanged(functionPacks, pack);
    status = ErrorCode::kOk;
    return true;
}

}  // namespace

Pack* declareHostFunction(const PackList& packs, FunctionPacks& functionPacks,
                          std::string_view name, const HostBinding& binding,
                          ErrorCode& status) noexcept
{
    if (!checkBinding(binding, status) || !checkNameFree(packs, functionPacks, name, status)) {
        return nullptr;
    }
    Pack* pack = createPack(functionPacks, functionPacks, 0, name, PackKind::kHostFunction, status);
    if (pack == nullptr) return nullptr;
    pack->host = binding;
    if (registerHostFunction(functionPacks, *pack, kKindByParameterCount[binding.parameterCount],
                             status)) {
        return pack;
    }
    deletePack(functionPacks, *pack);
    return nullptr;
}

Pack* findHostFunction(const FunctionPacks& functionPacks, std::string_view name) noexcept
{
    Pack* pack = name.empty() ? nullptr : findPack(functionPacks, 0, name);
    return pack != nullptr && pack->kind == PackKind::kHostFunction ? pack : nullptr;
}

bool deleteHostFunction(FunctionPacks& functionPacks, std::string_view name,
                        ErrorCode& status) noexcept
{
    Pack* pack = findHostFunction(functionPacks, name);
    if (pack == nullptr) return fail(status, ErrorCode::kPackNotFound);
    if (isUsedByOtherFunction(functionPacks, name, status)) return false;
    ErrorCode ignored = ErrorCode::kOk;
    (void)functionPacks.symbols.remove(pack->name, ignored);
    deletePack(functionPacks, *pack);
    functionPacks.releaseDeclarationsIfEmpty();
    status = ErrorCode::kOk;
    return true;
}

}  // namespace zuzizi
