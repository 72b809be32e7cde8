// Host functions: native functions of the host, called with the exact values of their arguments.
//
// Each one is an internal pack of `functionPacks` of kind kHostFunction, named like it, without
// statements; its HostBinding holds the pointer, the host's data and the parameter count. Its name
// is a symbol of the user-function table with the token kind of that count, as a user function's
// is, so the lexer, the grammar, the calculus and the call graph treat both alike: having no body,
// a host function mentions nothing and is a leaf of the call graph.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error_code.h"
#include "workspace/pack.h"

namespace zuzizi {

// Parameter counts a host function may have: like a user function, 0 (used bare) to 3.
inline constexpr std::int32_t kMaxHostParameters = 3;

// Declares the host function `name` with `binding` and enters its symbol. Fails, in this order,
// with kBadHostFunction (a null function or a parameter count outside 0..3), the name rule
// (kEmptyName, kNameTooLong, kForbiddenCharacter, kReservedName), kIdentityTaken (a host pack, user
// function, user constant or host function has the name), kUserFunctionName (an internal pack has a
// statement of that name), kOutOfMemory. A refused declaration leaves both lists and every symbol
// table as it was. The result belongs to `functionPacks`.
Pack* declareHostFunction(const PackList& packs, FunctionPacks& functionPacks,
                          std::string_view name, const HostBinding& binding,
                          ErrorCode& status) noexcept;

// The internal pack of the host function `name`, or nullptr (also for a user function's name).
[[nodiscard]] Pack* findHostFunction(const FunctionPacks& functionPacks,
                                     std::string_view name) noexcept;

// Deletes the host function `name` and its symbol. Fails with kPackNotFound (no host function of
// that name), then kFunctionInUse (a user function or constant calls it) or kOutOfMemory; nothing
// changes on failure.
[[nodiscard]] bool deleteHostFunction(FunctionPacks& functionPacks, std::string_view name,
                                      ErrorCode& status) noexcept;

}  // namespace zuzizi
