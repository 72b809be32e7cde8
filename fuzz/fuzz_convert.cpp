// Fuzzes the numeral conversions against an independent model of them, with round trips.
//
// Input: two bytes choosing the input base and the output base (each taken modulo 18, so 0, 1 and
// 17 stand for bases out of range), one byte choosing the width (low three bits) and the Gray
// direction (bit 3), then the numeral up to the first NUL, at most 80 characters. The numeral and
// every output live in heap buffers of exactly their size (65 bytes for a base conversion, 33 for a
// Gray code), so a read or write past them shows.
//
// Oracle: the model below gives the status and the text of every call; a successful conversion
// A to B converted back B to A gives the normalised original, and a Gray code converted back gives
// the number it came from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.h"

namespace zuzizi::fuzz {
namespace {

constexpr std::int32_t kWidths[] = {8, 16, 32, 64, 0, 7, -8, 128};
constexpr std::size_t kNumeralSize = 65;
constexpr std::size_t kGraySize = 33;
constexpr std::size_t kMaxInput = 79;
constexpr std::string_view kDigits = "0123456789ABCDEF";

// What a conversion must give: its status and, on success, its text.
struct Outcome {
    std::int32_t status = 0;
    std::string text;
};

bool baseInRange(std::int32_t base) { return base >= 2 && base <= 16; }

// `value` in `base`, most significant digit first; a value below the base keeps two digits.
std::string writeNumeral(std::uint64_t value, std::uint64_t base)
{
    std::string reversed;
    do {
        reversed.push_back(kDigits[value % base]);
        value /= base;
    } while (value >= base);
    reversed.push_back(kDigits[value]);
    return std::string(reversed.rbegin(), reversed.rend());
}

// Validates and reads `text` in `base` against the largest value `largest`, as both conversions do:
// blanks out, upper case, the sign, no digits (1362), a foreign digit (1361), more digits than
// `largest` has or a larger value (1365). A sign where none is allowed gives 1366.
std::int32_t readNumeral(std::string_view text, std::int32_t base, std::uint64_t largest,
                         bool signAllowed, bool& negative, std::uint64_t& value)
{
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n') continue;
        digits.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    negative = !digits.empty() && digits.front() == '-';
    if (negative) {
        if (!signAllowed) return 1366;
        digits.erase(0, 1);
    }
    if (digits.empty()) return 1362;
    unsigned __int128 total = 0;
    for (char c : digits) {
        std::size_t digit = kDigits.find(c);
        if (digit == std::string_view::npos || digit >= static_cast<std::size_t>(base)) {
            return 1361;
        }
    }
    if (digits.size() > writeNumeral(largest, static_cast<std::uint64_t>(base)).size()) return 1365;
    for (char c : digits) total = total * static_cast<unsigned>(base) + kDigits.find(c);
    if (total > largest) return 1365;
    value = static_cast<std::uint64_t>(total);
    return 0;
}

Outcome expectedConversion(std::string_view input, std::int32_t inputBase,
                           std::int32_t outputBase, std::int32_t width)
{
    if (!baseInRange(inputBase) || !baseInRange(outputBase)) return {1360, ""};
    if (input.size() > kMaxInput) return {1365, ""};
    bool negative = false;
    std::uint64_t value = 0;
    std::int32_t status = readNumeral(input, inputBase, std::numeric_limits<std::uint64_t>::max(),
                                      true, negative, value);
    if (status != 0) return {status, ""};
    if (width != 8 && width != 16 && width != 32 && width != 64) return {1363, ""};
    if (negative) {
        std::uint64_t mask = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
        if (value == 0 || value > mask) return {1364, ""};
        value = mask - value + 1;
    }
    return {0, writeNumeral(value, static_cast<std::uint64_t>(outputBase))};
}

std::uint32_t grayCode(std::uint32_t g, bool inverse)
{
    if (!inverse) return g ^ (g >> 1);
    std::uint32_t r = g;
    for (int shift = 1; shift <= 16; shift *= 2) r ^= r >> shift;
    return r;
}

Outcome expectedGray(std::string_view input, std::int32_t base, bool inverse)
{
    if (!baseInRange(base)) return {1360, ""};
    if (input.size() > kMaxInput) return {1365, ""};
    bool negative = false;
    std::uint64_t value = 0;
    std::int32_t status = readNumeral(input, base, std::numeric_limits<std::uint32_t>::max(), false,
                                      negative, value);
    if (status != 0) return {status, ""};
    std::uint32_t code = grayCode(static_cast<std::uint32_t>(value), inverse);
    return {0, writeNumeral(code, static_cast<std::uint64_t>(base))};
}

// A NUL-terminated copy of `text` in a heap buffer of exactly its size.
std::unique_ptr<char[]> exactCopy(std::string_view text)
{
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// Checks one call's status and output against the model: on failure the output keeps its filling,
// on success it holds exactly the expected text.
void checkOutcome(std::int32_t status, const char* output, std::size_t size,
                  const Outcome& expected)
{
    if (status != expected.status) std::abort();
    if (status != 0) {
        for (std::size_t i = 0; i < size; ++i) {
            if (output[i] != 'q') std::abort();
        }
        return;
    }
    if (expected.text.size() >= size) std::abort();
    if (std::memcmp(output, expected.text.c_str(), expected.text.size() + 1) != 0) std::abort();
}

// Converts `input` from `from` to `to` into an exact 65-byte buffer and checks the result.
std::string convert(std::string_view input, std::int32_t from, std::int32_t to, std::int32_t width)
{
    Outcome expected = expectedConversion(input, from, to, width);
    auto numeral = exactCopy(input);
    auto output = std::make_unique<char[]>(kNumeralSize);
    std::memset(output.get(), 'q', kNumeralSize);
    checkOutcome(qvBaseNumConvers(numeral.get(), from, output.get(), to, width), output.get(),
                 kNumeralSize, expected);
    if (qvBaseNumConvers(numeral.get(), from, nullptr, to, width) != expected.status) std::abort();
    return expected.status == 0 ? expected.text : std::string();
}

// Gray-converts `input` into an exact 33-byte buffer and checks the result.
std::string gray(std::string_view input, std::int32_t base, std::int32_t mode)
{
    Outcome expected = expectedGray(input, base, mode < 0);
    auto numeral = exactCopy(input);
    auto output = std::make_unique<char[]>(kGraySize);
    std::memset(output.get(), 'q', kGraySize);
    checkOutcome(qvGrayConversion(numeral.get(), output.get(), base, mode), output.get(), kGraySize,
                 expected);
    if (qvGrayConversion(numeral.get(), nullptr, base, mode) != expected.status) std::abort();
    return expected.status == 0 ? expected.text : std::string();
}

void run(const std::uint8_t* data, std::size_t size)
{
    startLibrary();
    if (size < 3) return;
    const std::int32_t inputBase = data[0] % 18;
    const std::int32_t outputBase = data[1] % 18;
    const std::int32_t width = kWidths[data[2] % 8];
    const std::int32_t mode = (data[2] & 8) != 0 ? -1 - (data[2] >> 4) : data[2] >> 4;
    std::string_view input(reinterpret_cast<const char*>(data + 3), size - 3);
    input = input.substr(0, input.find('\0')).substr(0, kMaxInput + 1);

    std::string there = convert(input, inputBase, outputBase, width);
    if (!there.empty()) {
        // The way back reads a non-negative numeral, so it gives the value the first call wrote.
        bool negative = false;
        std::uint64_t value = 0;
        if (readNumeral(there, outputBase, std::numeric_limits<std::uint64_t>::max(), true,
                        negative, value) != 0) {
            std::abort();
        }
        std::string back = convert(there, outputBase, inputBase, width);
        if (back != writeNumeral(value, static_cast<std::uint64_t>(inputBase))) std::abort();
    }

    std::string code = gray(input, inputBase, mode);
    if (!code.empty()) {
        bool negative = false;
        std::uint64_t value = 0;
        if (readNumeral(input, inputBase, std::numeric_limits<std::uint32_t>::max(), false,
                        negative, value) != 0) {
            std::abort();
        }
        std::string back = gray(code, inputBase, mode < 0 ? 0 : -1);
        if (back != writeNumeral(value, static_cast<std::uint64_t>(inputBase))) std::abort();
    }
}

}  // namespace
}  // namespace zuzizi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zuzizi::fuzz::run(data, size);
    return 0;
}
