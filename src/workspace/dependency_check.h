// The call graph of user functions and constants: kept up to date as bodies are set, checked for
// cycles and callers.
//
// A body's mentions are read once, when the body is set: every name the lexer would read in it,
// in order, and whether "(", "'(" or "$(" follows. A mention is a call of the user function or
// constant of that name when one exists and either takes no parameters or the mention is followed
// so; the lexer reads the body the same way when it is evaluated. Whether the calls form a cycle is
// known at all times: a new call can close a cycle only through the function that gained it, so
// only what that function reaches is walked; a removed call may open one, and the next check walks
// the whole graph once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error_code.h"
#include "workspace/pack.h"

namespace zuzizi {

// The mentions of `body`, in order, leaving out the names that can never be those of user
// functions: built-ins and the statements (parameters) of `owner`. Throws only std::bad_alloc.
[[nodiscard]] std::vector<Mention> scanMentions(std::string_view body, const Pack& owner);

// New mentions for a body, with room made in the graph for them: committing them cannot fail.
struct PreparedMentions {
    std::vector<Mention> mentions;
    std::vector<MentionedName> names;  // each name of `mentions` once
};

// Makes room in the graph of `functionPacks` for `mentions`. Throws only std::bad_alloc, and then
// changes nothing.
[[nodiscard]] PreparedMentions prepareMentions(FunctionPacks& functionPacks,
                                               std::vector<Mention> mentions);

// Gives the internal pack `caller` the prepared mentions in place of its own.
void commitMentions(FunctionPacks& functionPacks, Pack& caller,
                    PreparedMentions& prepared) noexcept;

// Gives back the room of prepared mentions that will not be committed.
void discardMentions(FunctionPacks& functionPacks, const PreparedMentions& prepared) noexcept;

// Updates what is known of cycles after `function` was declared or given a new body, with its
// symbol and mentions in place: a cycle the change closed passes through `function`.
void noteCallsChanged(FunctionPacks& functionPacks, const Pack& function) noexcept;

// Forgets the mentions of `caller`, before it is deleted with its symbol.
void forgetMentions(FunctionPacks& functionPacks, Pack& caller) noexcept;

// One user function or constant of the graph. `edges` holds indices into the graph's nodes: the
// first edge is the node itself (the starting point of the walk, not a call), the others are the
// calls its body makes, in the order the body makes them.
struct DependencyNode {
    bool visited = false;
    std::int32_t number = 0;  // post-order number, from 1
    std::string_view name;    // views the internal pack's name, which outlives the graph
    std::vector<std::size_t> edges;
};

// One node per internal pack of `functionPacks`, in list order.
using DependencyGraph = std::vector<DependencyNode>;

// Appends one node per internal pack, each with its self edge only. May throw std::bad_alloc.
void buildDependencyGraph(const FunctionPacks& functionPacks, DependencyGraph& graph);

// Adds an edge for every call each body makes, from its mentions. May throw std::bad_alloc.
void collectDependencyEdges(const FunctionPacks& functionPacks, DependencyGraph& graph);

// Numbers the nodes in post order of a depth-first walk that starts from each unvisited node in
// list order. The walk keeps its own stack, so the depth of a call chain is bounded only by memory.
// May throw std::bad_alloc.
void numberDependencyGraph(DependencyGraph& graph);

// True when the user functions and constants of `functionPacks` call each other in a cycle (status
// kFunctionCycle, after the cycle message on standard output: the first call, in list and body
// order, that does not go from a higher post-order number to a lower one) or when the check runs
// out of memory (kOutOfMemory); false with kOk otherwise. Costs nothing while the calls are known
// to form no cycle.
[[nodiscard]] bool hasFunctionCycle(FunctionPacks& functionPacks, ErrorCode& status);

// True when a user function or constant other than `name` calls `name` (status kFunctionInUse);
// false with kOk otherwise. A function that calls only itself is not used by another one. Costs
// what the bodies that mention the name cost.
[[nodiscard]] bool isUsedByOtherFunction(const FunctionPacks& functionPacks, std::string_view name,
                                         ErrorCode& status);

}  // namespace zuzizi
