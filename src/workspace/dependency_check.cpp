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
    const bool bare = symbol->kind == TokenKind::UFUNC0;
    std::size_t callers = bare ? found->second.packs.size() : found->second.called;
    if (!selfCounts) {
        for (const MentionedName& own : function.mentionedNames) {
            if (own.name == function.name && (bare || own.called)) --callers;
        }
    }
    return callers > 0;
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

// Removes `caller` from the mentioners of every name it mentions, each in constant time; names left
// without mentioners go only when `dropEmpty` is set. Allocates nothing.
void removeMentioner(CallGraph& calls, const Pack& caller, bool dropEmpty) noexcept
{
    for (const MentionedName& mentioned : caller.mentionedNames) {
        auto found = calls.mentioners.find(mentioned.name);
        if (found == calls.mentioners.end()) continue;
        Mentioners& entry = found->second;
        std::vector<Mentioner>& packs = entry.packs;
        if (mentioned.slot >= packs.size() || packs[mentioned.slot].pack != &caller) continue;
        if (packs[mentioned.slot].called) --entry.called;
        // The last mentioner moves into the freed slot and learns its new place.
        packs[mentioned.slot] = packs.back();
        packs.pop_back();
        if (mentioned.slot < packs.size()) {
            const Mentioner& moved = packs[mentioned.slot];
            moved.pack->mentionedNames[moved.name].slot = mentioned.slot;
        }
        if (dropEmpty && packs.empty()) calls.mentioners.erase(found);
    }
}

void dropEmptyMentioners(CallGraph& calls, const std::vector<MentionedName>& names) noexcept
{
    for (const MentionedName& mentioned : names) {
        auto found = calls.mentioners.find(mentioned.name);
        if (found != calls.mentioners.end() && found->second.packs.empty()) {
            calls.mentioners.erase(found);
        }
    }
}

// Each name of `mentions` once, in order of first mention, with whether any of its mentions is a
// call with parentheses.
std::vector<MentionedName> distinctNames(const std::vector<Mention>& mentions)
{
    std::vector<MentionedName> names;
    std::unordered_map<std::string_view, std::size_t, NameHash, std::equal_to<>> seen;
    for (const Mention& mention : mentions) {
        auto [slot, inserted] = seen.try_emplace(mention.name, names.size());
        if (inserted) {
            names.push_back({mention.name, mention.called, 0});
        } else {
            names[slot->second].called = names[slot->second].called || mention.called;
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

std::vector<Mention> scanMentions(std::string_view body, const Pack& owner)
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
            // A built-in's name and the pack's own parameters can never be user functions.
            const std::string_view name = body.substr(i, end - i);
            if (name.size() <= kMaxNameLength && !isReservedName(name) &&
                owner.expressions.find(name) == owner.expressions.end()) {
                mentions.push_back({std::string(name), called});
            }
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
        for (const MentionedName& mentioned : prepared.names) {
            std::vector<Mentioner>& packs =
                calls.mentioners.try_emplace(std::string(mentioned.name)).first->second.packs;
            if (packs.capacity() == packs.size()) packs.reserve(2 * packs.size() + 1);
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
    for (std::size_t i = 0; i < prepared.names.size(); ++i) {
        MentionedName& mentioned = prepared.names[i];
        Mentioners& entry = calls.mentioners.find(mentioned.name)->second;
        mentioned.slot = entry.packs.size();
        entry.packs.push_back({&caller, mentioned.called, i});
        if (mentioned.called) ++entry.called;
    }
    dropEmptyMentioners(calls, caller.mentionedNames);
    // The names view the strings of the mentions, whose storage moves along with them.
    caller.mentions = std::move(prepared.mentions);
    caller.mentionedNames = std::move(prepared.names);
}

void discardMentions(FunctionPacks& functionPacks, const PreparedMentions& prepared) noexcept
{
    dropEmptyMentioners(functionPacks.calls, prepared.names);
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
    caller.mentionedNames.clear();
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
