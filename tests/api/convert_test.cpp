// Numeral conversion between bases and to and from Gray code, through the public interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "zuzizi/zuzizi.h"

namespace {

// Feeds numerals to qvBaseNumConvers and qvGrayConversion and checks both the returned status and
// the exact bytes written. Output buffers start filled with a marker, so a refused call must leave
// the buffer as it was, while an accepted one must write the numeral, its NUL and nothing beyond.
// Two tables fix single results and show which status wins when an input breaks several rules at
// once. Loops over bases 2 to 16 then compare the library with spellings worked out here by
// separate arithmetic. The random tests use fixed seeds, so every run tries the same values.
constexpr char kMarker = '#';
// The longest result expected here is 64 binary digits plus the NUL, 65 bytes, which leaves 63
// marker bytes to reveal an overrun.
constexpr std::size_t kBufferSize = 128;
using Buffer = std::array<char, kBufferSize>;

Buffer markedBuffer()
{
    Buffer buffer;
    buffer.fill(kMarker);
    return buffer;
}

// Looks at the whole buffer, so even a lone NUL written to the first byte of a refused call's
// output counts as a change.
bool untouched(const Buffer& buffer)
{
    return std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == kMarker; });
}

// The result must be `expected` and its NUL, with every byte past the NUL still the marker.
void expectWritten(const Buffer& buffer, const std::string& expected)
{
    // Strict, because the NUL needs an element of its own at index expected.size(). A failure
    // returns from this helper only, before the lines below could index past the array; the
    // calling test goes on.
    ASSERT_LT(expected.size(), kBufferSize);
    // The length is given explicitly, so this comparison does not rely on a NUL being present; the
    // next check covers that.
    EXPECT_EQ(std::string(buffer.data(), expected.size()), expected);
    EXPECT_EQ(buffer[expected.size()], '\0');
    // The extra 1 skips the NUL: for "05", bytes 3 to 127 must still be the marker.
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<std::ptrdiff_t>(expected.size()) + 1,
                            buffer.end(), [](char c) { return c == kMarker; }));
}

// Independent spelling of a value: repeated division, digits collected most significant first.
std::string spell(std::uint64_t value, int base)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // The body runs once before the test, so zero gives "0" and not an empty string. For 300 in
    // base 16 the remainders come out as 12, 2 and 1, and inserting each at the front gives "12C".
    do {
        text.insert(text.begin(), kDigits[value % static_cast<unsigned>(base)]);
        value /= static_cast<unsigned>(base);
    } while (value != 0);
    return text;
}

// The library keeps a leading zero on a single digit.
std::string spellTwoDigits(std::uint64_t value, int base)
{
    std::string text = spell(value, base);
    // 5 becomes "05", while 16 in base 16 is already "10" and stays as it is.
    return text.size() == 1 ? "0" + text : text;
}

// The numeral one above `text` in `base`, carrying into a new leading digit when needed.
std::string increment(std::string text, int base)
{
    static const std::string kDigits = "0123456789ABCDEF";
    // Works from the last digit and stops at the first that does not overflow: "1F" in base 16
    // turns F into 0 and 1 into 2, giving "20". If every digit overflows the loop runs out, so
    // "99" in base 10 becomes "100". Digits must be upper case, because one that is not found
    // gives npos + 1, which wraps to 0.
    for (auto digit = text.rbegin(); digit != text.rend(); ++digit) {
        const std::size_t value = kDigits.find(*digit) + 1;
        if (value < static_cast<std::size_t>(base)) {
            *digit = kDigits[value];
            return text;
        }
        *digit = '0';
    }
    return "1" + text;
}

// One call and its outcome; `expected` is null when the call is refused. The width matters for
// negative numbers, which become two's complement: "-255" at width 8 gives 256 - 255 = 1, while
// "-256" is refused with 1364. A positive value may exceed it, as "300" at width 8 gives "12C".
// Leading zeros count towards the length, so the 22 digits of "0018446744073709551615" are refused
// although the value fits.
struct BaseCase {
    const char* input;
    int inputBase;
    int outputBase;
    int width;
    int status;
    const char* expected;
};

// Grouped by the check that decides them, in the order the checks run.
const BaseCase kBaseCases[] = {
    {"ff", 16, 10, 32, 0, "255"},
    {" 1 0 1 ", 2, 10, 32, 0, "05"},
    {"\t1\n2 3 ", 10, 10, 8, 0, "123"},
    {"0", 10, 10, 64, 0, "00"},
    {"F", 16, 16, 8, 0, "0F"},
    {"10", 16, 16, 8, 0, "10"},
    {"007", 8, 10, 8, 0, "07"},
    {"abc", 16, 10, 16, 0, "2748"},
    {"300", 10, 16, 8, 0, "12C"},
    {"-1", 10, 16, 8, 0, "FF"},
    {"-1", 10, 16, 16, 0, "FFFF"},
    {"-1", 10, 16, 32, 0, "FFFFFFFF"},
    {"-1", 10, 16, 64, 0, "FFFFFFFFFFFFFFFF"},
    {"-128", 10, 16, 8, 0, "80"},
    {"-255", 10, 10, 8, 0, "01"},
    {" - 1 0", 2, 2, 8, 0, "11111110"},
    {"-9223372036854775808", 10, 16, 64, 0, "8000000000000000"},
    {"-18446744073709551615", 10, 10, 64, 0, "01"},
    {"18446744073709551615", 10, 16, 64, 0, "FFFFFFFFFFFFFFFF"},
    {"09999999999999999999", 10, 16, 64, 0, "8AC7230489E7FFFF"},
    {"FFFFFFFFFFFFFFFF", 16, 2, 64, 0,
     "1111111111111111111111111111111111111111111111111111111111111111"},

    {"5", 1, 10, 32, 1360, nullptr},
    {"5", 17, 10, 32, 1360, nullptr},
    {"5", 10, 1, 32, 1360, nullptr},
    {"5", 10, 17, 32, 1360, nullptr},
    {"5", -2, 10, 32, 1360, nullptr},
    {"-0", 10, 0, 12, 1360, nullptr},
    {"Z", 0, 10, 12, 1360, nullptr},

    {"", 10, 16, 32, 1362, nullptr},
    {nullptr, 10, 16, 32, 1362, nullptr},
    {" \t\n ", 10, 16, 32, 1362, nullptr},
    {"-", 10, 16, 32, 1362, nullptr},
    {" - ", 10, 16, 12, 1362, nullptr},

    {"012", 2, 10, 32, 1361, nullptr},
    {"--5", 10, 16, 32, 1361, nullptr},
    {"5-", 10, 16, 32, 1361, nullptr},
    {"+5", 10, 16, 32, 1361, nullptr},
    {"8", 8, 10, 32, 1361, nullptr},
    {"G", 16, 10, 32, 1361, nullptr},
    {"1\r", 10, 16, 32, 1361, nullptr},
    {"1.5", 10, 16, 32, 1361, nullptr},
    {"Z", 10, 16, 12, 1361, nullptr},
    {"-Z", 10, 16, 12, 1361, nullptr},

    {"18446744073709551616", 10, 16, 64, 1365, nullptr},
    {"19000000000000000000", 10, 16, 64, 1365, nullptr},
    {"0018446744073709551615", 10, 16, 64, 1365, nullptr},
    {"10000000000000000", 16, 10, 64, 1365, nullptr},
    {"18446744073709551616", 10, 16, 12, 1365, nullptr},
    {"-18446744073709551616", 10, 16, 8, 1365, nullptr},

    {"5", 10, 16, 12, 1363, nullptr},
    {"5", 10, 16, 0, 1363, nullptr},
    {"5", 10, 16, -8, 1363, nullptr},
    {"-0", 10, 16, 12, 1363, nullptr},

    {"-0", 10, 16, 32, 1364, nullptr},
    {"-000", 10, 16, 64, 1364, nullptr},
    {"-256", 10, 16, 8, 1364, nullptr},
    {"-65536", 10, 16, 16, 1364, nullptr},
    {"-4294967296", 10, 16, 32, 1364, nullptr},
};

TEST(BaseConversion, ExamplesAndStatusesInCheckOrder)
{
    for (const BaseCase& c : kBaseCases) {
        // The null input needs its own label, since building a std::string from a null pointer is
        // undefined.
        SCOPED_TRACE(std::string(c.input != nullptr ? c.input : "(null)") + " " +
                     std::to_string(c.inputBase) + "->" + std::to_string(c.outputBase) + " w" +
                     std::to_string(c.width));
        Buffer buffer = markedBuffer();
        EXPECT_EQ(qvBaseNumConvers(c.input, c.inputBase, buffer.data(), c.outputBase, c.width),
                  c.status);
        if (c.status == 0) {
            expectWritten(buffer, c.expected);
        } else {
            EXPECT_TRUE(untouched(buffer));
        }
        // Without an output the same checks run and give the same status.
        EXPECT_EQ(qvBaseNumConvers(c.input, c.inputBase, nullptr, c.outputBase, c.width), c.status);
    }
}

// The sign of `mode` picks the direction: zero or more encodes, so 7 gives 7 ^ 3 = 4, and below
// zero decodes, so 4 gives 7. The result is spelled in the input's own base.
struct GrayCase {
    const char* input;
    int base;
    int mode;
    int status;
    const char* expected;
};

// A leading minus has its own status, 1366, decided after the base and before the digits: "-Z"
// gives 1366, but "5-" gives 1361. Values are limited to 32 bits, so 33 binary digits are refused
// with 1365.
const GrayCase kGrayCases[] = {
    {"7", 10, 0, 0, "04"},
    {"4", 10, -1, 0, "07"},
    {"4294967295", 10, 0, 0, "2147483648"},
    {"0", 2, 0, 0, "00"},
    {"0", 2, -1, 0, "00"},
    {"1", 2, 5, 0, "01"},
    {"ffff ffff", 16, std::numeric_limits<int>::max(), 0, "80000000"},
    {"80000000", 16, std::numeric_limits<int>::min(), 0, "FFFFFFFF"},
    {"11111111111111111111111111111111", 2, -1, 0, "10101010101010101010101010101010"},

    {"5", 1, 0, 1360, nullptr},
    {"5", 17, -1, 1360, nullptr},
    {"-5", 0, 0, 1360, nullptr},

    {"-", 10, 0, 1366, nullptr},
    {" -5", 10, 0, 1366, nullptr},
    {"-Z", 10, -1, 1366, nullptr},

    {"", 10, 0, 1362, nullptr},
    {nullptr, 10, 0, 1362, nullptr},
    {"  ", 10, 0, 1362, nullptr},

    {"12", 2, 0, 1361, nullptr},
    {"5-", 10, 0, 1361, nullptr},
    {"9A", 10, 0, 1361, nullptr},

    {"4294967296", 10, 0, 1365, nullptr},
    {"04294967295", 10, 0, 1365, nullptr},
    {"100000000", 16, 0, 1365, nullptr},
    {"100000000000000000000000000000000", 2, -1, 1365, nullptr},
};

TEST(GrayConversion, ExamplesAndStatusesInCheckOrder)
{
    for (const GrayCase& c : kGrayCases) {
        SCOPED_TRACE(std::string(c.input != nullptr ? c.input : "(null)") + " base " +
                     std::to_string(c.base) + " mode " + std::to_string(c.mode));
        Buffer buffer = markedBuffer();
        EXPECT_EQ(qvGrayConversion(c.input, buffer.data(), c.base, c.mode), c.status);
        if (c.status == 0) {
            expectWritten(buffer, c.expected);
        } else {
            EXPECT_TRUE(untouched(buffer));
        }
        EXPECT_EQ(qvGrayConversion(c.input, nullptr, c.base, c.mode), c.status);
    }
}

// The working copy takes 79 characters, blanks included; longer text is refused with 1365 after
// the bases are checked and before anything else.
TEST(NumeralConversion, InputLengthLimit)
{
    // Sixty-four ones are the largest 64-bit value, so the numeral itself is valid and only the
    // blanks added below decide whether the text is too long.
    const std::string ones64(64, '1');
    const std::string fits = std::string(15, ' ') + ones64;  // 79 characters
    const std::string tooLong = std::string(16, ' ') + ones64;
    // At 80 characters this has a sign but no digits. Shorter text of that kind gets 1362 from the
    // base conversion and 1366 from the Gray one, so 1365 proves that the length is checked first.
    const std::string tooLongSigned = std::string(1, '-') + std::string(79, ' ');
    const std::string tooLongForeign(200, 'Z');
    // 47 blanks and 32 ones make 79 characters again, now with the largest value the Gray
    // conversion takes.
    const std::string gray32 = std::string(47, ' ') + std::string(32, '1');
    struct LengthCase {
        const std::string* input;
        bool gray;
        int base;
        int status;
        const char* expected;
    };
    // The rows point at the strings above, which must outlive the loop. The last two are both too
    // long and in a bad base, and the base wins with 1360.
    const LengthCase cases[] = {
        {&fits, false, 2, 0, "FFFFFFFFFFFFFFFF"},
        {&gray32, true, 2, 0, "10101010101010101010101010101010"},
        {&tooLong, false, 2, 1365, nullptr},
        {&tooLong, true, 2, 1365, nullptr},
        {&tooLongSigned, false, 10, 1365, nullptr},
        {&tooLongSigned, true, 10, 1365, nullptr},
        {&tooLongForeign, false, 10, 1365, nullptr},
        {&tooLong, false, 1, 1360, nullptr},
        {&tooLong, true, 17, 1360, nullptr},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.input->size()) + (c.gray ? " gray" : " base"));
        Buffer buffer = markedBuffer();
        const int status = c.gray
                               ? qvGrayConversion(c.input->c_str(), buffer.data(), c.base, -1)
                               : qvBaseNumConvers(c.input->c_str(), c.base, buffer.data(), 16, 64);
        EXPECT_EQ(status, c.status);
        if (c.status == 0) {
            expectWritten(buffer, c.expected);
        } else {
            EXPECT_TRUE(untouched(buffer));
        }
    }
}

// In every base the largest value of the range is accepted, and one more, or the same value with a
// leading zero, is refused.
TEST(NumeralConversion, LargestValueOfEveryBase)
{
    for (int base = 2; base <= 16; ++base) {
        SCOPED_TRACE("base " + std::to_string(base));
        const std::string largest64 = spell(std::numeric_limits<std::uint64_t>::max(), base);
        const std::string largest32 = spell(std::numeric_limits<std::uint32_t>::max(), base);
        Buffer buffer = markedBuffer();
        EXPECT_EQ(qvBaseNumConvers(largest64.c_str(), base, buffer.data(), 16, 64), 0);
        expectWritten(buffer, "FFFFFFFFFFFFFFFF");
        buffer = markedBuffer();
        EXPECT_EQ(qvGrayConversion(largest32.c_str(), buffer.data(), base, -1), 0);
        // Decoding makes each bit the XOR of all code bits from the top down to it, so 32 ones
        // give 1, 0, 1, 0 and so on, which is 0xAAAAAAAA.
        expectWritten(buffer, spell(0xAAAAAAAAu, base));

        // In base 10 the next value has the same 20 digits, so only its size can refuse it; in
        // base 16 it grows to 17 digits. The leading zero keeps the value in range but makes the
        // text one digit too long.
        for (const std::string& refused : {increment(largest64, base), "0" + largest64}) {
            buffer = markedBuffer();
            EXPECT_EQ(qvBaseNumConvers(refused.c_str(), base, buffer.data(), 16, 64), 1365);
            EXPECT_TRUE(untouched(buffer));
        }
        for (const std::string& refused : {increment(largest32, base), "0" + largest32}) {
            buffer = markedBuffer();
            EXPECT_EQ(qvGrayConversion(refused.c_str(), buffer.data(), base, 0), 1365);
            EXPECT_TRUE(untouched(buffer));
        }
    }
}

// Blanks and lower case spread through a numeral must not change its value.
std::string disguise(const std::string& numeral, std::mt19937_64& random)
{
    std::string text;
    // Keeps the result within the 79 characters the library accepts: 64 binary digits leave room
    // for 15 blanks. The numeral must not be longer than 79 itself, or this unsigned subtraction
    // wraps.
    const std::size_t room = 79 - numeral.size();
    std::size_t blanks = 0;
    for (const char c : numeral) {
        if (blanks < room && random() % 4 == 0) {
            // The index picks one of the three blanks and a single character is appended. Blanks
            // land before a digit, never after the last one.
            text += " \t\n"[random() % 3];
            ++blanks;
        }
        // Adding 32 turns an ASCII capital into its lower-case letter, which happens to about half
        // of the letters.
        text += (c >= 'A' && c <= 'F' && random() % 2 == 0) ? static_cast<char>(c + 32) : c;
    }
    return text;
}

// Random values of every magnitude, small ones and the ends of the range included.
std::uint64_t randomValue(std::mt19937_64& random)
{
    // A quarter of the draws are below 20, a quarter are among the three largest values, and the
    // other half fall to the default branch.
    switch (random() % 4) {
        case 0:
            return random() % 20;
        case 1:
            return std::numeric_limits<std::uint64_t>::max() - random() % 3;
        default: {
            const std::uint64_t bits = random();
            // A shift of 0 to 63 spreads the values over all bit lengths, where unshifted draws
            // would nearly all be huge. Shifting by 64 would be undefined, hence the remainder.
            return bits >> (random() % 64);
        }
    }
}

TEST(BaseConversion, RandomRoundTripsAcrossAllBasePairs)
{
    std::mt19937_64 random(20240611);
    for (int from = 2; from <= 16; ++from) {
        for (int to = 2; to <= 16; ++to) {
            for (int round = 0; round < 60; ++round) {
                const std::uint64_t value = randomValue(random);
                const std::string input = disguise(spell(value, from), random);
                SCOPED_TRACE(input + " " + std::to_string(from) + "->" + std::to_string(to));
                Buffer there = markedBuffer();
                // A failure must end the test here, because an unwritten buffer holds no NUL and
                // the way back would read past its end.
                ASSERT_EQ(qvBaseNumConvers(input.c_str(), from, there.data(), to, 64), 0);
                expectWritten(there, spellTwoDigits(value, to));
                Buffer back = markedBuffer();
                // The way back asks for width 8 even for values near 2^64, as the width does not
                // limit a positive number. Its input may be a padded one such as "05".
                ASSERT_EQ(qvBaseNumConvers(there.data(), to, back.data(), from, 8), 0);
                expectWritten(back, spellTwoDigits(value, from));
            }
        }
    }
}

TEST(BaseConversion, RandomNegativesAreTwosComplement)
{
    std::mt19937_64 random(77);
    const int widths[] = {8, 16, 32, 64};
    for (int from = 2; from <= 16; ++from) {
        for (int to = 2; to <= 16; ++to) {
            for (int round = 0; round < 20; ++round) {
                const int width = widths[random() % 4];
                // Width 64 is handled apart because shifting a 64-bit value by 64 is undefined.
                // Width 8 gives 255.
                const std::uint64_t mask =
                    width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
                // The remainder is at most mask - 1, so the magnitude runs from 1 to mask. Zero
                // and mask + 1 are left out because the library refuses them with 1364.
                const std::uint64_t magnitude = 1 + randomValue(random) % mask;
                const std::string input = std::string(1, '-') + spell(magnitude, from);
                SCOPED_TRACE(input + " " + std::to_string(from) + "->" + std::to_string(to) + " w" +
                             std::to_string(width));
                Buffer buffer = markedBuffer();
                ASSERT_EQ(qvBaseNumConvers(input.c_str(), from, buffer.data(), to, width), 0);
                // Unsigned subtraction wraps, and the mask keeps the low bits: 128 at width 8
                // gives 128, "80" in base 16.
                expectWritten(buffer, spellTwoDigits((0 - magnitude) & mask, to));
            }
        }
    }
}

// Gray code decoded bit by bit from the most significant bit down.
std::uint32_t decodeGrayBitwise(std::uint32_t code)
{
    std::uint32_t value = 0;
    std::uint32_t previous = 0;
    // `previous` holds the value bit just found, and each code bit flips or keeps it. For code 100
    // the bits become 1, then 1 ^ 0 = 1, then 1 again, so 4 decodes to 7.
    for (int bit = 31; bit >= 0; --bit) {
        previous ^= (code >> bit) & 1u;
        value |= previous << bit;
    }
    return value;
}

TEST(GrayConversion, RandomCodesAndInversesInEveryBase)
{
    std::mt19937_64 random(4242);
    for (int base = 2; base <= 16; ++base) {
        for (int round = 0; round < 300; ++round) {
            // The cast keeps the low 32 bits, so draws from the top of the 64-bit range become the
            // three largest 32-bit values.
            const auto value = static_cast<std::uint32_t>(randomValue(random));
            const std::string input = disguise(spell(value, base), random);
            SCOPED_TRACE(input + " base " + std::to_string(base));
            const std::uint32_t code = value ^ (value >> 1);
            Buffer encoded = markedBuffer();
            ASSERT_EQ(qvGrayConversion(input.c_str(), encoded.data(), base, 0), 0);
            expectWritten(encoded, spellTwoDigits(code, base));
            Buffer decoded = markedBuffer();
            ASSERT_EQ(qvGrayConversion(encoded.data(), decoded.data(), base, -1), 0);
            expectWritten(decoded, spellTwoDigits(value, base));
            Buffer inverse = markedBuffer();
            // The same input is now read as a Gray code itself and compared with the bitwise
            // decoder. Mode -7 must act like the -1 used above.
            ASSERT_EQ(qvGrayConversion(input.c_str(), inverse.data(), base, -7), 0);
            expectWritten(inverse, spellTwoDigits(decodeGrayBitwise(value), base));
        }
    }
}

}  // namespace
