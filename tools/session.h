// The interactive session: statements typed line by line accumulate in one pack.
#pragma once

#include <string>
#include <string_view>

#include "definitions.h"

namespace zuzizi::calc {

// Reads lines from the terminal until :quit or the end of input. Each line of statements is added
// to `pack` (a known name gets the new text), the pack is evaluated and the values the line
// changed are printed; a line that fails is reported and taken back. Commands start with ":".
// `loaded`, when not empty, is the workspace text loaded before: the session starts with the
// statements and values of `pack` in it. Returns the exit status.
int runSession(const std::string& pack, Definitions& definitions, bool radians,
               std::string_view loaded = {});

}  // namespace zuzizi::calc
