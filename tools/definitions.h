// The user functions and constants the calculator has declared, kept as declared so that a
// declaration can be repeated with a new body and a change can be taken back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuzizi::calc {

struct Definition {
    bool constant = false;
    std::string name;
    std::string head;  // "f(x,y)" or "c", blanks removed
    std::string body;
};

// What one successful define() did, for revert().
struct DefinitionChange {
    bool redefined = false;  // a new body for an existing definition, `before` being the old one
    Definition before;
    std::string name;
};

class Definitions {
public:
    // Declares the function "f(x)=body" or the constant "c=body" through the library. When the
    // library refuses with QV_IDENTITY_TAKEN and this calculator declared the same head of the
    // same kind, gives it the new body instead. Returns the library's status; on success `change`
    // describes what happened.
    std::int32_t define(bool constant, std::string_view text, DefinitionChange& change);

    // Takes back a change of define(), the most recent first.
    void revert(const DefinitionChange& change);

    // Makes `definitions` the ones this calculator knows, as after a load of a workspace that
    // declared them.
    void adopt(std::vector<Definition> definitions) { definitions_ = std::move(definitions); }

private:
    Definition* find(std::string_view name);

    std::vector<Definition> definitions_;
};

}  // namespace zuzizi::calc
