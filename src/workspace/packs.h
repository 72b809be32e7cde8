// Packs: lookup by identity, creation, registration of user symbols, deletion.
#pragma once

#include <cstdint>
#include <string_view>

#include "api/error_code.h"
#include "workspace/pack.h"

namespace zuzizi {

// The first pack of `list` with the identity: a non-empty `packName` matches a named pack of that
// exact name (the handle is ignored); an empty one matches a handle pack with `packHandle`.
[[nodiscard]] Pack* findPack(const PackList& list, std::int32_t packHandle,
                             std::string_view packName) noexcept;

}  // namespace zuzizi
