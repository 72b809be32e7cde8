// Packs: lookup by identity, creation, deletion.
#include "workspace/packs.h"

#include <new>
#include <utility>

#include "workspace/names.h"

namespace zuzizi {

// Builds packs with an identity and links the declared ones into a list. createPack first refuses
// an identity that either list holds, then has initPack fill a local pack and moves it into the
// target only once it is complete, so a failure links nothing. makeScratchPack uses the same
// initPack but skips the name rule and leaves its pack out of every list.
Pack* createPack(PackList& target, const PackList& other, std::int32_t packHandle,
                 std::string_view packName, PackKind kind, ErrorCode& status) noexcept
{
    if (findPack(target, packHandle, packName) != nullptr ||
        findPack(other, packHandle, packName) != nullptr) {
        status = ErrorCode::kIdentityTaken;
        return nullptr;
    }
    Pack* created = nullptr;
    try {
        Pack pack;
        if (!initPack(pack, packHandle, packName, kind, true, status)) return nullptr;
        created = &target.push_back(std::move(pack));
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return nullptr;
    }
    status = ErrorCode::kOk;
    return created;
}

bool initPack(Pack& pack, std::int32_t packHandle, std::string_view packName, PackKind kind,
              bool declaring, ErrorCode& status) noexcept
{
    // An empty name never reaches the rule, and without declaring a name is taken unchecked, as
    // when a staged pack repeats the identity of an existing one.
    if (declaring && !packName.empty() && !validateName(packName, status)) return false;
    try {
        // Built aside and swapped in, so that a failure leaves `pack` untouched.
        Pack fresh;
        fresh.kind = kind;
        fresh.isNamed = !packName.empty();
        fresh.name.assign(packName);
        fresh.handle = packHandle;
        pack = std::move(fresh);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    status = ErrorCode::kOk;
    return true;
}

bool makeScratchPack(Pack& scratch, PackKind kind, ErrorCode& status) noexcept
{
    return initPack(scratch, kScratchHandle, {}, kind, false, status);
}

}  // namespace zuzizi
