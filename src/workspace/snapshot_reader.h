// A workspace text (see snapshot_format.h) read back into a workspace built aside.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_code.h"
#include "base/runtime.h"
#include "workspace/pack.h"

namespace zuzizi {

// Where a load failed: the 1-based line at fault (0 when the fault is no one line's) and the name
// at fault (a missing host function, a name that breaks a rule or is taken), or "".
struct SnapshotFault {
    std::int32_t line = 0;
    std::string name;
};

// Builds the workspace that `text` describes into the empty `fresh`, and its settings into
// `loaded`. The host functions come from `current`, the functions of the workspace that the load
// replaces: each "host" line must name one of them with that parameter count, and every one the
// text does not name is declared after the others, so that a load keeps every host function.
// Fails, at the first fault in text order, with: kBadWorkspaceLine (an empty text, a line not of
// its form, out of order, a number with another spelling than the one written, a text that stops
// before its end line or goes on after it); kUnknownWorkspaceVersion (a first line of another
// version); the settings codes (1305, 1304, 1537, 1538) for values a setter would refuse; the
// name rule and identity codes of packs and host functions (17, 18, 16, 256); kMissingHostFunction;
// the codes of declaring each user function and constant; the statement codes (768, 17, 18, 16,
// 772, 770, 771, 782, and 776 for a "=" or ";" in a statement text); kDuplicateName for a variable
// named twice; kOutOfMemory. `fault` then tells where, and `fresh` and `loaded` are to be thrown
// away; `current` is never changed.
[[nodiscard]] bool readSnapshot(std::string_view text, const FunctionPacks& current,
                                Workspace& fresh, Settings& loaded, SnapshotFault& fault,
                                ErrorCode& status) noexcept;

}  // namespace zuzizi
