// Writes the whole workspace and the calculation settings as text, so that tests can tell whether
// a call changed anything.
#pragma once

#include <string>

#include "workspace/pack.h"

namespace zuzizi {

enum class DumpDetail {
    kEverything,
    // Leaves out what an evaluation writes as it runs: statement values, variables, and the
    // argument texts of the parameter statements of user functions.
    kDeclarations,
};

// Every host pack, then every user function and constant (kind, identity, statements with name,
// text and value, symbols with name, kind and value, the names its body mentions, all in list
// order), the symbols of the user functions and constants, then the settings.
[[nodiscard]] std::string dumpWorkspace(const Workspace& workspace,
                                        DumpDetail detail = DumpDetail::kEverything);

// dumpWorkspace of the library context's workspace.
[[nodiscard]] std::string dumpLibraryWorkspace(DumpDetail detail = DumpDetail::kEverything);

}  // namespace zuzizi
