// Packs through the public interface: declare, count, identify by name or handle, delete.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "zuzizi/zuzizi.h"

namespace {

class Packs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(qvDeleteAllPacks(), 0); }
    void TearDown() override { EXPECT_EQ(qvDeleteAllPacks(), 0); }

    // True when the pack exists: a lookup of a missing statement then says 773, not 257.
    static bool exists(std::int32_t handle, const char* name)
    {
        double value = 0.0;
        return qvGetValue(handle, name, "absent", &value) == 773;
    }
};

struct DeclareCase {
    std::int32_t handle;
    std::string name;
    int status;
};

TEST_F(Packs, DeclareChecksIdentityThenName)
{
    const DeclareCase cases[] = {
        {5, "", 0},
        {5, "", 256},
        {6, "", 0},
        {5, "A", 0},  // a named pack and a handle pack with the same handle coexist
        {9, "A", 256},
        {5, "a", 0},  // names are case-sensitive
        {0, "E", 16},
        {0, "1abc", 18},
        {0, "a-b", 18},
        {0, "a b", 18},
        {0, "\xC3\xA9t\xC3\xA9", 18},
        {0, std::string(129, 'n'), 17},
        {0, std::string(128, 'n').insert(0, "#"), 17},
        {0, std::string(128, 'n'), 0},
        {0, "_x9", 0},
    };
    int declared = 0;
    for (const DeclareCase& c : cases) {
        SCOPED_TRACE(c.name + " / " + std::to_string(c.handle));
        EXPECT_EQ(qvDeclarePack(c.handle, c.name.c_str()), c.status);
        declared += c.status == 0 ? 1 : 0;
    }
    EXPECT_EQ(qvGetNumPacks(), declared);
    EXPECT_FALSE(exists(0, "E"));
    EXPECT_FALSE(exists(0, std::string(129, 'n').c_str()));
}

TEST_F(Packs, NameSelectsNamedPackAndEmptyNameSelectsHandle)
{
    ASSERT_EQ(qvDeclarePack(5, "A"), 0);
    ASSERT_EQ(qvDeclarePack(5, ""), 0);
    ASSERT_EQ(qvGetNumPacks(), 2);
    EXPECT_EQ(qvDeletePack(99, "A"), 0);  // the handle is not consulted
    EXPECT_FALSE(exists(0, "A"));
    EXPECT_TRUE(exists(5, ""));
    EXPECT_EQ(qvDeletePack(5, nullptr), 0);  // a null name is the empty name
    EXPECT_EQ(qvGetNumPacks(), 0);
}

TEST_F(Packs, NullNameDeclaresHandlePack)
{
    ASSERT_EQ(qvDeclarePack(7, nullptr), 0);
    EXPECT_EQ(qvDeclarePack(7, ""), 256);
    EXPECT_TRUE(exists(7, nullptr));
}

TEST_F(Packs, DeleteRefusesUnknownIdentity)
{
    const std::string longName(128, 'L');
    ASSERT_EQ(qvDeclarePack(1, longName.c_str()), 0);
    ASSERT_EQ(qvDeclarePack(1, ""), 0);
    EXPECT_EQ(qvDeletePack(1, "nobody"), 257);
    EXPECT_EQ(qvDeletePack(2, ""), 257);
    // A longer name never matches the stored 128 characters it begins with.
    EXPECT_EQ(qvDeletePack(1, (longName + "L").c_str()), 257);
    EXPECT_EQ(qvDeletePack(1, (longName + "X").c_str()), 257);
    EXPECT_EQ(qvGetNumPacks(), 2);
    EXPECT_TRUE(exists(1, longName.c_str()));
}

TEST_F(Packs, DeleteMiddleKeepsOthers)
{
    for (const char* name : {"A", "B", "C"}) ASSERT_EQ(qvDeclarePack(0, name), 0);
    ASSERT_EQ(qvAddExpression(0, "C", "c=1"), 0);
    ASSERT_EQ(qvDeletePack(0, "B"), 0);
    ASSERT_EQ(qvDeclarePack(0, "D"), 0);
    EXPECT_EQ(qvGetNumPacks(), 3);
    EXPECT_TRUE(exists(0, "A"));
    EXPECT_FALSE(exists(0, "B"));
    EXPECT_TRUE(exists(0, "D"));
    double value = -1.0;
    EXPECT_EQ(qvGetValue(0, "C", "c", &value), 0);  // its statements are untouched
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(qvDeclarePack(0, "B"), 0);  // the name is free again
}

TEST_F(Packs, DeleteAllEmptiesAndIsRepeatable)
{
    EXPECT_EQ(qvDeleteAllPacks(), 0);
    for (std::int32_t handle = 0; handle < 4; ++handle) ASSERT_EQ(qvDeclarePack(handle, ""), 0);
    ASSERT_EQ(qvAddExpression(2, "", "x=1;y=2"), 0);
    EXPECT_EQ(qvDeleteAllPacks(), 0);
    EXPECT_EQ(qvGetNumPacks(), 0);
    EXPECT_FALSE(exists(2, ""));
    EXPECT_EQ(qvDeclarePack(2, ""), 0);
    EXPECT_EQ(qvGetValue(2, "", "x", nullptr), 773);  // a new pack, without the old statements
}

}  // namespace
