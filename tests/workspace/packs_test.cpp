// Packs: their indexes, creation and its checks, re-initialisation, deletion, the busy guard.
#include "workspace/packs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "api/context.h"
#include "workspace/statements.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// Checks how packs are created, found, counted, re-initialised and deleted, and which status code
// a refusal gives. A pack is known by its name when it has one and by its handle otherwise, and
// many expectations turn on that rule. The tests of the pack list build their own PackList and
// FunctionPacks, which createPack takes together because a host pack may not share a user
// function's name. The last test goes through the exported calls and the shared workspace of
// context(), so it empties that workspace first and again at the end.
struct SymbolSummary {
    std::string name;
    TokenKind kind;
    bool operator==(const SymbolSummary&) const = default;
};

std::vector<SymbolSummary> symbolsOf(const Pack& pack)
{
    std::vector<SymbolSummary> result;
    for (const Symbol& symbol : pack.symbols) result.push_back({symbol.name, symbol.kind});
    return result;
}

// An unnamed pack appears as its handle behind a '#', so handle 4 gives "#4", and one list of
// strings checks identity and order together.
std::vector<std::string> namesOf(const PackList& list)
{
    std::vector<std::string> result;
    for (const Pack& pack : list) {
        result.push_back(pack.isNamed ? pack.name : std::to_string(pack.handle).insert(0, 1, '#'));
    }
    return result;
}

// Enters a bare pack directly, with no symbols and no body. Its name alone is enough for
// createPack to refuse a host pack called the same.
void addUserFunctionPack(FunctionPacks& functionPacks, const std::string& name)
{
    Pack pack;
    pack.kind = PackKind::kFunction;
    pack.isNamed = true;
    pack.name = name;
    functionPacks.push_back(std::move(pack));
}

TEST(Packs, IndexesFollowEveryChangeOfTheList)
{
    PackList packs;
    FunctionPacks functionPacks;
    ErrorCode status = ErrorCode::kOk;
    // All three get handle 4 without a clash: A and B are known by name, and only the pack with
    // the empty name is known by its handle.
    for (const char* name : {"A", "B", ""}) {
        ASSERT_NE(createPack(packs, functionPacks, 4, name, PackKind::kHost, status), nullptr);
    }
    ASSERT_NE(createPack(packs, functionPacks, 0, "F", PackKind::kFunction, status), nullptr);
    EXPECT_EQ(countPacks(packs, PackKind::kHost), 3u);
    EXPECT_EQ(countPacks(packs, PackKind::kFunction), 1u);
    EXPECT_EQ(findPack(packs, 4, "")->name, "");
    EXPECT_EQ(findPack(packs, 9, "B")->name, "B");  // the handle of a named pack is not consulted
    EXPECT_EQ(findPack(packs, 5, ""), nullptr);
    // One deletion by name and one by handle, so that both ways of finding a pack have to forget
    // their entry.
    deletePack(packs, *findPack(packs, 0, "B"));
    deletePack(packs, *findPack(packs, 4, ""));
    EXPECT_EQ(findPack(packs, 0, "B"), nullptr);
    EXPECT_EQ(findPack(packs, 4, ""), nullptr);
    EXPECT_EQ(countPacks(packs, PackKind::kHost), 1u);
    // The identities are free again, and the survivors keep their order.
    ASSERT_NE(createPack(packs, functionPacks, 4, "", PackKind::kHost, status), nullptr);
    ASSERT_NE(createPack(packs, functionPacks, 0, "B", PackKind::kHost, status), nullptr);
    // Recreated packs go to the tail instead of their old places: A and F survive, then #4 and B
    // follow in the order of their creation.
    EXPECT_EQ(namesOf(packs), (std::vector<std::string>{"A", "F", "#4", "B"}));
    // Clearing must empty the lookups too, or a find would lead to a pack that no longer exists.
    packs.clear();
    EXPECT_EQ(findPack(packs, 0, "A"), nullptr);
    EXPECT_EQ(countPacks(packs, PackKind::kHost), 0u);
}

TEST(Packs, StatementIndexFollowsEveryChangeOfTheList)
{
    Pack pack;
    pack.expressions.push_back(Expression{"a", "1", 0});
    pack.expressions.push_back(Expression{"b", "2", 0});
    Pack other;
    other.expressions.push_back(Expression{"c", "3", 0});
    other.expressions.push_back(Expression{"d", "4", 0});
    // The two statements land before b, giving a, c, d, b. Positions count from 1, so c is at 2
    // and b at 4.
    pack.expressions.splice(pack.expressions.find("b"), other.expressions);
    EXPECT_TRUE(other.expressions.empty());
    EXPECT_EQ(findExpression(other, "c"), nullptr);
    ASSERT_NE(findExpression(pack, "d"), nullptr);
    EXPECT_EQ(findExpression(pack, "d")->text, "4");
    EXPECT_EQ(statementPosition(pack, "c"), 2u);
    EXPECT_EQ(statementPosition(pack, "b"), 4u);
    // Erasing b leaves a, c, d, and pop_back then drops d. What stands before c is unchanged, so c
    // keeps position 2.
    pack.expressions.erase(pack.expressions.find("b"));
    pack.expressions.pop_back();
    EXPECT_EQ(findExpression(pack, "b"), nullptr);
    EXPECT_EQ(findExpression(pack, "d"), nullptr);
    EXPECT_EQ(statementPosition(pack, "c"), 2u);
    // The other list was emptied by the splice, so after the swap it holds a and c and this pack
    // holds nothing. The lookups must move along with the elements.
    pack.expressions.swap(other.expressions);
    EXPECT_EQ(findExpression(other, "a")->text, "1");
    EXPECT_EQ(findExpression(pack, "a"), nullptr);
}

// Many names entered and erased in a scrambled order, so that probe runs wrap around the table and
// erasures shift entries back across them: the index agrees with a plain set throughout.
TEST(Packs, StatementIndexAgreesWithASetThroughChurn)
{
    Pack pack;
    std::set<std::string> names;
    // The fixed seed makes every run take the same steps, so a failure can be repeated.
    std::uint32_t state = 12345;
    auto next = [&state] {
        // Unsigned arithmetic wraps modulo 2^32 by definition. The low bits of such a generator
        // repeat after short periods, which is why the result drops eight of them.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int step = 0; step < 20000; ++step) {
        // With 3000 possible names over 20000 steps, names come back often enough to be entered,
        // found and erased repeatedly.
        std::string name = std::to_string(next() % 3000);
        name.insert(0, 1, 'n');
        auto found = pack.expressions.find(name);
        ASSERT_EQ(found != pack.expressions.end(), names.count(name) == 1) << name;
        if (found == pack.expressions.end()) {
            pack.expressions.push_back(Expression{name, "1", 0});
            names.insert(name);
        } else if (next() % 2 == 0) {
            EXPECT_EQ(found->name, name);
            pack.expressions.erase(found);
            names.erase(name);
        }
    }
    // Equal sizes, together with every name of the set being found, leave no room for a stale or
    // extra statement.
    EXPECT_EQ(pack.expressions.size(), names.size());
    for (const std::string& name : names) EXPECT_NE(findExpression(pack, name), nullptr) << name;
}

TEST(Packs, CreateChecksIdentityThenName)
{
    PackList packs;
    FunctionPacks functionPacks;
    addUserFunctionPack(functionPacks, "f");
    struct Case {
        std::string name;
        std::int32_t handle;
        int status;
    };
    // The rows share one pack list and depend on their order: the first "" with handle 5 succeeds
    // and the second gets 256. "a" passes after "A" because names are case-sensitive.
    const Case cases[] = {
        {"f", 0, 256},                     // a user function's name
        {"A", 0, 0},       {"A", 7, 256},  // the handle is not consulted for a named pack
        {"a", 0, 0},       {"", 5, 0},    {"", 5, 256}, {std::string(129, 'x'), 0, 17},
        {"9lives", 0, 18}, {"E", 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ErrorCode status = ErrorCode::kOk;
        Pack* pack = createPack(packs, functionPacks, c.handle, c.name, PackKind::kHost, status);
        EXPECT_EQ(toInt(status), c.status);
        EXPECT_EQ(pack != nullptr, c.status == 0);
    }
    EXPECT_EQ(namesOf(packs), (std::vector<std::string>{"A", "a", "#5"}));
    EXPECT_TRUE(symbolsOf(packs.front()).empty());
}

TEST(Packs, InitKeepsGivenIdentityOrLeavesPackOnRefusal)
{
    FunctionPacks functionPacks;
    Pack pack;
    ErrorCode status = ErrorCode::kOk;
    ASSERT_TRUE(initPack(pack, 3, "P", PackKind::kHost, true, status));
    ASSERT_NE(addExpression(pack, functionPacks, "a", "1", status), nullptr);
    // The refusal must come before anything is changed, so the old name and the statement are
    // still there afterwards.
    EXPECT_FALSE(initPack(pack, 3, "1P", PackKind::kConstant, true, status));
    EXPECT_EQ(toInt(status), 18);
    EXPECT_EQ(pack.name, "P");
    EXPECT_EQ(statementCount(pack), 1u);

    // With the flag false the name is not checked: "E", which createPack refuses with 16, is
    // accepted here. The statements of the earlier use are dropped.
    ASSERT_TRUE(initPack(pack, 3, "E", PackKind::kConstant, false, status));
    EXPECT_TRUE(pack.isNamed);
    EXPECT_EQ(pack.name, "E");
    EXPECT_EQ(pack.kind, PackKind::kConstant);
    EXPECT_EQ(statementCount(pack), 0u);
    EXPECT_EQ(findExpression(pack, "a"), nullptr);

    Pack scratch;
    ASSERT_TRUE(makeScratchPack(scratch, PackKind::kFunction, status));
    EXPECT_FALSE(scratch.isNamed);
    EXPECT_EQ(scratch.handle, -1);
    EXPECT_EQ(scratch.kind, PackKind::kFunction);
    EXPECT_TRUE(symbolsOf(scratch).empty());
}

TEST(Packs, DeleteKeepsTheOthersInOrder)
{
    PackList packs;
    FunctionPacks functionPacks;
    ErrorCode status = ErrorCode::kOk;
    for (const char* name : {"A", "B", "C"}) {
        ASSERT_NE(createPack(packs, functionPacks, 0, name, PackKind::kHost, status), nullptr);
    }
    Pack stranger;
    deletePack(packs, stranger);  // not an element: nothing happens
    deletePack(packs, *findPack(packs, 0, "B"));
    ASSERT_NE(createPack(packs, functionPacks, 0, "D", PackKind::kHost, status), nullptr);
    EXPECT_EQ(namesOf(packs), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(countPacks(packs, PackKind::kHost), 3u);
}

// While an evaluation owns the workspace every export of packs and statements refuses at once.
TEST(Packs, ExportsRefuseWhileBusy)
{
    ASSERT_EQ(qvDeleteAllPacks(), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvDeclarePack(0, "Q"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1"), 0);
    ASSERT_EQ(qvAddExpression(0, "Q", "b=1"), 0);
    context().busy.store(1);
    // A value that qvGetValue must leave alone when it refuses.
    double value = -1.0;
    // Braced initialisers are evaluated from left to right, so all these calls run in this order
    // while the flag is up. Their results are compared once it is down.
    const std::int32_t statuses[] = {
        qvDeclarePack(0, "R"),
        qvDeletePack(0, "P"),
        qvDeleteAllPacks(),
        qvAddExpression(0, "P", "c=1"),
        qvSetExpression(0, "P", "a=2"),
        qvSetExpressionCte(0, "P", "a", 2.0),
        qvSetInitValue(0, "P", "a", 2.0),
        qvDeleteExpression(0, "P", "a"),
        qvDeleteAllExpressions(0, "P"),
        qvGetValue(0, "P", "a", &value),
        qvCopyPack(0, "P", 0, "Q"),
        qvMergePack(0, "P", 0, "Q"),
        qvInsertPack(0, "P", 0, "Q", 1, "", -1),
    };
    // This export returns a count and not a status, so its refusal shows as -1 instead of 2.
    std::int32_t count = qvGetNumPacks();
    // The flag has to be lowered before the closing qvDeleteAllPacks, which would otherwise refuse
    // with 2 and leave P and Q to later tests.
    context().busy.store(0);
    for (std::int32_t status : statuses) EXPECT_EQ(status, 2);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(value, -1.0);
    Workspace& workspace = *context().workspace;
    // No refused call may have acted in part: R was not added, P was not deleted, and a still
    // reads 1.
    EXPECT_EQ(namesOf(workspace.packs), (std::vector<std::string>{"P", "Q"}));
    EXPECT_EQ(findExpression(workspace.packs.front(), "a")->text, "1");
    EXPECT_EQ(statementCount(workspace.packs.front()), 1u);
    EXPECT_EQ(statementCount(workspace.packs.back()), 1u);
    EXPECT_EQ(qvDeleteAllPacks(), 0);
}

}  // namespace
}  // namespace zuzizi
