// Statements through the public interface: adding and replacing text, constants, initial values,
// deletion and reading values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "zuzizi/zuzizi.h"

namespace {

// Drives the exported qv calls against a pack named P and checks the returned status codes
// together with what the pack holds afterwards. The packs are state shared by the whole process,
// so the fixture deletes them all and declares P before a test, and deletes them again after it.
// Tests see P through qvGetValue, for presence and value, and through refused insertions, for its
// size. Nothing is evaluated here, so a value read back is either 0 or one given by
// qvSetInitValue.
class Statements : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qvDeleteAllPacks(), 0);
        ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    }
    void TearDown() override { EXPECT_EQ(qvDeleteAllPacks(), 0); }

    // Takes a non-zero status as absence, so 257 for a missing pack reads the same as 773 for a
    // missing name.
    static bool has(const char* name)
    {
        double value = 0.0;
        return qvGetValue(0, "P", name, &value) == 0;
    }
    static double valueOf(const char* name)
    {
        // NaN compares unequal to everything, so a read that fails without writing also fails the
        // caller's comparison.
        double value = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(qvGetValue(0, "P", name, &value), 0) << name;
        return value;
    }
    // The number of statements of P, which holds `member`: inserting a statement of that name is
    // refused without a change, with 778 for a position within P and 777 beyond it.
    static int count(const char* member)
    {
        EXPECT_EQ(qvDeclarePack(0, "probe"), 0);
        EXPECT_EQ(qvAddExpression(0, "probe", (std::string(member) + "=0").c_str()), 0);
        // Positions count from 1. With "a=1;b=2" in P, positions 1 and 2 give 778 and position 3
        // gives 777, so the result is 2. A name that P lacks would not be refused as a duplicate,
        // hence the precondition on `member`.
        int result = 0;
        while (qvInsertPack(0, "probe", 0, "P", result + 1, "", -1) == 778) ++result;
        EXPECT_EQ(qvInsertPack(0, "probe", 0, "P", result + 1, "", -1), 777);
        EXPECT_EQ(qvDeletePack(0, "probe"), 0);
        return result;
    }
};

struct AddCase {
    std::string text;
    int status;
    // Names P must hold afterwards. The accepted 128-character name leaves this empty, so that row
    // rests on its status alone.
    std::vector<const char*> added;
};

// Every refusal, in the order the checks run, and what a successful text adds.
const AddCase kAddCases[] = {
    {"", 774, {}},
    {" \t\n ", 774, {}},
    {"a", 775, {}},
    {"a=b=1", 776, {}},
    {";a=1", 776, {}},
    {"a=1;;", 776, {}},
    {"=1", 768, {}},
    {std::string(129, 'n') + "=1", 17, {}},
    {std::string(128, 'n') + "=1", 0, {}},
    {"1a=2", 18, {}},
    {"1a=()", 18, {}},  // the name before the text
    {"a.b=2", 18, {}},
    {"E=1", 16, {}},
    {"E=", 16, {}},
    {"a=1;a=2", 772, {}},
    {"a=1;a=", 772, {}},  // the duplicate before the empty text
    {"a=", 770, {}},
    {"a=1;b", 770, {}},  // adds nothing, not even a
    {"x=1#2", 18, {}},
    {"x=1\r", 18, {}},
    {"x=(1", 771, {}},
    {"x=(()", 771, {}},
    {"x=f()", 782, {}},
    {"a = 1 ;\n b = a*2", 0, {"a", "b"}},
    {"a=1", 0, {"a"}},
    {"x=2E+3;y=PRICE+1;", 0, {"x", "y"}},
};

TEST_F(Statements, AddChecksInOrder)
{
    for (const AddCase& c : kAddCases) {
        SCOPED_TRACE(c.text);
        // Rows must not see each other's statements: the row adding a and b would otherwise make
        // the following "a=1" fail with 778 instead of 0.
        ASSERT_EQ(qvDeleteAllExpressions(0, "P"), 0);
        EXPECT_EQ(qvAddExpression(0, "P", c.text.c_str()), c.status);
        for (const char* name : c.added) EXPECT_TRUE(has(name)) << name;
        if (c.status != 0) {
            // Catches a partial add: in "a=1;b" the first statement is valid, and would show up
            // here if statements were stored before the whole text was checked.
            for (const char* name : {"a", "b", "x"}) EXPECT_FALSE(has(name)) << name;
        }
    }
}

TEST_F(Statements, UnknownPackIsRefusedFirst)
{
    double value = 0.0;
    // The other arguments are wrong too, which is what proves the order: in a known pack the empty
    // text gives 774, and NAN for an existing statement gives 1026.
    EXPECT_EQ(qvAddExpression(0, "Q", ""), 257);
    EXPECT_EQ(qvSetExpression(0, "Q", ""), 257);
    EXPECT_EQ(qvSetExpressionCte(0, "Q", "", NAN), 257);
    EXPECT_EQ(qvSetInitValue(0, "Q", "", 1.0), 257);
    EXPECT_EQ(qvDeleteExpression(0, "Q", ""), 257);
    EXPECT_EQ(qvDeleteAllExpressions(0, "Q"), 257);
    EXPECT_EQ(qvGetValue(0, "Q", "", &value), 257);
    EXPECT_EQ(qvAddExpression(3, "", "a=1"), 257);  // no handle pack 3
}

TEST_F(Statements, RefusedAddChangesNothing)
{
    ASSERT_EQ(qvAddExpression(0, "P", "a=1;b=2"), 0);
    ASSERT_EQ(qvSetInitValue(0, "P", "a", 5.0), 0);
    EXPECT_EQ(qvAddExpression(0, "P", "c=3;d"), 770);
    // c is new and b is taken, so one clash refuses the whole text. A successful add would have
    // brought a back to 0, so the 5.0 below shows that no reset happened either.
    EXPECT_EQ(qvAddExpression(0, "P", "c=3;b=4"), 778);
    EXPECT_EQ(qvAddExpression(0, "P", "a=5"), 778);
    EXPECT_FALSE(has("c"));
    EXPECT_EQ(valueOf("a"), 5.0);
    EXPECT_EQ(count("a"), 2);
}

TEST_F(Statements, AddResetsEveryValue)
{
    ASSERT_EQ(qvAddExpression(0, "P", "x=1;y=2"), 0);
    ASSERT_EQ(qvSetInitValue(0, "P", "x", 5.0), 0);
    ASSERT_EQ(qvSetInitValue(0, "P", "y", -3.5), 0);
    EXPECT_EQ(valueOf("x"), 5.0);
    // One successful add clears the values of the statements already there, not just the new one:
    // x drops from 5 to 0 and y from -3.5 to 0. Initial values therefore have to be set after the
    // last add.
    ASSERT_EQ(qvAddExpression(0, "P", "z=3"), 0);
    EXPECT_EQ(valueOf("x"), 0.0);
    EXPECT_EQ(valueOf("y"), 0.0);
    EXPECT_EQ(valueOf("z"), 0.0);
    EXPECT_EQ(count("z"), 3);
}

TEST_F(Statements, SetReplacesNamedStatementsOnly)
{
    ASSERT_EQ(qvAddExpression(0, "P", "a=1;b=2;c=3"), 0);
    ASSERT_EQ(qvSetInitValue(0, "P", "a", 5.0), 0);
    EXPECT_EQ(qvSetExpression(0, "P", "c=1;w=2"), 773);
    EXPECT_EQ(qvSetExpression(0, "P", "c=1;c=2"), 772);
    EXPECT_EQ(qvSetExpression(0, "P", "c="), 770);
    EXPECT_EQ(valueOf("a"), 5.0);  // every refusal left the values
    EXPECT_FALSE(has("w"));
    // Statements are found by name, so the text may list them in another order than the pack and
    // leave out b. Success resets a from 5 to 0, and the count stays 3 because nothing is
    // appended.
    EXPECT_EQ(qvSetExpression(0, "P", "c = 7;a = 2E+3"), 0);
    EXPECT_EQ(valueOf("a"), 0.0);
    EXPECT_EQ(count("a"), 3);
}

TEST_F(Statements, ConstantTextLeavesValue)
{
    ASSERT_EQ(qvAddExpression(0, "P", "a=1"), 0);
    ASSERT_EQ(qvSetInitValue(0, "P", "a", 5.0), 0);
    struct Case {
        double value;
        int status;
    };
    const Case cases[] = {
        {0.1, 0},
        {1e20, 0},
        {-0.0, 0},
        {-std::numeric_limits<double>::infinity(), 1024},
        {std::numeric_limits<double>::infinity(), 1025},
        {std::numeric_limits<double>::quiet_NaN(), 1026},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(qvSetExpressionCte(0, "P", "a", c.value), c.status);
        // Unlike qvSetExpression, which puts a back to 0, this call keeps the 5.0 whether the
        // constant is accepted or refused.
        EXPECT_EQ(valueOf("a"), 5.0);
    }
    EXPECT_EQ(qvSetExpressionCte(0, "P", "b", 1.0), 773);
    EXPECT_EQ(qvSetExpressionCte(0, "P", "b", NAN), 773);  // the statement is looked up first
    EXPECT_FALSE(has("b"));
}

TEST_F(Statements, InitialValueIsReadBack)
{
    ASSERT_EQ(qvAddExpression(0, "P", "a=1;b=2"), 0);
    EXPECT_EQ(valueOf("a"), 0.0);  // never evaluated
    EXPECT_EQ(qvSetInitValue(0, "P", "b", -2.25), 0);
    EXPECT_EQ(qvSetInitValue(0, "P", "b", 1e300), 0);
    // Names are case-sensitive, so B does not reach b. A null name is reported as a statement not
    // found.
    EXPECT_EQ(qvSetInitValue(0, "P", "B", 1.0), 773);
    EXPECT_EQ(qvSetInitValue(0, "P", nullptr, 1.0), 773);
    EXPECT_EQ(valueOf("a"), 0.0);
    EXPECT_EQ(valueOf("b"), 1e300);
}

TEST_F(Statements, GetValueNeverWritesOnFailureOrThroughNull)
{
    ASSERT_EQ(qvAddExpression(0, "P", "a=1"), 0);
    ASSERT_EQ(qvSetInitValue(0, "P", "a", 4.0), 0);
    double value = -7.0;
    EXPECT_EQ(qvGetValue(0, "P", "z", &value), 773);
    EXPECT_EQ(qvGetValue(0, "Q", "a", &value), 257);
    // A name beyond the 128 characters a statement may have is simply not found here; the lookup
    // does not answer 17 as adding does.
    EXPECT_EQ(qvGetValue(0, "P", std::string(200, 'a').c_str(), &value), 773);
    // Checked once for the three failures above: any write by one of them would have replaced the
    // -7.0.
    EXPECT_EQ(value, -7.0);
    // A null destination skips the write but not the lookup, so the status still tells whether the
    // statement exists.
    EXPECT_EQ(qvGetValue(0, "P", "a", nullptr), 0);
    EXPECT_EQ(qvGetValue(0, "P", "z", nullptr), 773);
    EXPECT_EQ(qvGetValue(0, "P", "a", &value), 0);
    EXPECT_EQ(value, 4.0);
}

TEST_F(Statements, DeleteKeepsListInOrder)
{
    ASSERT_EQ(qvAddExpression(0, "P", "a=1;b=2;c=3"), 0);
    EXPECT_EQ(qvDeleteExpression(0, "P", "z"), 773);
    EXPECT_EQ(qvDeleteExpression(0, "P", "c"), 0);  // the tail
    EXPECT_EQ(qvDeleteExpression(0, "P", "c"), 773);
    // Adding straight after the tail is removed checks that the list now ends at b; d would be
    // lost if it were attached behind the deleted c.
    EXPECT_EQ(qvAddExpression(0, "P", "d=4"), 0);
    EXPECT_EQ(qvDeleteExpression(0, "P", "a"), 0);  // the head
    EXPECT_FALSE(has("a"));
    EXPECT_TRUE(has("b"));
    EXPECT_TRUE(has("d"));
    // Puts a back because count needs a name P holds, and shows that a deleted name is free again.
    // P is then b, d, a, which makes 3.
    ASSERT_EQ(qvAddExpression(0, "P", "a=0"), 0);
    EXPECT_EQ(count("a"), 3);
}

TEST_F(Statements, DeleteAllEmptiesPack)
{
    ASSERT_EQ(qvAddExpression(0, "P", "a=1;b=2"), 0);
    EXPECT_EQ(qvDeleteAllExpressions(0, "P"), 0);
    EXPECT_FALSE(has("a"));
    EXPECT_FALSE(has("b"));
    // Emptying a pack that is already empty succeeds.
    EXPECT_EQ(qvDeleteAllExpressions(0, "P"), 0);
    EXPECT_EQ(qvAddExpression(0, "P", "a=1;b=2"), 0);  // nothing of the old names is left
}

TEST_F(Statements, HandlePacksAndNullText)
{
    ASSERT_EQ(qvDeclarePack(4, nullptr), 0);
    // With a non-zero number, a null name and an empty one reach the same pack, so the calls below
    // mix them freely. Null text gets the same 774 as empty text.
    EXPECT_EQ(qvAddExpression(4, nullptr, nullptr), 774);
    EXPECT_EQ(qvSetExpression(4, "", nullptr), 774);
    EXPECT_EQ(qvAddExpression(4, nullptr, "h=1"), 0);
    EXPECT_EQ(qvSetInitValue(4, "", "h", 3.0), 0);
    double value = 0.0;
    EXPECT_EQ(qvGetValue(4, nullptr, "h", &value), 0);
    EXPECT_EQ(value, 3.0);
    EXPECT_EQ(qvGetValue(0, "P", "h", &value), 773);  // another pack
}

}  // namespace
