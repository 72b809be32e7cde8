// The name rule: what may name a statement, a pack, a user function or a user constant.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/error_code.h"

namespace zuzizi {

// Names are 1 to this many characters.
constexpr std::size_t kMaxNameLength = 128;

// The name rule shared by statements, packs, user functions and constants, first failure wins:
// empty (kEmptyName); longer than 128 characters (kNameTooLong); a first character other than an
// ASCII letter or "_", or a later one other than an ASCII letter, digit or "_"
// (kForbiddenCharacter); a built-in name or "E" (kReservedName).
[[nodiscard]] bool validateName(std::string_view name, ErrorCode& status) noexcept;

}  // namespace zuzizi
