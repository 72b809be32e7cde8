// Packs: lookup by identity, creation, registration of user symbols, deletion.
#include "workspace/packs.h"

#include <new>
#include <utility>

#include "workspace/statements.h"

namespace zuzizi {
namespace {

// The value slot a copied user symbol starts with: a number for the kinds that hold one, nothing
// for the user functions and constants.
SymbolValue emptyValueOf(TokenKind kind) noexcept
{
    if (kind == TokenKind::VAR || kind == TokenKind::CONST) return 0.0;
    return std::monostate{};
}

}  // namespace

Pack* findPack(const PackList& list, std::int32_t packHandle, std::string_view packName) noexcept
{
    for (const Pack& pack : list) {
        bool matches = packName.empty() ? !pack.isNamed && pack.handle == packHandle
                                        : pack.isNamed && pack.name == packName;
        if (matches) return const_cast<Pack*>(&pack);
    }
    return nullptr;
}

Pack* createPack(PackList& target, const PackList& other, std::int32_t packHandle,
                 std::string_view packName, PackKind kind, ErrorCode& status) noexcept
{
    if (findPack(target, packHandle, packName) != nullptr ||
        findPack(other, packHandle, packName) != nullptr) {
        status = ErrorCode::kIdentityTaken;
        return nullptr;
    }
    try {
        Pack pack;
        if (!initPack(pack, other, packHandle, packName, kind, true, status)) return nullptr;
        target.push_back(std::move(pack));
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return nullptr;
    }
    status = ErrorCode::kOk;
    return &target.back();
}

bool initPack(Pack& pack, const PackList& functionPacks, std::int32_t packHandle,
              std::string_view packName, PackKind kind, bool declaring, ErrorCode& status) noexcept
{
    if (declaring && !packName.empty() && !validateName(packName, status)) return false;
    try {
        // Built aside and swapped in, so that a failure leaves `pack` untouched.
        Pack fresh;
        fresh.kind = kind;
        fresh.isNamed = !packName.empty();
        fresh.name.assign(packName);
        fresh.handle = packHandle;
        if (!registerUserSymbols(functionPacks, fresh, status)) return false;
        pack = std::move(fresh);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    status = ErrorCode::kOk;
    return true;
}

bool makeScratchPack(Pack& scratch, const PackList& functionPacks, PackKind kind,
                     ErrorCode& status) noexcept
{
    return initPack(scratch, functionPacks, kScratchHandle, {}, kind, false, status);
}

bool registerUserSymbols(const PackList& functionPacks, Pack& pack, ErrorCode& status) noexcept
{
    SymbolTable staged;
    if (!staged.copyFrom(pack.symbols, status)) return false;
    for (const Pack& internal : functionPacks) {
        const Symbol* own = internal.symbols.find(internal.name);
        if (own == nullptr) continue;
        if (staged.insert(own->name, own->kind, emptyValueOf(own->kind), status) == nullptr &&
            status == ErrorCode::kOutOfMemory) {
            return false;
        }
    }
    pack.symbols = std::move(staged);
    status = ErrorCode::kOk;
    return true;
}

void deletePack(PackList& list, const Pack& pack) noexcept
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (&*it == &pack) {
            list.erase(it);
            return;
        }
    }
}

std::size_t countPacks(const PackList& list, PackKind kind) noexcept
{
    std::size_t count = 0;
    for (const Pack& pack : list) count += pack.kind == kind ? 1 : 0;
    return count;
}

}  // namespace zuzizi
