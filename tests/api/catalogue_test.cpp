// Built-in catalogue exports and the angle-mode setter, seen from the host.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zuzizi/zuzizi.h"

namespace {

// Not zero, so a terminator written by the library can be told from a byte it never touched.
constexpr char kFill = 0x5A;
constexpr std::size_t kBufferSize = 40;  // larger than any stored string

using Buffer = std::array<char, kBufferSize>;

// Host records with their own buffers, prefilled so that untouched bytes can be seen.
struct FunctionListing {
    // The three vectors run in parallel, and the records point into the other two. Resizing names
    // or descriptions, or copying the listing, would leave records pointing at the wrong buffers.
    std::vector<Buffer> names;
    std::vector<Buffer> descriptions;
    std::vector<BuiltInFunctionInfo> records;

    explicit FunctionListing(std::size_t count) : names(count), descriptions(count), records(count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            names[i].fill(kFill);
            descriptions[i].fill(kFill);
            // Valid categories run from 1 to 6, so a -7 still present afterwards marks a record
            // that was not filled.
            records[i] = BuiltInFunctionInfo{-7, names[i].data(), descriptions[i].data()};
        }
    }
};

struct ConstantListing {
    std::vector<Buffer> names;
    std::vector<Buffer> descriptions;
    std::vector<BuiltInConstantInfo> records;

    explicit ConstantListing(std::size_t count) : names(count), descriptions(count), records(count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            names[i].fill(kFill);
            descriptions[i].fill(kFill);
            records[i] = BuiltInConstantInfo{-7, names[i].data(), -1.0, descriptions[i].data()};
        }
    }
};

// The buffer holds `text`, its NUL, and nothing else changed after it.
void expectCopied(const Buffer& buffer, const std::string& text)
{
    // Keeps the index of the terminator below inside the buffer.
    ASSERT_LT(text.size(), buffer.size());
    EXPECT_EQ(std::string(buffer.data(), text.size()), text);
    EXPECT_EQ(buffer[text.size()], '\0');
    // For "PI" the text takes bytes 0 and 1 and the NUL byte 2, so bytes 3 to 39 must still hold
    // the fill.
    for (std::size_t i = text.size() + 1; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], kFill) << "byte " << i << " after \"" << text << "\"";
    }
}

// The text before the first NUL, which must lie inside the buffer.
std::string textOf(const Buffer& buffer)
{
    // The search is bounded by the buffer size because a prefilled buffer has no NUL until the
    // library writes one.
    const void* nul = std::memchr(buffer.data(), '\0', buffer.size());
    if (nul == nullptr) {
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and an empty string returned.
        ADD_FAILURE() << "no NUL written";
        return {};
    }
    return std::string(buffer.data(), static_cast<const char*>(nul));
}

void expectUntouched(const Buffer& buffer)
{
    for (char c : buffer) ASSERT_EQ(c, kFill);
}

TEST(CatalogueExports, Counts)
{
    // Other tests rely on these totals through fixed positions: 75 is the last function and 12 the
    // last constant.
    EXPECT_EQ(qvGetNumBuiltInFunctions(), 76);
    EXPECT_EQ(qvGetNumBuiltInConstants(), 13);
}

TEST(CatalogueExports, FunctionListingPositions)
{
    // The listing call takes no length, so the array must have room for as many records as the
    // count export reports.
    FunctionListing listing(static_cast<std::size_t>(qvGetNumBuiltInFunctions()));
    qvGetBuiltInFunctions(listing.records.data());
    struct Position {
        std::size_t index;
        const char* name;
        std::int32_t category;
        const char* description;
    };
    // The catalogue is not sorted by category: sgn at 56 has category 6 and atan2 at 57 starts
    // again at 1. The rows sit on both sides of that change and at the two ends of the list.
    const Position positions[] = {
        {0, "acos", 1, "DESC_TRIGO_ACOS"},       {33, "exp", 3, "DESC_EXPO_ANTILN"},
        {40, "CFres", 5, "DESC_INTEGRAL_CFRES"}, {56, "sgn", 6, "DESC_OTHERS_SGN"},
        {57, "atan2", 1, "DESC_TRIGO_ATAN2"},    {69, "nthroot", 3, "DESC_EXPO_NTHROOT"},
        {70, "En", 5, "DESC_INTEGRAL_EN"},       {75, "betareg", 4, "DESC_GAMMA_BETAREG"},
    };
    for (const Position& p : positions) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(listing.records[p.index].category, p.category);
        expectCopied(listing.names[p.index], p.name);
        expectCopied(listing.descriptions[p.index], p.description);
    }
    for (std::size_t i = 0; i < listing.records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(listing.records[i].category, 1);
        EXPECT_LE(listing.records[i].category, 6);
        // The record's pointers are the host's and stay as they were.
        EXPECT_EQ(listing.records[i].name, listing.names[i].data());
        EXPECT_EQ(listing.records[i].description, listing.descriptions[i].data());
        // Comparing a buffer with its own text cannot catch a wrong name. It checks, for every
        // record, that a NUL was written and that nothing after it changed.
        expectCopied(listing.names[i], textOf(listing.names[i]));
        expectCopied(listing.descriptions[i], textOf(listing.descriptions[i]));
    }
}

TEST(CatalogueExports, ConstantListing)
{
    ConstantListing listing(static_cast<std::size_t>(qvGetNumBuiltInConstants()));
    qvGetBuiltInConstants(listing.records.data());
    expectCopied(listing.names.front(), "Apery");
    EXPECT_EQ(listing.records.front().value, 1.2020569031595942);
    const BuiltInConstantInfo& pi = listing.records.back();
    EXPECT_EQ(pi.category, 6);
    // Compared for exact equality, since the value should arrive as the same double.
    EXPECT_EQ(pi.value, 3.1415926535897931);
    expectCopied(listing.names.back(), "PI");
    expectCopied(listing.descriptions.back(), "DESC_CONST_PI");
    expectCopied(listing.descriptions[4], "DESC_CONST_CHAMPERNOWNE");  // 23 characters
    expectCopied(listing.names[1], "Backhouse");                       // 9 characters
    for (const BuiltInConstantInfo& record : listing.records) EXPECT_EQ(record.category, 6);
}

// Exactly the stored bytes are written: buffers of the documented minimum sizes suffice.
TEST(CatalogueExports, MinimumBufferSizesSuffice)
{
    const auto count = static_cast<std::size_t>(qvGetNumBuiltInConstants());
    // Ten bytes hold the 9 characters of "Backhouse" and its NUL, and 24 hold the 23 of
    // "DESC_CONST_CHAMPERNOWNE" and its NUL. A longer stored constant name or description needs
    // larger arrays here.
    std::vector<std::array<char, 10>> names(count);
    std::vector<std::array<char, 24>> descriptions(count);
    std::vector<BuiltInConstantInfo> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        records[i] = BuiltInConstantInfo{0, names[i].data(), 0.0, descriptions[i].data()};
    }
    qvGetBuiltInConstants(records.data());
    EXPECT_STREQ(names[1].data(), "Backhouse");
    EXPECT_STREQ(descriptions[4].data(), "DESC_CONST_CHAMPERNOWNE");
}

// A null records pointer writes nothing; a null buffer in a record skips that copy only.
TEST(CatalogueExports, NullPointersAreNotWritten)
{
    qvGetBuiltInFunctions(nullptr);
    qvGetBuiltInConstants(nullptr);

    FunctionListing functions(static_cast<std::size_t>(qvGetNumBuiltInFunctions()));
    // Neighbouring records each lose a different buffer, which shows that the other fields of the
    // same record and the record after it are still filled.
    functions.records[57].name = nullptr;
    functions.records[58].description = nullptr;
    qvGetBuiltInFunctions(functions.records.data());
    expectUntouched(functions.names[57]);
    expectCopied(functions.descriptions[57], "DESC_TRIGO_ATAN2");
    EXPECT_EQ(functions.records[57].category, 1);
    expectCopied(functions.names[58], "antilog");
    expectUntouched(functions.descriptions[58]);

    ConstantListing constants(static_cast<std::size_t>(qvGetNumBuiltInConstants()));
    // With both buffers missing the value must still be written, and the record before it must be
    // complete.
    constants.records[12].name = nullptr;
    constants.records[12].description = nullptr;
    qvGetBuiltInConstants(constants.records.data());
    expectUntouched(constants.names[12]);
    expectUntouched(constants.descriptions[12]);
    EXPECT_EQ(constants.records[12].value, 3.1415926535897931);
    expectCopied(constants.names[11], "Lehmer");
}

TEST(AngleModeExport, AcceptsEveryValue)
{
    // The mode is shared by the whole library, so 1 stays last in the list to leave degrees set
    // for later tests.
    for (std::int32_t mode : {0, 7, -1, INT32_MIN, INT32_MAX, 1}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(qvSetAngleMode(mode), 0);
    }
}

}  // namespace
