// Packs: lookup by identity, creation, registration of user symbols, deletion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "api/error_code.h"
#include "workspace/pack.h"

namespace zuzizi {

// The handle of every scratch pack; scratch packs are never linked into a list.
constexpr std::int32_t kScratchHandle = -1;

// The first pack of `list` with the identity: a non-empty `packName` matches a named pack of that
// exact name (the handle is ignored); an empty one matches a handle pack with `packHandle`.
[[nodiscard]] Pack* findPack(const PackList& list, std::int32_t packHandle,
                             std::string_view packName) noexcept;

// Appends a new pack of `kind` to `target` and returns it. `other` is the workspace's
// functionPacks: it is searched for a clash together with `target` (host packs pass `packs` and
// `functionPacks`, internal packs pass `functionPacks` twice), and the new pack receives the
// symbol of every user function and constant it holds. Fails with kIdentityTaken when either list
// already holds the identity, then with the name-rule codes 17, 18, 16 for a non-empty name (an
// empty name selects identification by `packHandle`), or kOutOfMemory; nothing is linked on
// failure.
[[nodiscard]] Pack* createPack(PackList& target, const PackList& other, std::int32_t packHandle,
                               std::string_view packName, PackKind kind,
                               ErrorCode& status) noexcept;

// Gives `pack` the identity and kind, empties its statements and symbol table and registers the
// user symbols of `functionPacks`. With `declaring` set a non-empty name must pass the name rule
// (17, 18, 16); without it the identity is taken as given. Fails with those codes or
// kOutOfMemory and then leaves the pack as it was.
[[nodiscard]] bool initPack(Pack& pack, const PackList& functionPacks, std::int32_t packHandle,
                            std::string_view packName, PackKind kind, bool declaring,
                            ErrorCode& status) noexcept;

// Makes `scratch` an unlinked scratch pack of `kind`: handle kScratchHandle, no name, no
// statements, and the user symbols of `functionPacks`. Fails only with kOutOfMemory, leaving
// `scratch` as it was.
[[nodiscard]] bool makeScratchPack(Pack& scratch, const PackList& functionPacks, PackKind kind,
                                   ErrorCode& status) noexcept;

// For each internal pack of `functionPacks`, in list order, whose own symbol table holds its own
// name: inserts that name with the same kind and an empty value into the symbol table of `pack`.
// A name already present there is skipped. kOutOfMemory leaves the table as it was.
[[nodiscard]] bool registerUserSymbols(const PackList& functionPacks, Pack& pack,
                                       ErrorCode& status) noexcept;

// Unlinks `pack` from `list` and releases it with its statements and symbol table. A pack that is
// not an element of `list` is left alone.
void deletePack(PackList& list, const Pack& pack) noexcept;

// The number of packs of `list` whose kind is `kind`.
[[nodiscard]] std::size_t countPacks(const PackList& list, PackKind kind) noexcept;

}  // namespace zuzizi
