// The call graph of user functions: cycles in walk order, callers, and very deep chains.
#include "workspace/dependency_check.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "workspace/user_functions.h"

namespace zuzizi {
namespace {

// The internal packs of `declarations`, declared in order.
FunctionPacks declared(const std::vector<const char*>& declarations)
{
    // The packs are moved out at the end, so the result outlives this local workspace and each
    // call starts with no declarations.
    Workspace workspace;
    for (const char* text : declarations) {
        ErrorCode status = ErrorCode::kOk;
        std::string function = text;
        PackKind kind = PackKind::kFunction;
        // A missing "(" gives npos, which is larger than any position. "c=2*d" compares npos > 1
        // and "k=f(1)" compares 3 > 1, so both are constants; "g()=5" compares 1 > 3 and stays a
        // function.
        if (function.find('(') > function.find('=')) {
            kind = PackKind::kConstant;
            EXPECT_TRUE(constantAsFunction(text, function, status));
        }
        // EXPECT rather than ASSERT, because ASSERT needs a void function. A refused text is
        // reported and the rest are still declared.
        EXPECT_NE(
            declareUserFunction(workspace.functionPacks, function, kind, status),
            nullptr)
            << text;
    }
    return std::move(workspace.functionPacks);
}

// Runs the cycle check and returns what it printed.
std::string cycleMessage(FunctionPacks& functionPacks, bool& found, ErrorCode& status)
{
    // The capture must be ended by GetCapturedStdout before another one starts. The outcome goes
    // through `found` and `status`, as the return value carries the printed text.
    testing::internal::CaptureStdout();
    found = hasFunctionCycle(functionPacks, status);
    return testing::internal::GetCapturedStdout();
}

std::string message(const char* caller, const char* callee)
{
    return std::string("\n** CICLO INFINITO: ") + caller + " y " + callee + "\n";
}

// `callee` is read only when `caller` is set.
struct CycleCase {
    std::vector<const char*> declarations;
    const char* caller;  // nullptr: no cycle
    const char* callee;
};

// Callees get their numbers before their callers, and the call reported is the one that leads to a
// number not yet lower. For a, b, c the walk goes down to c, giving c 1, b 2 and a 3, so c's call
// of a is named although a was declared first.
TEST(DependencyCheck, CyclesAreReportedAtTheFirstBackwardCall)
{
    const CycleCase cases[] = {
        {{}, nullptr, nullptr},
        {{"f(x)=x^2", "h(x)=2*f(x)"}, nullptr, nullptr},
        {{"h(x)=2*f(x)", "f(x)=x^2"}, nullptr, nullptr},  // the callee declared later
        {{"f(x)=sin(x)+x", "g()=5", "k(x)=g(2)+f(x)"}, nullptr, nullptr},
        {{"f(x)=f(x-1)"}, "f", "f"},
        // f's walk reaches g first: g is numbered 1, f 2, and g's call of f fails.
        {{"f(x)=g(x)", "g(x)=f(x)"}, "g", "f"},
        {{"a(x)=b(x)", "b(x)=c(x)", "c(x)=a(x)"}, "c", "a"},
        {{"p(x)=x", "q(x)=p(x)+r(x)", "r(x)=q(x)"}, "r", "q"},
        {{"c=2*d", "d=c+1"}, "d", "c"},
        // Calls written after a name or literal the lexer refuses still count.
        {{"f(x)=x+g(x)", "g(x)=f(x)"}, "g", "f"},
        {{"f(x)=1.2.3+g(x)", "g(x)=f(x)"}, "g", "f"},
        {{"f(x)=sin+g(x)", "g(x)=f(x)"}, "g", "f"},
        {{"f(x1)=x1g(x1)", "g(x)=f(x)"}, "g", "f"},  // x1 times g, once x1 is a variable
    };
    for (const CycleCase& c : cases) {
        // back() on an empty vector is undefined, so the case without declarations gets its own
        // label.
        SCOPED_TRACE(c.declarations.empty() ? "none" : c.declarations.back());
        FunctionPacks functionPacks = declared(c.declarations);
        bool found = false;
        // Starts as an error, so a check that finds no cycle must itself write 0.
        ErrorCode status = ErrorCode::kOutOfMemory;
        const std::string printed = cycleMessage(functionPacks, found, status);
        if (c.caller == nullptr) {
            EXPECT_FALSE(found);
            EXPECT_EQ(toInt(status), 0);
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_TRUE(found);
            EXPECT_EQ(toInt(status), 781);
            EXPECT_EQ(printed, message(c.caller, c.callee));
        }
    }
}

// A function's call of itself does not count as use: s is in use only because u calls it too.
// Constants count as callers, and a name that was never declared is reported as unused with status
// 0.
TEST(DependencyCheck, CallersOtherThanItself)
{
    FunctionPacks functionPacks =
        declared({"f(x)=x^2", "h(x)=2*f(x)", "s(x)=s(x)", "k=f(1)", "u(x)=s(x)+s(x)"});
    const std::pair<const char*, int> cases[] = {{"f", 1320}, {"h", 0}, {"s", 1320},
                                                 {"k", 0},    {"u", 0}, {"absent", 0}};
    for (const auto& [name, code] : cases) {
        SCOPED_TRACE(name);
        ErrorCode status = ErrorCode::kOutOfMemory;
        EXPECT_EQ(isUsedByOtherFunction(functionPacks, name, status), code != 0);
        EXPECT_EQ(toInt(status), code);
    }
    // The same s without u, so its only caller is itself.
    const FunctionPacks alone = declared({"s(x)=s(x)"});
    ErrorCode status = ErrorCode::kOutOfMemory;
    EXPECT_FALSE(isUsedByOtherFunction(alone, "s", status));
    EXPECT_EQ(toInt(status), 0);
}

// From a the walk enters b, then c, which calls nothing and gets 1. Then b gets 2 and a gets 3,
// since c is already visited; d comes last with 4.
TEST(DependencyCheck, NumbersInPostOrder)
{
    const FunctionPacks functionPacks = declared({"a(x)=b(x)+c(x)", "b(x)=c(x)", "c(x)=x", "d(x)=a(x)"});
    DependencyGraph graph;
    buildDependencyGraph(functionPacks, graph);
    collectDependencyEdges(functionPacks, graph);
    numberDependencyGraph(graph);
    // The expected lists have four entries, so a larger graph must stop the test here before the
    // loop indexes past them.
    ASSERT_EQ(graph.size(), 4u);
    // Each list begins with the function's own index, followed by its callees in the order of the
    // text: d is {3, 0}.
    const std::vector<std::vector<std::size_t>> edges = {{0, 1, 2}, {1, 2}, {2}, {3, 0}};
    const std::vector<std::int32_t> numbers = {3, 2, 1, 4};
    for (std::size_t i = 0; i < graph.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(graph[i].edges, edges[i]);
        EXPECT_EQ(graph[i].number, numbers[i]);
        EXPECT_TRUE(graph[i].visited);
    }
}

// f0 calls f1, ..., the last calls f0 when `closed`, each declared before its callee.
std::string chainName(int index)
{
    std::string name = "f";
    name += std::to_string(index);
    return name;
}

// With length 3 this declares f0(x)=f1(1) and f1(x)=f2(1), then f2(x)=1 when open or f2(x)=f0(1)
// when closed.
FunctionPacks chainOf(int length, bool closed)
{
    FunctionPacks functionPacks;
    for (int i = 0; i < length; ++i) {
        std::string callee = i + 1 < length ? chainName(i + 1) : (closed ? "f0" : "");
        std::string declaration = chainName(i) + "(x)=" + (callee.empty() ? "1" : callee + "(1)");
        ErrorCode status = ErrorCode::kOk;
        EXPECT_NE(declareUserFunction(functionPacks, declaration, PackKind::kFunction, status),
                  nullptr);
    }
    return functionPacks;
}

// A walk that recursed once per call would need 10000 nested frames here. In the closed chain
// f9999 is the deepest and is numbered first, so its call back to f0 is the one reported.
TEST(DependencyCheck, DeepChainsDoNotExhaustTheStack)
{
    constexpr int kLength = 10000;
    // Starts true, so the open chain passes only if the check writes false.
    bool found = true;
    ErrorCode status = ErrorCode::kOutOfMemory;
    FunctionPacks open = chainOf(kLength, false);
    EXPECT_EQ(cycleMessage(open, found, status), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(toInt(status), 0);
    FunctionPacks closed = chainOf(kLength, true);
    EXPECT_EQ(cycleMessage(closed, found, status), message("f9999", "f0"));
    EXPECT_TRUE(found);
    EXPECT_EQ(toInt(status), 781);
}

}  // namespace
}  // namespace zuzizi
