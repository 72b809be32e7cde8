// Pack evaluation driver: joins a pack's statements into one text and parses it; calls user functions.
#pragma once

#include <span>
#include <string_view>

#include "api/error_code.h"
#include "workspace/pack.h"

namespace zuzizi {

// Evaluates the user function or user constant `name` (its internal pack in `functionPacks`) at
// `arguments` (0 to 3 values, written into its parameter statements as text) and stores the body's
// value in `result`. Codes of the nested parse pass through unchanged.
[[nodiscard]] bool callUserFunction(PackList& functionPacks, std::string_view name,
                                    std::span<const double> arguments, double& result,
                                    ErrorCode& status);

}  // namespace zuzizi
