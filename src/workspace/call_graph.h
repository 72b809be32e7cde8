// The call graph of user functions and constants as data: what each body mentions, who mentions a
// name, and what is known of cycles. The checks that read it are in dependency_check.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "workspace/symbol_table.h"

namespace zuzizi {

struct Pack;

// A name a body mentions, and whether "(", "'(" or "$(" follows it there: a function with
// parameters is called only where one does, a constant or a function without parameters wherever
// its name stands.
struct Mention {
    std::string name;
    bool called = false;
};

// A name a body mentions, once, with whether any of its mentions is followed as above, and where
// the body's pack stands in the list of that name's mentioners.
struct MentionedName {
    std::string_view name;  // views a Mention of the same pack
    bool called = false;
    std::size_t slot = 0;
};

// One internal pack that mentions a name: `name` indexes its MentionedName.
struct Mentioner {
    Pack* pack = nullptr;
    bool called = false;
    std::size_t name = 0;
};

// The packs that mention one name, in no particular order, and how many of them call it with
// parentheses.
struct Mentioners {
    std::vector<Mentioner> packs;
    std::size_t called = 0;
};

enum class CycleState {
    kNone,     // the calls form no cycle
    kUnknown,  // to be found out by a walk of the whole graph
    kFound,    // a cycle exists; `cycleCaller` and `cycleCallee` name the call that closes it
};

struct CallGraph {
    // Every name mentioned by some body, with the packs that mention it.
    std::unordered_map<std::string, Mentioners, NameHash, std::equal_to<>> mentioners;
    CycleState cycles = CycleState::kNone;
    std::string cycleCaller;
    std::string cycleCallee;
    std::uint64_t visitEpoch = 0;  // marks the packs a walk has reached (Pack::visitMark)
};

}  // namespace zuzizi
