// Packs and their statements: the records the workspace is made of.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "language/symbol_table.h"

namespace zuzizi {

// The programs compiled from a pack's statements (evaluation/program.h); opaque here.
class ProgramCache;

enum class PackKind : std::int32_t {
    kHost = 0,      // declared by the host, or a scratch pack
    kFunction = 1,  // internal pack of a user function
    kConstant = 2,  // internal pack of a user constant
};

// One statement `name=text`; `value` is what the last evaluation (or an initial value) gave it.
struct Expression {
    std::string name;
    std::string text;  // normalised: no blanks, no "+" after the exponent operator
    double value = 0.0;
};

struct Pack {
    PackKind kind = PackKind::kHost;
    std::string name;          // the identity when isNamed
    std::int32_t handle = -1;  // the identity otherwise
    bool isNamed = false;
    std::list<Expression> expressions;  // in order; addresses stay valid until erased
    SymbolTable symbols;  // variables, and one symbol per user function and user constant
    // Filled by evaluation; each program checks that the pack still reads as it was compiled.
    std::shared_ptr<ProgramCache> programs;
};

using PackList = std::list<Pack>;

// The name of the statement that holds the body of a user function or user constant, after its
// parameter statements, in its internal pack.
inline constexpr std::string_view kResultName = "qvzUserFunctionValue";

// The root of all packs: the host's packs, and the internal packs of user functions and constants,
// each list in declaration order.
struct Workspace {
    PackList packs;
    PackList functionPacks;
};

}  // namespace zuzizi
