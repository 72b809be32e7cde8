// The call graph of user functions and constants: cycles and callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "api/error_code.h"
#include "workspace/pack.h"

namespace zuzizi {

// One user function or constant of the graph. `edges` holds indices into the graph's nodes: the
// first edge is the node itself (the starting point of the walk, not a call), the others are the
// calls its body makes, in the order the body names them.
struct DependencyNode {
    bool visited = false;
    std::int32_t number = 0;  // post-order number, from 1
    std::string_view name;    // views the internal pack's name, which outlives the graph
    std::vector<std::size_t> edges;
};

// One node per internal pack of `functionPacks`, in list order.
using DependencyGraph = std::vector<DependencyNode>;

// Appends one node per internal pack, each with its self edge only. May throw std::bad_alloc.
void buildDependencyGraph(const PackList& functionPacks, DependencyGraph& graph);

// Adds an edge for every user function or constant that a body names, found by scanning the body
// with the lexer in its own pack's symbol table. Unknown names and lexer errors make no edge. May
// throw std::bad_alloc.
void collectDependencyEdges(const PackList& functionPacks, DependencyGraph& graph);

// Numbers the nodes in post order of a depth-first walk that starts from each unvisited node in
// list order. The walk keeps its own stack, so the depth of a call chain is bounded only by memory.
// May throw std::bad_alloc.
void numberDependencyGraph(DependencyGraph& graph);

// True when the user functions and constants of `functionPacks` call each other in a cycle (status
// kFunctionCycle, after the cycle message on standard output) or when the check runs out of memory
// (kOutOfMemory); false with kOk otherwise.
[[nodiscard]] bool hasFunctionCycle(const PackList& functionPacks, ErrorCode& status);

// True when a user function or constant other than `name` calls `name` (status kFunctionInUse) or
// when the check runs out of memory (kOutOfMemory); false with kOk otherwise. A function that calls
// only itself is not used by another one.
[[nodiscard]] bool isUsedByOtherFunction(const PackList& functionPacks, std::string_view name,
                                         ErrorCode& status);

}  // namespace zuzizi
