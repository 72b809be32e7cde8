// The call graph of user functions and constants, kept from the mentions of their bodies.
#include "workspace/dependency_check.h"

#include <cstdio>
#include <new>
#include <unordered_map>
#include <utility>

#include "workspace/packs.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

constexpr bool isLetter(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool isNameStart(char c) noexcept
{
    return isLetter(c) || c == '_';
}

constexpr bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

constexpr char at(std::string_view text, std::size_t index) noexcept
{
    return index < text.size() ? text[index] : '\0';
}

// The internal pack that `mention` calls, or nullptr.
const Pack* calleeOf(const FunctionPacks& functionPacks, const Mention& mention) noexcept
{
    const Symbol* symbol = functionPacks.symbols.find(mention.name);
    if (symbol == nullptr || (symbol->kind != TokenKind::UFUNC0 && !mention.called)) return nullptr;
    return findPack(functionPacks, 0, mention.name);
}

// True when some pack other than `function` calls it, or `function` itself when `selfCounts`.
bool isCalled(const FunctionPacks& functionPacks, const Pack& function, bool selfCounts) noexcept
{
    const Symbol* symbol = functionPacks.symbols.find(function.name);
    auto found = functionPacks.calls.mentioners.find(function.name);
    if (symbol == nullptr || found == functionPacks.calls.mentioners.end()) return false;
    for (const Mentioner& mentioner : found->second) {
        if (mentioner.pack == &function && !selfCounts) continue;
        if (symbol->kind == TokenKind::UFUNC0 || mentioner.called) return true;
    }
    return false;
}

// True when a walk along the calls from `start` comes back to it.
bool reachesItself(FunctionPacks& functionPacks, const Pack& start)
{
    const std::uint64_t mark = ++functionPacks.calls.visitEpoch;
    std::vector<const Pack*> pending{&start};
    while (!pending.empty()) {
        const Pack* pack = pending.back();
        pending.pop_back();
        for (const Mention& mention : pack->mentions) {
            const Pack* callee = calleeOf(functionPacks, mention);
            if (callee == nullptr) continue;
            if (callee == &start) return true;
            if (callee->visitMark == mark) continue;
            callee->visitMark = mark;
            pending.push_back(callee);
        }
    }
    return false;
}

// Removes `caller` from the mentioners of every name it mentions; names left without mentioners
// go only when `dropEmpty` is set. Allocates nothing.
void removeMentioner(CallGraph& calls, const Pack& caller, bool dropEmpty) noexcept
{
    for (const Mention& mention : caller.mentions) {
        auto found = calls.mentioners.find(mention.name);
        if (found == calls.mentioners.end()) continue;
        std::vector<Mentioner>& list = found->second;
        for (std::size_t i = 0; i < list.size();) {
            if (list[i].pack == &caller) {
                list[i] = list.back();
                list.pop_back();
            } else {
                ++i;
            }
        }
        if (dropEmpty && list.empty()) calls.mentioners.erase(found);
    }
}

void dropEmptyMentioners(CallGraph& calls, const std::vector<Mention>& mentions) noexcept
{
    for (const Mention& mention : mentions) {
        auto found = calls.mentioners.find(mention.name);
        if (found != calls.mentioners.end() && found->second.empty()) calls.mentioners.erase(found);
    }
}

// Each name of `mentions` once, with whether any of its mentions is a call with parentheses.
std::vector<std::pair<std::string_view, bool>> distinctNames(const std::vector<Mention>& mentions)
{
    std::vector<std::pair<std::string_view, bool>> names;
    std::unordered_map<std::string_view, std::size_t, NameHash, std::equal_to<>> seen;
    for (const Mention& mention : mentions) {
        auto [slot, inserted] = seen.try_emplace(mention.name, names.size());
        if (inserted) {
            names.emplace_back(mention.name, mention.called);
        } else {
            names[slot->second].second = names[slot->second].second || mention.called;
        }
    }
    return names;
}

// Names are at most 128 characters, so their lengths fit the precision argument.
void reportCycle(std::string_view caller, std::string_view callee) noexcept
{
    std::printf("\n** CICLO INFINITO: %.*s y %.*s\n", static_cast<int>(caller.size()),
                caller.data(), static_cast<int>(callee.size()), callee.data());
    std::fflush(stdout);
}

// The first call, in node and edge order, that does not go from a higher number to a lower one.
bool findBackEdge(const DependencyGraph& graph, std::size_t& caller, std::size_t& callee) noexcept
{
    for (std::size_t index = 0; index < graph.size(); ++index) {
        const DependencyNode& node = graph[index];
        for (std::size_t edge = 1; edge < node.edges.size(); ++edge) {
            if (node.number <= graph[node.edges[edge]].number) {
                caller = index;
                callee = node.edges[edge];
                return true;
            }
        }
    }
    return false;
}

// Walks the whole graph and records whether a cycle exists and which call closes it.
void findCycle(FunctionPacks& functionPacks)
{
    DependencyGraph graph;
    buildDependencyGraph(functionPacks, graph);
    collectDependencyEdges(functionPacks, graph);
    numberDependencyGraph(graph);
    std::size_t caller = 0;
    std::size_t callee = 0;
    CallGraph& calls = functionPacks.calls;
    if (!findBackEdge(graph, caller, callee)) {
        calls.cycles = CycleState::kNone;
        return;
    }
    calls.cycleCaller.assign(graph[caller].name);
    calls.cycleCallee.assign(graph[callee].name);
    calls.cycles = CycleState::kFound;
}

}  // namespace

std::vector<Mention> scanMentions(std::string_view body)
{
    // The lexer's reading with every refused token skipped: a run of digits and points holds no
    // name however it fails, a name is letters and "_" then digits, and an "E" not followed by a
    // letter is the exponent operator.
    std::vector<Mention> mentions;
    std::size_t i = 0;
    while (i < body.size()) {
        const char c = body[i];
        if (isDigit(c) || c == '.') {
            while (isDigit(at(body, i)) || at(body, i) == '.') ++i;
        } else if (isNameStart(c) && !(c == 'E' && !isLetter(at(body, i + 1)))) {
            std::size_t end = i;
            while (isNameStart(at(body, end))) ++end;
            while (isDigit(at(body, end))) ++end;
            const char next = at(body, end);
            const bool called =
                next == '(' || ((next == '\'' || next == '$') && at(body, end + 1) == '(');
            if (end - i <= kMaxNameLength) mentions.push_back({std::string(body.substr(i, end - i)), called});
            i = end;
        } else {
            ++i;
        }
    }
    return mentions;
}

PreparedMentions prepareMentions(FunctionPacks& functionPacks, std::vector<Mention> mentions)
{
    PreparedMentions prepared;
    prepared.names = distinctNames(mentions);
    prepared.mentions = std::move(mentions);
    // Room for every name and one more mentioner of it, so that committing allocates nothing.
    CallGraph& calls = functionPacks.calls;
    try {
        for (const auto& [name, called] : prepared.names) {
            auto [slot, inserted] = calls.mentioners.try_emplace(std::string(name));
            slot->second.reserve(slot->second.size() + 1);
        }
    } catch (...) {
        discardMentions(functionPacks, prepared);
        throw;
    }
    return prepared;
}

void commitMentions(FunctionPacks& functionPacks, Pack& caller,
                    PreparedMentions& prepared) noexcept
{
    CallGraph& calls = functionPacks.calls;
    removeMentioner(calls, caller, false);
    for (const auto& [name, called] : prepared.names) {
        calls.mentioners.find(name)->second.push_back({&caller, called});
    }
    dropEmptyMentioners(calls, caller.mentions);
    caller.mentions = std::move(prepared.mentions);
    prepared.names.clear();
}

void discardMentions(FunctionPacks& functionPacks, const PreparedMentions& prepared) noexcept
{
    CallGraph& calls = functionPacks.calls;
    for (const auto& [name, called] : prepared.names) {
        auto found = calls.mentioners.find(name);
        if (found != calls.mentioners.end() && found->second.empty()) calls.mentioners.erase(found);
    }
}

void noteCallsChanged(FunctionPacks& functionPacks, const Pack& function) noexcept
{
    CallGraph& calls = functionPacks.calls;
    if (calls.cycles == CycleState::kFound) {
        // The call that closes the first cycle may be another one now.
        calls.cycles = CycleState::kUnknown;
        return;
    }
    if (calls.cycles != CycleState::kNone || !isCalled(functionPacks, function, true)) return;
    try {
        if (reachesItself(functionPacks, function)) calls.cycles = CycleState::kUnknown;
    } catch (const std::bad_alloc&) {
        calls.cycles = CycleState::kUnknown;
    }
}

void forgetMentions(FunctionPacks& functionPacks, Pack& caller) noexcept
{
    CallGraph& calls = functionPacks.calls;
    removeMentioner(calls, caller, true);
    caller.mentions.clear();
    if (calls.cycles == CycleState::kFound) calls.cycles = CycleState::kUnknown;
}

void buildDependencyGraph(const FunctionPacks& functionPacks, DependencyGraph& graph)
{
    graph.clear();
    graph.reserve(functionPacks.size());
    for (const Pack& pack : functionPacks) {
        DependencyNode node;
        node.name = pack.name;
        node.edges.push_back(graph.size());
        graph.push_back(std::move(node));
    }
}

void collectDependencyEdges(const FunctionPacks& functionPacks, DependencyGraph& graph)
{
    std::unordered_map<const Pack*, std::size_t> nodeOf;
    nodeOf.reserve(graph.size());
    std::size_t index = 0;
    for (const Pack& pack : functionPacks) {
        if (index == graph.size()) break;
        nodeOf.emplace(&pack, index++);
    }
    index = 0;
    for (const Pack& pack : functionPacks) {
        if (index == graph.size()) break;
        for (const Mention& mention : pack.mentions) {
            auto callee = nodeOf.find(calleeOf(functionPacks, mention));
            if (callee != nodeOf.end()) graph[index].edges.push_back(callee->second);
        }
        ++index;
    }
}

void numberDependencyGraph(DependencyGraph& graph)
{
    for (DependencyNode& node : graph) node.visited = false;
    std::int32_t counter = 1;
    // Each entry is a node being walked and the index of its next edge to follow.
    std::vector<std::pair<std::size_t, std::size_t>> walk;
    for (std::size_t start = 0; start < graph.size(); ++start) {
        if (graph[start].visited) continue;
        graph[start].visited = true;
        walk.emplace_back(start, 0);
        while (!walk.empty()) {
            auto& [current, nextEdge] = walk.back();
            const DependencyNode& node = graph[current];
            if (nextEdge < node.edges.size()) {
                std::size_t target = node.edges[nextEdge++];
                if (!graph[target].visited) {
                    graph[target].visited = true;
                    walk.emplace_back(target, 0);
                }
            } else {
                graph[current].number = counter++;
                walk.pop_back();
            }
        }
    }
}

bool hasFunctionCycle(FunctionPacks& functionPacks, ErrorCode& status)
{
    CallGraph& calls = functionPacks.calls;
    try {
        if (calls.cycles == CycleState::kUnknown) findCycle(functionPacks);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return true;
    }
    if (calls.cycles == CycleState::kFound) {
        reportCycle(calls.cycleCaller, calls.cycleCallee);
        status = ErrorCode::kFunctionCycle;
        return true;
    }
    status = ErrorCode::kOk;
    return false;
}

bool isUsedByOtherFunction(const FunctionPacks& functionPacks, std::string_view name,
                           ErrorCode& status)
{
    const Pack* function = findPack(functionPacks, 0, name);
    if (function != nullptr && isCalled(functionPacks, *function, false)) {
        status = ErrorCode::kFunctionInUse;
        return true;
    }
    status = ErrorCode::kOk;
    return false;
}

}  // namespace zuzizi
