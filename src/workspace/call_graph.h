// The call graph of user functions and constants as data: what each body mentions, who mentions a
// name, and what is known of cycles. The checks that read it are in dependency_check.h.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "language/symbol_table.h"

namespace zuzizi {

struct Pack;

// A name a body mentions, and whether "(", "'(" or "$(" follows it there: a function with
// parameters is called only where one does, a constant or a function without parameters wherever
// its name stands.
struct Mention {
    std::string name;
    bool called = false;
};

// One internal pack that mentions a name, and whether any of its mentions is followed as above.
struct Mentioner {
    const Pack* pack = nullptr;
    bool called = false;
};

enum class CycleState {
    kNone,     // the calls form no cycle
    kUnknown,  // to be found out by a walk of the whole graph
    kFound,    // a cycle exists; `cycleCaller` and `cycleCallee` name the call that closes it
};

struct CallGraph {
    // Every name mentioned by some body, with the packs that mention it in the order they were
    // given their bodies.
    std::unordered_map<std::string, std::vector<Mentioner>, NameHash, std::equal_to<>> mentioners;
    CycleState cycles = CycleState::kNone;
    std::string cycleCaller;
    std::string cycleCallee;
    std::uint64_t visitEpoch = 0;  // marks the packs a walk has reached (Pack::visitMark)
};

}  // namespace zuzizi
