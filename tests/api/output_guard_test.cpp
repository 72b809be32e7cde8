// Output buffers of every export that writes into caller memory, allocated at exactly their
// documented size and followed by guard bytes that must stay as they were: numerals, listing slots
// and bodies, catalogue records and their strings, and the value of qvGetValue. Null outputs are
// never written through.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zuzizi/zuzizi.h"

namespace {

// Gives each test the same start: no functions or constants, and one pack P whose only statement
// is a=1. Tests that declare more call it again at the end, so nothing of theirs is left behind.
void resetWorkspace()
{
    ASSERT_EQ(qvDeleteAllPacks(), 0);
    ASSERT_EQ(qvDeleteAllFunctions(), 0);
    ASSERT_EQ(qvDeleteAllConstants(), 0);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1"), 0);
}

// A refusal leaves the whole buffer as it was.
constexpr unsigned char kGuard = 0xA5;
// An overrun is noticed only if it changes one of these bytes directly after the buffer.
constexpr std::size_t kGuardBytes = 32;

// Holds the documented size plus the guard in one allocation, all filled with the guard value. The
// library gets only the start pointer, so a write past the documented size lands in memory the
// test owns and can inspect. For size 65 the vector has 97 bytes, and bytes 65 to 96 are the
// guard.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size) : size_(size), bytes_(size + kGuardBytes, kGuard) {}
    char* data() { return reinterpret_cast<char*>(bytes_.data()); }
    [[nodiscard]] bool guardIntact() const
    {
        for (std::size_t i = size_; i < bytes_.size(); ++i) {
            if (bytes_[i] != kGuard) return false;
        }
        return true;
    }
    // Stricter than the guard check: it covers the usable part as well, for calls that must write
    // nothing.
    [[nodiscard]] bool untouched() const
    {
        for (unsigned char byte : bytes_) {
            if (byte != kGuard) return false;
        }
        return true;
    }
    [[nodiscard]] std::string text() const
    {
        const char* start = reinterpret_cast<const char*>(bytes_.data());
        // The length is bounded by the documented size, so output without a terminator gives a
        // text of the full size instead of running on into the guard.
        return std::string(start, strnlen(start, size_));
    }

private:
    std::size_t size_;
    std::vector<unsigned char> bytes_;
};

// One conversion with its arguments bound and only the output pointer left open, so the same case
// can run on a guarded buffer and on null. The expected output is null for refusals, where it is
// not read.
struct ConversionCase {
    const char* label;
    std::function<int32_t(char*)> call;
    std::size_t size;  // the documented size of the output
    int32_t status;
    const char* output;
};

TEST(OutputBuffers, ConversionOutputsStayWithinTheirSize)
{
    const std::string ones64(64, '1');
    const std::string ones32(32, '1');
    const ConversionCase cases[] = {
        {"largest 64-bit value in binary", [](char* out) {
             // Sixteen F digits of four bits each give 64 ones. With the terminator that fills all
             // 65 bytes, so one character more would hit the guard.
             return qvBaseNumConvers("FFFFFFFFFFFFFFFF", 16, out, 2, 64); }, 65, 0,
         "1111111111111111111111111111111111111111111111111111111111111111"},
        {"-1 in 64-bit binary", [](char* out) { return qvBaseNumConvers("-1", 10, out, 2, 64); },
         65, 0, "1111111111111111111111111111111111111111111111111111111111111111"},
        {"-2^63 in 64-bit binary", [](char* out) {
             // The lowest signed 64-bit value in two's complement: the sign bit followed by 63
             // zeros.
             return qvBaseNumConvers("-9223372036854775808", 10, out, 2, 64); }, 65, 0,
         "1000000000000000000000000000000000000000000000000000000000000000"},
        {"one past the largest", [](char* out) {
             // This is 2^64, which needs 65 bits and so does not fit the requested 64.
             return qvBaseNumConvers("18446744073709551616", 10, out, 2, 64); }, 65, 1365,
         nullptr},
        {"null input", [](char* out) { return qvBaseNumConvers(nullptr, 10, out, 2, 64); }, 65,
         1362, nullptr},
        {"Gray code of 32 ones", [&](char* out) {
             // The Gray code is n XOR (n >> 1). With 32 ones each bit below the top one cancels
             // against its neighbour, which leaves a single leading 1.
             return qvGrayConversion(ones32.c_str(), out, 2, 0); }, 33, 0,
         "10000000000000000000000000000000"},
        {"inverse Gray code of 32 ones", [&](char* out) {
             // In the inverse each output bit is the XOR of all input bits from the top down to
             // it, so a run of ones alternates 1, 0, 1, 0.
             return qvGrayConversion(ones32.c_str(), out, 2, -1); }, 33, 0,
         "10101010101010101010101010101010"},
        {"Gray code of 64 ones", [&](char* out) {
             // The buffer has room for 32 digits and a terminator, so an input of 64 digits must
             // be refused before anything is written.
             return qvGrayConversion(ones64.c_str(), out, 2, 0); }, 33, 1365, nullptr},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.label);
        GuardedBuffer buffer(c.size);
        EXPECT_EQ(c.call(buffer.data()), c.status);
        EXPECT_TRUE(buffer.guardIntact());
        if (c.status == 0) {
            EXPECT_EQ(buffer.text(), c.output);
        } else {
            EXPECT_TRUE(buffer.untouched()) << "a refusal wrote into the output";
        }
        // A null output receives nothing and the checks still decide the status.
        EXPECT_EQ(c.call(nullptr), c.status);
    }
}

// Functions whose heads exceed a slot: a name of 128 characters and three parameters of 128.
TEST(OutputBuffers, ListingsStayWithinSlotsAndBodies)
{
    // The listings are compared by count and position, so functions or constants left by an
    // earlier test would shift every entry.
    resetWorkspace();
    const std::string name(128, 'g');
    const std::string p1(128, 'x'), p2(128, 'y'), p3(128, 'z');
    std::string longBody = p1;
    // Adds 100000 terms of 129 characters to the first 128, which makes a body of 12,900,128
    // characters. Even steps append p3 and odd steps p2.
    for (int i = 0; i < 100000; ++i) longBody.append("+").append(i % 2 ? p2 : p3);
    const std::string declarations[] = {
        name + "(" + p1 + "," + p2 + "," + p3 + ")=" + p1 + "*" + p2 + "+" + p3,
        "h(" + p1 + ")=" + longBody,
        "k()=1",
    };
    for (const std::string& declaration : declarations) {
        ASSERT_EQ(qvDeclareFunction(declaration.c_str()), 0);
    }
    const std::string constantName(128, 'c');
    ASSERT_EQ(qvDeclareConstant((constantName + "=" + longBody).c_str()), 0);

    struct Expected {
        std::string head;
        std::string body;
    };
    // Four names of 128 characters and four punctuation marks make 516 characters.
    const std::string fullHead = name + "(" + p1 + "," + p2 + "," + p3 + ")";
    // The entries stand in the order of declaration, which the listing must keep. A head is cut to
    // one character less than the slot, leaving room for the terminator, while bodies are expected
    // whole.
    const std::vector<Expected> functions = {
        {fullHead.substr(0, QV_SLOT_SIZE - 1), p1 + "*" + p2 + "+" + p3},
        {("h(" + p1 + ")").substr(0, QV_SLOT_SIZE - 1), longBody},
        {"k()", "1"},
    };
    const std::vector<Expected> constants = {{constantName, longBody}};

    // Functions and constants share the signatures of their count and list calls, so one loop can
    // check both.
    struct Listing {
        const char* label;
        int32_t (*count)();
        int32_t (*list)(char*, char**);
        const std::vector<Expected>* expected;
    };
    const Listing listings[] = {{"functions", qvGetNumFunctions, qvGetUserFunctions, &functions},
                                {"constants", qvGetNumConstants, qvGetUserConstants, &constants}};
    for (const Listing& l : listings) {
        SCOPED_TRACE(l.label);
        const std::vector<Expected>& expected = *l.expected;
        ASSERT_EQ(l.count(), static_cast<int32_t>(expected.size()));
        // The heads form one block of consecutive slots: head i starts at i * QV_SLOT_SIZE, and
        // the guard follows the last slot.
        GuardedBuffer heads(expected.size() * QV_SLOT_SIZE);
        std::vector<GuardedBuffer> bodies;
        // Each body gets its own buffer, one byte longer than its text for the terminator. The
        // pointers are collected only once this vector has stopped growing.
        for (const Expected& e : expected) bodies.emplace_back(e.body.size() + 1);
        std::vector<char*> pointers;
        for (GuardedBuffer& body : bodies) pointers.push_back(body.data());
        ASSERT_EQ(l.list(heads.data(), pointers.data()), 0);
        EXPECT_TRUE(heads.guardIntact());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(std::string(heads.data() + i * QV_SLOT_SIZE), expected[i].head);
            EXPECT_TRUE(bodies[i].guardIntact());
            EXPECT_EQ(bodies[i].text(), expected[i].body);
        }
        // Null buffers are not written through.
        EXPECT_EQ(l.list(nullptr, nullptr), 0);
        GuardedBuffer onlyHeads(expected.size() * QV_SLOT_SIZE);
        EXPECT_EQ(l.list(onlyHeads.data(), nullptr), 0);
        EXPECT_TRUE(onlyHeads.guardIntact());
        // An array of null pointers is a different case from a null array: the list can be
        // indexed, but each entry must be skipped.
        std::vector<char*> nullBodies(expected.size(), nullptr);
        EXPECT_EQ(l.list(nullptr, nullBodies.data()), 0);
    }
    resetWorkspace();
}

// Catalogue records: names in 10-byte and descriptions in 24-byte buffers, the records array
// exactly as long as the count; a null array or null buffers are not written through.
TEST(OutputBuffers, CatalogueRecordsStayWithinTheirBuffers)
{
    const int32_t constants = qvGetNumBuiltInConstants();
    const int32_t functions = qvGetNumBuiltInFunctions();
    ASSERT_GT(constants, 0);
    ASSERT_GT(functions, 0);

    std::vector<GuardedBuffer> names, descriptions;
    // Constants and functions share one numbering of string buffers. Constant i uses slot i and
    // function i uses slot constants + i, so no two records write to the same buffer.
    for (int32_t i = 0; i < constants + functions; ++i) {
        names.emplace_back(10);
        descriptions.emplace_back(24);
    }
    // One guard record after the documented count.
    std::vector<BuiltInConstantInfo> constantRecords(static_cast<std::size_t>(constants) + 1);
    // The fill also puts guard bytes into the pointer fields, so every record the library may fill
    // needs real pointers before the call. The last record keeps the pattern on purpose.
    std::memset(constantRecords.data(), kGuard, constantRecords.size() * sizeof(BuiltInConstantInfo));
    for (int32_t i = 0; i < constants; ++i) {
        constantRecords[static_cast<std::size_t>(i)].name = names[static_cast<std::size_t>(i)].data();
        constantRecords[static_cast<std::size_t>(i)].description =
            descriptions[static_cast<std::size_t>(i)].data();
    }
    BuiltInConstantInfo guardConstant;
    // The extra record is copied and compared as raw bytes, which also covers any padding and
    // avoids using its meaningless pointers.
    std::memcpy(&guardConstant, &constantRecords.back(), sizeof guardConstant);
    qvGetBuiltInConstants(constantRecords.data());
    EXPECT_EQ(std::memcmp(&guardConstant, &constantRecords.back(), sizeof guardConstant), 0);

    std::vector<BuiltInFunctionInfo> functionRecords(static_cast<std::size_t>(functions) + 1);
    std::memset(functionRecords.data(), kGuard, functionRecords.size() * sizeof(BuiltInFunctionInfo));
    for (int32_t i = 0; i < functions; ++i) {
        const std::size_t slot = static_cast<std::size_t>(constants + i);
        functionRecords[static_cast<std::size_t>(i)].name = names[slot].data();
        functionRecords[static_cast<std::size_t>(i)].description = descriptions[slot].data();
    }
    BuiltInFunctionInfo guardFunction;
    std::memcpy(&guardFunction, &functionRecords.back(), sizeof guardFunction);
    qvGetBuiltInFunctions(functionRecords.data());
    EXPECT_EQ(std::memcmp(&guardFunction, &functionRecords.back(), sizeof guardFunction), 0);

    for (std::size_t i = 0; i < names.size(); ++i) {
        // An index below the number of constants means a constant's strings; from there on they
        // belong to function i - constants.
        SCOPED_TRACE(i);
        EXPECT_TRUE(names[i].guardIntact());
        EXPECT_TRUE(descriptions[i].guardIntact());
        EXPECT_FALSE(names[i].text().empty());
        EXPECT_FALSE(descriptions[i].text().empty());
    }

    qvGetBuiltInConstants(nullptr);
    qvGetBuiltInFunctions(nullptr);
    std::vector<BuiltInConstantInfo> bareConstants(static_cast<std::size_t>(constants));
    // With both string pointers null, the number fields must still be filled in. The comparison
    // with the first run below shows that the record was not skipped altogether.
    for (BuiltInConstantInfo& record : bareConstants) record = {0, nullptr, 0.0, nullptr};
    qvGetBuiltInConstants(bareConstants.data());
    // The last real record is at constants - 1, because back() is the guard record here. In
    // bareConstants, which has no guard, back() is the same constant.
    EXPECT_STREQ(constantRecords[static_cast<std::size_t>(constants) - 1].name, "PI");
    EXPECT_EQ(bareConstants.back().value, constantRecords[static_cast<std::size_t>(constants) - 1].value);
    std::vector<BuiltInFunctionInfo> bareFunctions(static_cast<std::size_t>(functions));
    for (BuiltInFunctionInfo& record : bareFunctions) record = {0, nullptr, nullptr};
    qvGetBuiltInFunctions(bareFunctions.data());
    EXPECT_EQ(bareFunctions.front().category, functionRecords.front().category);
}

// qvGetValue writes one double and nothing around it; a null output is not written through.
TEST(OutputBuffers, ValueOutputIsOneDouble)
{
    resetWorkspace();
    // Setting the value directly makes 42 readable without an evaluation.
    ASSERT_EQ(qvSetInitValue(0, "P", "a", 42), 0);
    double around[3] = {1.5, 2.5, 3.5};
    // The middle element is the target, so a write that is too wide or misplaced would change a
    // neighbour.
    EXPECT_EQ(qvGetValue(0, "P", "a", &around[1]), 0);
    EXPECT_EQ(around[0], 1.5);
    EXPECT_EQ(around[1], 42);
    EXPECT_EQ(around[2], 3.5);
    EXPECT_EQ(qvGetValue(0, "P", "a", nullptr), 0);
    // A null output does not skip the lookups: a missing statement still gives 773 and a missing
    // pack 257.
    EXPECT_EQ(qvGetValue(0, "P", "missing", nullptr), 773);
    EXPECT_EQ(qvGetValue(0, "missing", "a", nullptr), 257);
    // After a failed lookup the caller's variable keeps its old value, so the status has to be
    // checked before the value is used.
    double untouched = 7.0;
    EXPECT_EQ(qvGetValue(0, "P", "missing", &untouched), 773);
    EXPECT_EQ(untouched, 7.0);
    resetWorkspace();
}

}  // namespace
