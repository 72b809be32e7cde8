// Copy, merge and insert through the public interface: check order, refusals that change nothing,
// and the statements and values the destination ends with.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "zuzizi/zuzizi.h"

namespace {

// Exercises copy, merge and insert by building small packs, issuing one request and comparing its
// status, then reading the packs back through qvGetValue. Both ends of a test delete all packs, so
// names such as "S" and "D" can be declared afresh each time. The tables of refused requests run
// against one shared set of packs, and the name lists read after the loop show whether a refusal
// left something behind. Where values matter, qvSetInitValue first plants a non-zero mark; a later
// reading of 0 means the statement was reset or replaced, while the mark itself means it was left
// alone.
class Transfer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(qvDeleteAllPacks(), 0); }
    void TearDown() override { EXPECT_EQ(qvDeleteAllPacks(), 0); }

    // A failed ASSERT here returns from this helper only, so the calling test carries on with its
    // next line. Empty text declares the pack without statements, which is how the tests get an
    // empty pack.
    static void pack(const char* name, const char* text)
    {
        ASSERT_EQ(qvDeclarePack(0, name), 0);
        if (text[0] != '\0') {
            ASSERT_EQ(qvAddExpression(0, name, text), 0);
        }
    }
    // Any non-zero status counts as absence, so a missing pack reads the same as a missing
    // statement.
    static bool has(const char* pack, const char* name)
    {
        double value = 0.0;
        return qvGetValue(0, pack, name, &value) == 0;
    }
    static double valueOf(const char* pack, const char* name)
    {
        // NaN equals no number, so if the read fails, the caller's comparison fails too instead of
        // matching a leftover 0.
        double value = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(qvGetValue(0, pack, name, &value), 0) << pack << "." << name;
        return value;
    }
    // The statement names of `pack` among `candidates`.
    static std::vector<std::string> namesIn(const char* pack,
                                            const std::vector<const char*>& candidates)
    {
        // The result follows the order of the candidates, not that of the pack, so it tells which
        // names exist but not where they stand.
        std::vector<std::string> names;
        for (const char* name : candidates) {
            if (has(pack, name)) names.emplace_back(name);
        }
        return names;
    }
};

using Names = std::vector<std::string>;
// Holds each statement name these tests use, in alphabetical order; expected lists must follow
// that order, and a new name must be added here or namesIn will not see it.
const std::vector<const char*> kAllNames = {"a", "b", "c", "p", "q", "w", "x", "y", "z"};

struct PairCase {
    const char* source;
    const char* destination;
    int status;
};

// N holds nothing; S holds x and y; D holds a, b, c.
TEST_F(Transfer, CopyChecksInOrder)
{
    pack("N", "");
    pack("S", "x=1;y=2");
    pack("D", "a=1;b=2;c=3");
    // Rows that break two rules at once fix the order: with both packs missing, the source's 258
    // wins over the destination's 259.
    const PairCase cases[] = {
        {"none", "none", 258}, {"S", "none", 259}, {"N", "N", 260},  // same pack before empty
        {"S", "S", 260},       {"N", "D", 261},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.destination);
        EXPECT_EQ(qvCopyPack(0, c.source, 0, c.destination), c.status);
    }
    EXPECT_EQ(namesIn("D", kAllNames), (Names{"a", "b", "c"}));
    EXPECT_EQ(namesIn("S", kAllNames), (Names{"x", "y"}));
}

TEST_F(Transfer, MergeChecksInOrder)
{
    pack("N", "");
    pack("S", "x=5");
    pack("D", "x=1;z=2");
    // N into itself also has an empty destination, yet gives 261 rather than 262, so the source is
    // examined first.
    const PairCase cases[] = {
        {"none", "D", 258}, {"S", "none", 259}, {"N", "N", 261},  // empty before same pack
        {"N", "D", 261},    {"S", "N", 262},    {"S", "S", 260},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.destination);
        EXPECT_EQ(qvMergePack(0, c.source, 0, c.destination), c.status);
    }
    EXPECT_EQ(namesIn("N", kAllNames), Names{});
}

TEST_F(Transfer, InsertChecksInOrder)
{
    pack("N", "");
    pack("S", "x=1;y=2");
    pack("D", "a=1;b=2;c=3");
    pack("B", "b=9");
    struct Case {
        const char* source;
        const char* destination;
        std::int32_t position;
        const char* anchor;
        int status;
    };
    // Position 0 selects by anchor name and 1 to 3 are valid in D, so 4 and -1 give 777, while an
    // anchor D lacks gives 773. B clashes with D on b: at position 9 the position error still
    // wins, and 778 appears only once the place is valid.
    const Case cases[] = {
        {"none", "D", 1, "", 258}, {"S", "none", 1, "", 259}, {"N", "N", 1, "", 261},
        {"N", "D", 9, "", 261},    {"S", "S", 9, "", 260},    {"S", "D", 4, "", 777},
        {"S", "D", -1, "", 777},   {"S", "D", 0, "z", 773},   {"S", "D", 0, "", 773},
        {"B", "D", 9, "", 777},    {"B", "D", 1, "", 778},    {"B", "D", 0, "c", 778},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.destination + " at " +
                     std::to_string(c.position) + c.anchor);
        EXPECT_EQ(qvInsertPack(0, c.source, 0, c.destination, c.position, c.anchor, -1), c.status);
    }
    EXPECT_EQ(namesIn("D", kAllNames), (Names{"a", "b", "c"}));
    // B was never evaluated, so b reads 0 and not the 9 of its expression; the read also proves
    // the statement is still there.
    EXPECT_EQ(valueOf("B", "b"), 0.0);
}

TEST_F(Transfer, CopyReplacesDestinationStatements)
{
    pack("S", "x=1;y=x+1");
    pack("D", "p=1;q=2");
    // Had the copy carried values along, D.x would read 3 afterwards instead of 0.
    ASSERT_EQ(qvSetInitValue(0, "S", "x", 3.0), 0);
    ASSERT_EQ(qvSetInitValue(0, "D", "p", 8.0), 0);
    ASSERT_EQ(qvCopyPack(0, "S", 0, "D"), 0);
    EXPECT_EQ(namesIn("D", kAllNames), (Names{"x", "y"}));
    EXPECT_EQ(valueOf("D", "x"), 0.0);             // new statements
    EXPECT_EQ(valueOf("S", "x"), 3.0);             // the source is untouched
    EXPECT_EQ(qvAddExpression(0, "D", "p=2"), 0);  // p is gone, the name is free
    EXPECT_EQ(qvDeclarePack(0, "D"), 256);         // the destination keeps its identity
}

TEST_F(Transfer, MergeOverwritesOrRefusesWhole)
{
    pack("S", "x=5");
    pack("W", "x=6;w=1");
    pack("D", "x=1;z=2");
    ASSERT_EQ(qvSetInitValue(0, "D", "z", 4.0), 0);
    // D has x but no w, so W is refused as a whole; z keeping its 4 shows that not even the values
    // were reset.
    EXPECT_EQ(qvMergePack(0, "W", 0, "D"), 263);
    EXPECT_EQ(valueOf("D", "z"), 4.0);
    EXPECT_EQ(namesIn("D", kAllNames), (Names{"x", "z"}));
    // Each name in S exists in D, so this merge is accepted, adds no name and resets z, which it
    // does not overwrite, to 0.
    EXPECT_EQ(qvMergePack(0, "S", 0, "D"), 0);
    EXPECT_EQ(namesIn("D", kAllNames), (Names{"x", "z"}));
    EXPECT_EQ(valueOf("D", "z"), 0.0);
    EXPECT_EQ(namesIn("S", kAllNames), (Names{"x"}));
}

TEST_F(Transfer, InsertIntoEmptyDestinationCopies)
{
    pack("S", "x=1;y=2");
    pack("N", "");
    ASSERT_EQ(qvSetInitValue(0, "S", "y", 2.5), 0);
    // Against a filled destination, position 99 would be refused; an empty one takes the source
    // whatever the position and anchor say.
    EXPECT_EQ(qvInsertPack(0, "S", 0, "N", 99, "nowhere", 7), 0);
    EXPECT_EQ(namesIn("N", kAllNames), (Names{"x", "y"}));
    EXPECT_EQ(valueOf("N", "y"), 0.0);
    EXPECT_EQ(valueOf("S", "y"), 2.5);
}

TEST_F(Transfer, InsertAddsSourceAndResetsValues)
{
    pack("S", "x=1;y=2");
    pack("D", "a=1;b=2;c=3");
    ASSERT_EQ(qvSetInitValue(0, "D", "a", 6.0), 0);
    ASSERT_EQ(qvInsertPack(0, "S", 0, "D", 0, "b", 0), 0);
    EXPECT_EQ(namesIn("D", kAllNames), (Names{"a", "b", "c", "x", "y"}));
    EXPECT_EQ(valueOf("D", "a"), 0.0);
    EXPECT_EQ(namesIn("S", kAllNames), (Names{"x", "y"}));
}

TEST_F(Transfer, HandlePacksAndNullNames)
{
    ASSERT_EQ(qvDeclarePack(1, nullptr), 0);
    ASSERT_EQ(qvDeclarePack(2, nullptr), 0);
    ASSERT_EQ(qvAddExpression(1, nullptr, "x=1"), 0);
    // Handle 3 was never declared, hence 259. In the next call "" stands for the same unnamed pack
    // as null, hence 260.
    EXPECT_EQ(qvCopyPack(1, nullptr, 3, nullptr), 259);
    EXPECT_EQ(qvCopyPack(1, nullptr, 1, ""), 260);
    EXPECT_EQ(qvCopyPack(1, nullptr, 2, nullptr), 0);
    double value = -1.0;
    EXPECT_EQ(qvGetValue(2, nullptr, "x", &value), 0);
    EXPECT_EQ(qvInsertPack(1, nullptr, 2, nullptr, 0, nullptr, -1), 773);  // no anchor named ""
    // Position 1 is valid because the copy left x in pack 2; the same x then clashes with the
    // source.
    EXPECT_EQ(qvInsertPack(1, nullptr, 2, nullptr, 1, nullptr, -1), 778);
}

}  // namespace
