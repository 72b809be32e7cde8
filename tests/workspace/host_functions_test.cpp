// Host functions in the workspace: their pack and symbol, refusals that leave no trace, and their
// place in the call graph of user functions.
#include "workspace/host_functions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "workspace/dependency_check.h"
#include "workspace/packs.h"
#include "workspace/user_functions.h"

namespace zuzizi {
namespace {

// Every valid binding in these tests uses this function. The tests identify it by its address, and
// its result depends on the first argument alone.
double twice(const double* x, std::int32_t, void*, std::int32_t*)
{
    return 2 * x[0];
}

// The internal packs with their kinds and bindings, and the user symbols: what a refusal keeps.
std::vector<std::string> snapshotOf(const FunctionPacks& functionPacks)
{
    // The parameter count is part of each line so that a refused redeclaration which still
    // overwrote the binding would show, as "count 0" turning into "count 1". The function and data
    // pointers are not recorded.
    std::vector<std::string> lines;
    for (const Pack& pack : functionPacks) {
        lines.push_back(pack.name + " kind " + std::to_string(static_cast<int>(pack.kind)) +
                        " statements " + std::to_string(pack.expressions.size()) + " count " +
                        std::to_string(pack.host.parameterCount));
    }
    for (const Symbol& symbol : functionPacks.symbols) {
        lines.push_back(symbol.name + "/" + std::to_string(static_cast<int>(symbol.kind)));
    }
    return lines;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty workspace.
class HostFunctionPacks : public ::testing::Test {
protected:
    // Returns only the status and asserts nothing, so the same helper serves accepted and refused
    // declarations. Tests that need the pack look it up by name.
    ErrorCode declareHost(std::string_view name, std::int32_t count, void* data = nullptr)
    {
        ErrorCode status = ErrorCode::kOk;
        (void)declareHostFunction(workspace.packs, workspace.functionPacks, name,
                                  HostBinding{twice, data, count}, status);
        return status;
    }

    ErrorCode declareUser(std::string_view text)
    {
        ErrorCode status = ErrorCode::kOk;
        (void)declareUserFunction(workspace.functionPacks, text, PackKind::kFunction, status);
        return status;
    }

    // Resolves the name as a statement of `pack` would see it. `hole` is required by resolve but
    // not used here, and 0 means that nothing was found.
    int kindSeenBy(const Pack& pack, std::string_view name) const
    {
        Symbol* hole = nullptr;
        const Symbol* symbol = workspace.functionPacks.resolve(pack, name, hole);
        return symbol != nullptr ? static_cast<int>(symbol->kind) : 0;
    }

    Workspace workspace;
};

// One host pack is created before h is declared and one after. Both must resolve the name to the
// same symbol kind, so visibility does not depend on the order of creation.
TEST_F(HostFunctionPacks, OnePackWithoutStatementsAndOneSymbol)
{
    ErrorCode status = ErrorCode::kOk;
    Pack* before =
        createPack(workspace.packs, workspace.functionPacks, 0, "P", PackKind::kHost, status);
    ASSERT_NE(before, nullptr);
    // Only the address of this variable matters: the binding must hand back the same pointer.
    int data = 0;
    ASSERT_EQ(declareHost("h", 2, &data), ErrorCode::kOk);
    const Pack* pack = findHostFunction(workspace.functionPacks, "h");
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->kind, PackKind::kHostFunction);
    EXPECT_TRUE(pack->expressions.empty());
    EXPECT_EQ(pack->host.function, &twice);
    EXPECT_EQ(pack->host.userData, &data);
    Pack* after =
        createPack(workspace.packs, workspace.functionPacks, 0, "Q", PackKind::kHost, status);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(kindSeenBy(*before, "h"), 266);
    EXPECT_EQ(kindSeenBy(*after, "h"), 266);
    // Not counted with the user functions and constants.
    EXPECT_EQ(countPacks(workspace.functionPacks, PackKind::kFunction), 0u);
    EXPECT_EQ(findHostFunction(workspace.functionPacks, ""), nullptr);
}

// The loop passes a valid binding with one parameter, so each refusal comes from the name alone.
// The snapshot is compared after every attempt, which ties a leftover to the name that caused it.
TEST_F(HostFunctionPacks, RefusalsLeaveNoTrace)
{
    ASSERT_EQ(declareUser("f(x)=x"), ErrorCode::kOk);
    // Declared with 0 parameters while the refused attempt below uses 1, so the snapshot can tell
    // the two bindings apart.
    ASSERT_EQ(declareHost("h", 0), ErrorCode::kOk);
    const std::vector<std::string> before = snapshotOf(workspace.functionPacks);
    const std::pair<const char*, int> cases[] = {{"x", 769},  {"f", 256}, {"h", 256},
                                                 {"sin", 16}, {"", 768},  {"a.b", 18}};
    for (const auto& [name, status] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(static_cast<int>(declareHost(name, 1)), status);
        EXPECT_EQ(snapshotOf(workspace.functionPacks), before);
    }
    // Here the name g is free and the binding is at fault. Four parameters and a null function
    // give the same status, 1322.
    EXPECT_EQ(static_cast<int>(declareHost("g", 4)), 1322);
    ErrorCode status = ErrorCode::kOk;
    EXPECT_EQ(declareHostFunction(workspace.packs, workspace.functionPacks, "g",
                                  HostBinding{nullptr, nullptr, 1}, status),
              nullptr);
    EXPECT_EQ(static_cast<int>(status), 1322);
    EXPECT_EQ(snapshotOf(workspace.functionPacks), before);
}

// The host function has no statements, so calls can lead to it but none leave it, and it can never
// close a cycle. It still counts as a callee, which blocks its deletion while u or g exists.
TEST_F(HostFunctionPacks, ALeafOfTheCallGraph)
{
    ASSERT_EQ(declareUser("u(x)=h(x)+g(x)"), ErrorCode::kOk);  // h, g not declared yet
    ASSERT_EQ(declareHost("h", 1), ErrorCode::kOk);
    ASSERT_EQ(declareUser("g(x)=h(x)*2"), ErrorCode::kOk);
    ErrorCode status = ErrorCode::kOk;
    EXPECT_FALSE(hasFunctionCycle(workspace.functionPacks, status));
    EXPECT_TRUE(isUsedByOtherFunction(workspace.functionPacks, "h", status));
    EXPECT_FALSE(deleteHostFunction(workspace.functionPacks, "h", status));
    EXPECT_EQ(static_cast<int>(status), 1320);
    // The name exists, but as a user function, so deletion through the host function call is
    // refused with 257 and u stays.
    EXPECT_FALSE(deleteHostFunction(workspace.functionPacks, "u", status));
    EXPECT_EQ(static_cast<int>(status), 257);
    // Deleting every user function leaves the host function; then it can go.
    deleteAllUserFunctions(workspace.functionPacks, PackKind::kFunction);
    ASSERT_NE(findHostFunction(workspace.functionPacks, "h"), nullptr);
    // With u and g gone nothing calls h any more. Both its pack and its symbol must disappear, or
    // the name would remain taken.
    ASSERT_TRUE(deleteHostFunction(workspace.functionPacks, "h", status));
    EXPECT_TRUE(workspace.functionPacks.empty());
    EXPECT_EQ(workspace.functionPacks.symbols.find("h"), nullptr);
}

}  // namespace
}  // namespace zuzizi
