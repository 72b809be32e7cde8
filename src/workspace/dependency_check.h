// The call graph of user functions and constants: cycles and callers.
#pragma once

#include "api/error_code.h"
#include "workspace/pack.h"

namespace zuzizi {

// True when the user functions and constants of `functionPacks` call each other in a cycle (status
// kFunctionCycle, after the cycle message on standard output) or when the check runs out of memory
// (kOutOfMemory); false with kOk otherwise.
[[nodiscard]] bool hasFunctionCycle(const PackList& functionPacks, ErrorCode& status);

}  // namespace zuzizi
