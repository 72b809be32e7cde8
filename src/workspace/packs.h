// Packs: lookup by identity, creation, deletion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error_code.h"
#include "workspace/pack.h"

namespace zuzizi {

// The handle of every scratch pack; scratch packs are never linked into a list.
constexpr std::int32_t kScratchHandle = -1;

// The pack of `list` with the identity: a non-empty `packName` matches a named pack of that exact
// name (the handle is ignored); an empty one matches a handle pack with `packHandle`.
[[nodiscard]] inline Pack* findPack(const PackList& list, std::int32_t packHandle,
                                    std::string_view packName) noexcept
{
    return list.find(packHandle, packName);
}

// Appends a new pack of `kind` to `target` and returns it. `other` is the workspace's
// functionPacks: it is searched for a clash together with `target` (host packs pass `packs` and
// `functionPacks`, internal packs pass `functionPacks` twice). Fails with kIdentityTaken when
// either list already holds the identity, then with the name-rule codes 17, 18, 16 for a non-empty
// name (an empty name selects identification by `packHandle`), or kOutOfMemory; nothing is linked
// on failure.
[[nodiscard]] Pack* createPack(PackList& target, const PackList& other, std::int32_t packHandle,
                               std::string_view packName, PackKind kind,
                               ErrorCode& status) noexcept;

// Gives `pack` the identity and kind and empties its statements and symbol table. With `declaring`
// set a non-empty name must pass the name rule (17, 18, 16); without it the identity is taken as
// given. Fails with those codes or kOutOfMemory and then leaves the pack as it was. The pack must
// not be in a list.
[[nodiscard]] bool initPack(Pack& pack, std::int32_t packHandle, std::string_view packName,
                            PackKind kind, bool declaring, ErrorCode& status) noexcept;

// Makes `scratch` an unlinked scratch pack of `kind`: handle kScratchHandle, no name, no
// statements, no variables. Fails only with kOutOfMemory, leaving `scratch` as it was.
[[nodiscard]] bool makeScratchPack(Pack& scratch, PackKind kind, ErrorCode& status) noexcept;

// Unlinks `pack` from `list` and releases it with its statements and symbol table. A pack that is
// not an element of `list` is left alone.
inline void deletePack(PackList& list, const Pack& pack) noexcept
{
    list.erase(pack);
}

// The number of packs of `list` whose kind is `kind`.
[[nodiscard]] inline std::size_t countPacks(const PackList& list, PackKind kind) noexcept
{
    return list.count(kind);
}

}  // namespace zuzizi
