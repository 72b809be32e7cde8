// Workspace files: the library's whole workspace saved to a file and loaded from one, and what
// the calculator reads back out of the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "definitions.h"

namespace zuzizi::calc {

// Writes the workspace text to `path` through a temporary file in the same directory, renamed
// over `path` once it is complete, so that a crash leaves the old file or the new one and never
// half of one. False with the failure reported (a library status, or the system's reason).
[[nodiscard]] bool saveWorkspaceFile(const std::string& path);

// Replaces the workspace with the one the file `path` holds; `text` receives the file's text.
// False with the failure reported: the file that cannot be read, or the library's status with the
// line and name at fault. The workspace is then as it was.
[[nodiscard]] bool loadWorkspaceFile(const std::string& path, std::string& text);

// One statement of a pack as the workspace text holds it.
struct SavedStatement {
    std::string name;
    std::string text;    // the expression, blanks removed
    double value = 0.0;  // its variable's value when it has one, else its own
};

// The statements of the pack named `pack` in a workspace text, in order; none when there is no
// such pack.
std::vector<SavedStatement> savedStatements(std::string_view text, std::string_view pack);

// Whether a workspace text selects radians (any angle mode but 1, degrees).
bool savedRadians(std::string_view text);

// The user functions and constants of a workspace text, in declaration order.
std::vector<Definition> savedDefinitions(std::string_view text);

}  // namespace zuzizi::calc
