// Base descriptors of the numeral conversions, and the busy rule of their exports.
#include "convert/base_gray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "api/context.h"
#include "zuzizi/zuzizi.h"

namespace {

using zuzizi::findBase;

struct DescriptorCase {
    int base;
    std::size_t digits32;
    std::size_t digits64;
};

// Digit counts of 2^32 - 1 and 2^64 - 1 in each base.
const DescriptorCase kDescriptorCases[] = {
    {2, 32, 64}, {3, 21, 41}, {4, 16, 32}, {5, 14, 28},  {6, 13, 25},
    {7, 12, 23}, {8, 11, 22}, {9, 11, 21}, {10, 10, 20}, {11, 10, 19},
    {12, 9, 18}, {13, 9, 18}, {14, 9, 17}, {15, 9, 17},  {16, 8, 16},
};

TEST(BaseDescriptors, AlphabetAndLargestNumeralsOfEveryBase)
{
    const std::string alphabet = "0123456789ABCDEF";
    for (const DescriptorCase& c : kDescriptorCases) {
        SCOPED_TRACE("base " + std::to_string(c.base));
        const zuzizi::BaseDescriptor* descriptor = findBase(c.base);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(descriptor->base, c.base);
        EXPECT_EQ(std::string(descriptor->digits), alphabet.substr(0, c.base));
        EXPECT_EQ(descriptor->largest32.size(), c.digits32);
        EXPECT_EQ(descriptor->largest64.size(), c.digits64);
        // The largest value has no leading zero and its top digit is not zero.
        EXPECT_NE(descriptor->largest32.front(), '0');
        EXPECT_NE(descriptor->largest64.front(), '0');
    }
    EXPECT_EQ(findBase(16)->largest32, "FFFFFFFF");
    EXPECT_EQ(findBase(16)->largest64, "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(findBase(10)->largest32, "4294967295");
    EXPECT_EQ(findBase(10)->largest64, "18446744073709551615");
    EXPECT_EQ(findBase(2)->largest64, std::string(64, '1'));
    for (const int base : {-1, 0, 1, 17, 1000}) EXPECT_EQ(findBase(base), nullptr) << base;
}

// Raises the busy flag for one scope, as a running evaluation does.
class BusyScope {
public:
    BusyScope() { zuzizi::context().busy.store(1); }
    ~BusyScope() { zuzizi::context().busy.store(0); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

TEST(ConversionExports, RefuseWhileAnEvaluationRuns)
{
    std::array<char, 80> output;
    output.fill('#');
    const auto untouched = [&output] {
        return std::all_of(output.begin(), output.end(), [](char c) { return c == '#'; });
    };
    {
        BusyScope busy;
        // The guard comes before every check of the arguments.
        EXPECT_EQ(qvBaseNumConvers("ff", 16, output.data(), 10, 32), 2);
        EXPECT_EQ(qvBaseNumConvers("ff", 1, output.data(), 10, 12), 2);
        EXPECT_EQ(qvGrayConversion("7", output.data(), 10, 0), 2);
        EXPECT_EQ(qvGrayConversion("-7", output.data(), 0, 0), 2);
        EXPECT_TRUE(untouched());
    }
    EXPECT_EQ(qvBaseNumConvers("ff", 16, output.data(), 10, 32), 0);
    EXPECT_STREQ(output.data(), "255");
    EXPECT_EQ(qvGrayConversion("7", output.data(), 10, 0), 0);
    EXPECT_STREQ(output.data(), "04");
}

}  // namespace
