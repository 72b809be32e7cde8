// Copy, merge and insert: resulting order, texts, values and symbol tables, and whole refusals.
#include "workspace/pack_transfer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/context.h"
#include "workspace/packs.h"
#include "workspace/statements.h"
#include "workspace/user_functions.h"
#include "zuzizi/zuzizi.h"
#include "support/pack_contents.h"

namespace zuzizi {
namespace {

// Names come in the table's own iteration order, and PackState compares them in that order.
std::vector<std::string> symbolNamesOf(const Pack& pack)
{
    std::vector<std::string> result;
    for (const Symbol& symbol : pack.symbols) result.push_back(symbol.name);
    return result;
}

// Everything a refused operation must leave as it was.
struct PackState {
    // Values held by the symbols are not part of the state, only their names. Tests that care
    // about a variable's value read it from the symbol table separately.
    NamedTexts statements;
    std::vector<double> values;
    std::vector<std::string> symbols;
    bool operator==(const PackState&) const = default;
};

PackState stateOf(const Pack& pack)
{
    PackState state{statementsOf(pack), {}, symbolNamesOf(pack)};
    for (const Expression& statement : pack.expressions) state.values.push_back(statement.value);
    return state;
}

// The qv calls work on the workspace of the shared context, not on one owned by the fixture. It is
// therefore emptied before and after each test, so no pack or function leaks into the next one.
class Transfer : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    // Also called between the cases of one test. References to packs obtained earlier are invalid
    // afterwards.
    static void clear()
    {
        workspace().packs.clear();
        workspace().functionPacks.clear();
    }
    static Workspace& workspace() { return *context().workspace; }

    // Declares the host pack `name` holding the statements of `text`.
    static Pack& hostPack(const char* name, const char* text)
    {
        // Tests keep the returned reference while they declare further packs, so they rely on
        // packs staying at their address as others are added.
        EXPECT_EQ(qvDeclarePack(0, name), 0);
        // An empty text declares the pack without adding any statement.
        if (text[0] != '\0') {
            EXPECT_EQ(qvAddExpression(0, name, text), 0);
        }
        return *findPack(workspace().packs, 0, name);
    }

    // Declares the user function `name`, whose name host statements may already carry.
    static void declareFunctionByHand(const std::string& name)
    {
        ErrorCode status = ErrorCode::kOk;
        EXPECT_NE(declareUserFunction(workspace().functionPacks, name + "(x)=x",
                                      PackKind::kFunction, status),
                  nullptr);
    }
};

// `position` counts from 1, and at 0 the statement named `anchor` is used instead. A `placement`
// of -1 inserts before that statement, 0 or 1 after it: in abc, position 2 gives axybc with -1 and
// abxyc with 0.
struct InsertCase {
    std::int32_t position;
    const char* anchor;
    std::int32_t placement;
    int status;
    const char* order;
};

// In the refused cases the expected order is the untouched abc: 773 for an anchor name that is not
// there, 777 for a position outside the three statements.
const InsertCase kInsertOrders[] = {
    {2, "", -1, 0, "axybc"},  {2, "", 0, 0, "abxyc"},   {3, "", 1, 0, "abcxy"},
    {1, "", -1, 0, "xyabc"},  {0, "a", -1, 0, "xyabc"}, {0, "c", 0, 0, "abcxy"},
    {2, "c", -1, 0, "axybc"},  // a position wins over the anchor name
    {0, "z", -1, 773, "abc"}, {4, "", -1, 777, "abc"},  {-1, "", -1, 777, "abc"},
};

TEST_F(Transfer, InsertPlacesSourceAroundAnchor)
{
    for (const InsertCase& c : kInsertOrders) {
        SCOPED_TRACE(std::to_string(c.position) + " " + c.anchor + " " +
                     std::to_string(c.placement));
        clear();
        Pack& destination = hostPack("D", "a=1;b=2;c=3");
        hostPack("S", "x=10;y=20");
        EXPECT_EQ(qvInsertPack(0, "S", 0, "D", c.position, c.anchor, c.placement), c.status);
        // All statement names are single letters, so joining them gives the order as one short
        // string.
        std::string order;
        for (const Expression& statement : destination.expressions) order += statement.name;
        EXPECT_EQ(order, c.order);
    }
}

// Setting an initial value gives D the variable a. The insert rebuilds D, and the empty symbol
// list shows that a is gone and that the user function g has not entered D's table.
TEST_F(Transfer, InsertDropsDestinationVariables)
{
    Pack& destination = hostPack("D", "a=1;b=2");
    hostPack("S", "x=10");
    ASSERT_EQ(qvSetInitValue(0, "D", "a", 5.0), 0);
    declareFunctionByHand("g");
    ASSERT_EQ(qvInsertPack(0, "S", 0, "D", 1, "", 0), 0);
    EXPECT_EQ(stateOf(destination),
              (PackState{{{"a", "1"}, {"x", "10"}, {"b", "2"}}, {0.0, 0.0, 0.0}, {}}));
}

// The destination loses p and q and takes over the variable x with its value 7. That value lives
// in the symbol table, while the statement values are 0. The text 2E+3 is stored as 2E3, and only
// the pack name D survives.
TEST_F(Transfer, CopyTakesSourceStatementsAndVariables)
{
    Pack& destination = hostPack("D", "p=1;q=2");
    Pack& source = hostPack("S", "x=2E+3;y=x*2");
    ASSERT_EQ(qvSetInitValue(0, "S", "x", 7.0), 0);
    // A copy of the contents, needed because `source` refers to the live pack.
    PackState sourceBefore = stateOf(source);
    ASSERT_EQ(qvCopyPack(0, "S", 0, "D"), 0);
    EXPECT_EQ(stateOf(destination), (PackState{{{"x", "2E3"}, {"y", "x*2"}}, {0.0, 0.0}, {"x"}}));
    EXPECT_EQ(std::get<double>(destination.symbols.find("x")->value), 7.0);
    EXPECT_EQ(destination.name, "D");
    EXPECT_EQ(stateOf(source), sourceBefore);
}

// S lists w before x, yet the result keeps D's order x, z, w. The statement z has no counterpart
// in S, so its text stays, and its variable keeps the value 4.
TEST_F(Transfer, MergeReplacesTextsInDestinationOrder)
{
    Pack& destination = hostPack("D", "x=1;z=2;w=3");
    hostPack("S", "w=9;x=5");
    ASSERT_EQ(qvSetInitValue(0, "D", "z", 4.0), 0);
    ASSERT_EQ(qvMergePack(0, "S", 0, "D"), 0);
    EXPECT_EQ(stateOf(destination),
              (PackState{{{"x", "5"}, {"z", "2"}, {"w", "9"}}, {0.0, 0.0, 0.0}, {"z"}}));
    EXPECT_EQ(std::get<double>(destination.symbols.find("z")->value), 4.0);
}

// Replacing a text keeps the variable a, whereas adding a statement empties the symbol table. The
// blanks around "=" and the "+" of the exponent are not kept in the stored text.
TEST_F(Transfer, SetAndAddKeepOrResetVariables)
{
    Pack& pack = hostPack("P", "a=1;b=2");
    ASSERT_EQ(qvSetInitValue(0, "P", "a", 5.0), 0);
    ASSERT_EQ(qvSetExpression(0, "P", "b = 2E+1"), 0);
    EXPECT_EQ(stateOf(pack), (PackState{{{"a", "1"}, {"b", "2E1"}}, {0.0, 0.0}, {"a"}}));
    ASSERT_EQ(qvAddExpression(0, "P", "c=3"), 0);
    EXPECT_EQ(stateOf(pack), (PackState{{{"a", "1"}, {"b", "2E1"}, {"c", "3"}}, {0, 0, 0}, {}}));
}

// A statement whose name has become a user function's since it was added cannot be staged again:
// every rebuild of its pack fails with 769 (263 for a merge) and leaves the pack exactly as it was.
TEST_F(Transfer, RebuildThatCannotBeStagedChangesNothing)
{
    // The statement f must be added before the function f is declared, since afterwards the name
    // would be refused. P is then the pack that cannot be rebuilt.
    Pack& stale = hostPack("P", "a=1;f=2;b=3");
    Pack& other = hostPack("Q", "m=1");
    hostPack("S", "a=7");
    ASSERT_EQ(qvSetInitValue(0, "P", "a", 5.0), 0);
    declareFunctionByHand("f");
    PackState staleBefore = stateOf(stale);
    PackState otherBefore = stateOf(other);
    struct Case {
        const char* what;
        std::int32_t status;
        int expected;
    };
    // A braced list is evaluated from left to right, so all six operations run here, one after
    // another, before any status is checked. Each must leave P and Q intact for the next. S holds
    // only a, which P has too, so the merge is not refused for a missing name.
    const Case cases[] = {
        {"add", qvAddExpression(0, "P", "c=4"), 769},
        {"set", qvSetExpression(0, "P", "a=4"), 769},
        {"merge into", qvMergePack(0, "S", 0, "P"), 263},
        {"insert into", qvInsertPack(0, "Q", 0, "P", 1, "", -1), 769},
        {"copy from", qvCopyPack(0, "P", 0, "Q"), 769},
        {"insert from", qvInsertPack(0, "P", 0, "Q", 1, "", -1), 769},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.status, c.expected);
    }
    EXPECT_EQ(stateOf(stale), staleBefore);
    EXPECT_EQ(stateOf(other), otherBefore);
    // Still P, Q and S: no failed rebuild may leave an extra pack behind.
    EXPECT_EQ(qvGetNumPacks(), 3);
}

// The refusals come first and one accepted insert last, so the final list a, b, w also proves that
// none of them added anything. D has no statement w, hence 773 for the merge.
TEST_F(Transfer, InternalOperationsReportPreciseStatus)
{
    ErrorCode status = ErrorCode::kOk;
    Pack& destination = hostPack("D", "a=1;b=2");
    Pack& source = hostPack("S", "w=1");
    EXPECT_FALSE(mergePackTexts(source, destination, workspace().functionPacks, status));
    EXPECT_EQ(toInt(status), 773);
    // With two statements the positions run from 1 to 3, where 3 appends at the end, as the last
    // insert does. Position 4 is the first one out of range.
    EXPECT_FALSE(insertPackAt(source, destination, workspace().functionPacks, 4, status));
    EXPECT_EQ(toInt(status), 777);
    // A pack cannot be inserted into itself, even at a valid position, and this has its own
    // status.
    EXPECT_FALSE(insertPackAt(destination, destination, workspace().functionPacks, 1, status));
    EXPECT_EQ(toInt(status), 778);
    EXPECT_TRUE(insertPackAt(source, destination, workspace().functionPacks, 3, status));
    EXPECT_EQ(statementsOf(destination), (NamedTexts{{"a", "1"}, {"b", "2"}, {"w", "1"}}));
}

}  // namespace
}  // namespace zuzizi
