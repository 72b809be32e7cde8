// The call graph of user functions and constants, rebuilt from their bodies for every check.
#include "workspace/dependency_check.h"

#include <cstdio>
#include <new>
#include <utility>

#include "language/lexer.h"

namespace zuzizi {
namespace {

constexpr bool isNameStart(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

constexpr bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The index of the first node named `name`, or graph.size() when none is.
std::size_t findNode(const DependencyGraph& graph, std::string_view name) noexcept
{
    std::size_t index = 0;
    while (index < graph.size() && graph[index].name != name) ++index;
    return index;
}

// Moves a scan that a lexer error left in place past the offending name, as the lexer delimits it
// (letters and "_", then digits), or past one character. Continuing, rather than ending the scan,
// keeps every call written after an unknown name (a parameter of a function not evaluated yet) in
// the graph.
void skipFailedToken(std::string_view body, LexerState& state) noexcept
{
    std::size_t position = state.position;
    if (position < body.size() && isNameStart(body[position])) {
        while (position < body.size() && isNameStart(body[position])) ++position;
        while (position < body.size() && isDigit(body[position])) ++position;
    } else {
        ++position;
    }
    state = LexerState{};
    state.position = position;
}

void collectBodyEdges(const Pack& pack, const DependencyGraph& graph, DependencyNode& node)
{
    const Expression* body = nullptr;
    for (const Expression& statement : pack.expressions) {
        if (statement.name == kResultName) {
            body = &statement;
            break;
        }
    }
    if (body == nullptr) return;
    std::string_view text = body->text;
    // The lexer inserts a name only when "=" follows it, and a body holds no "=", so the scan
    // leaves the table as it was.
    SymbolTable& symbols = const_cast<SymbolTable&>(pack.symbols);
    LexerState state;
    TokenValue value{};
    while (state.position < text.size()) {
        const std::size_t before = state.position;
        ErrorCode status = ErrorCode::kOk;
        std::int32_t token = nextToken(value, symbols, text, state, status);
        if (token == kEndOfText) break;
        if (status != ErrorCode::kOk) {
            if (state.position <= before) skipFailedToken(text, state);
            continue;
        }
        if (!isUserFunctionToken(token)) continue;
        std::size_t target = findNode(graph, value.symbol->name);
        if (target < graph.size()) node.edges.push_back(target);
    }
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

}  // namespace

void buildDependencyGraph(const PackList& functionPacks, DependencyGraph& graph)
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

void collectDependencyEdges(const PackList& functionPacks, DependencyGraph& graph)
{
    std::size_t index = 0;
    for (const Pack& pack : functionPacks) {
        if (index == graph.size()) break;
        collectBodyEdges(pack, graph, graph[index]);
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

bool hasFunctionCycle(const PackList& functionPacks, ErrorCode& status)
{
    try {
        DependencyGraph graph;
        buildDependencyGraph(functionPacks, graph);
        collectDependencyEdges(functionPacks, graph);
        numberDependencyGraph(graph);
        std::size_t caller = 0;
        std::size_t callee = 0;
        if (findBackEdge(graph, caller, callee)) {
            reportCycle(graph[caller].name, graph[callee].name);
            status = ErrorCode::kFunctionCycle;
            return true;
        }
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return true;
    }
    status = ErrorCode::kOk;
    return false;
}

bool isUsedByOtherFunction(const PackList& functionPacks, std::string_view name, ErrorCode& status)
{
    try {
        DependencyGraph graph;
        buildDependencyGraph(functionPacks, graph);
        collectDependencyEdges(functionPacks, graph);
        for (const DependencyNode& node : graph) {
            if (node.name == name) continue;
            for (std::size_t target : node.edges) {
                if (graph[target].name == name) {
                    status = ErrorCode::kFunctionInUse;
                    return true;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
        return true;
    }
    status = ErrorCode::kOk;
    return false;
}

}  // namespace zuzizi
