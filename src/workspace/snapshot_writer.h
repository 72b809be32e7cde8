// The workspace and the settings written as a workspace text (see snapshot_format.h).
#pragma once

#include <string>

#include "base/error_code.h"
#include "base/runtime.h"
#include "workspace/pack.h"

namespace zuzizi {

// Appends the line of one user function ("function f(x,y)=body"), user constant ("constant
// c=body") or host function ("host h 2") to `out`, with its line feed. Throws std::bad_alloc.
void appendFunctionLine(std::string& out, const Pack& pack);

// Writes `workspace` and `settings` into `out` as a workspace text: the version line; the angle
// mode, the derivative and the integration settings; one line per user function, user constant and
// host function the texts use, in declaration order, a user function's or constant's followed by
// the variables of its pack; per host pack, in declaration order, its
// identity, its statements in order with their values and texts, its variables with their values
// and the user or host functions it does not see; the end line. The same workspace gives the same
// bytes. Fails only with kOutOfMemory, and then `out` is as it was.
[[nodiscard]] bool writeSnapshot(const Workspace& workspace, const Settings& settings,
                                 std::string& out, ErrorCode& status) noexcept;

}  // namespace zuzizi
