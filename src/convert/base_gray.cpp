// Integer numerals in bases 2 to 16: validation, reading, writing, base conversion and Gray code.
#include "convert/base_gray.h"

#include <algorithm>
#include <limits>

namespace zuzizi {
namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEF";
constexpr std::size_t kBaseCount = kLargestBase - kSmallestBase + 1;

// A value spelled in a base without leading zeros, built at compile time for the descriptors.
struct Spelling {
    std::array<char, kNumeralTextSize> digits{};
    std::size_t length = 0;
};

constexpr Spelling spell(std::uint64_t value, std::int32_t base)
{
    const auto divisor = static_cast<std::uint64_t>(base);
    std::array<char, kNumeralTextSize> reversed{};
    std::size_t count = 0;
    do {
        reversed[count++] = kAlphabet[value % divisor];
        value /= divisor;
    } while (value != 0);
    Spelling spelling;
    for (std::size_t i = 0; i < count; ++i) spelling.digits[i] = reversed[count - 1 - i];
    spelling.length = count;
    return spelling;
}

template <std::uint64_t kValue>
constexpr std::array<Spelling, kBaseCount> spellInEveryBase()
{
    std::array<Spelling, kBaseCount> table{};
    for (std::size_t i = 0; i < kBaseCount; ++i) {
        table[i] = spell(kValue, kSmallestBase + static_cast<std::int32_t>(i));
    }
    return table;
}

constexpr auto kLargest32 = spellInEveryBase<std::numeric_limits<std::uint32_t>::max()>();
constexpr auto kLargest64 = spellInEveryBase<std::numeric_limits<std::uint64_t>::max()>();

// ORDER: one descriptor per base, from 2 to 16.
constexpr std::array<BaseDescriptor, kBaseCount> kBases = [] {
    std::array<BaseDescriptor, kBaseCount> bases{};
    for (std::size_t i = 0; i < kBaseCount; ++i) {
        const std::int32_t base = kSmallestBase + static_cast<std::int32_t>(i);
        bases[i] = BaseDescriptor{base,
                                  kAlphabet.substr(0, static_cast<std::size_t>(base)),
                                  {kLargest32[i].digits.data(), kLargest32[i].length},
                                  {kLargest64[i].digits.data(), kLargest64[i].length}};
    }
    return bases;
}();

bool fail(ErrorCode code, ErrorCode& status) noexcept
{
    status = code;
    return false;
}

bool isBlank(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n';
}

char upperCase(char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// The value of an upper-case digit of the full alphabet, or -1 for any other character.
int digitValue(char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isDigitOf(char c, std::int32_t base) noexcept
{
    const int value = digitValue(c);
    return value >= 0 && value < base;
}

// True when the digits stand for a value above `largest`, both numerals of the same base:
// more digits (leading zeros counted), or as many and greater at the first digit that differs.
bool exceeds(std::string_view digits, std::string_view largest) noexcept
{
    if (digits.size() != largest.size()) return digits.size() > largest.size();
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int given = digitValue(digits[i]);
        const int limit = digitValue(largest[i]);
        if (given != limit) return given > limit;
    }
    return false;
}

// Copies `input` into the working copy without its blanks and with a-z upper-cased; the caller has
// made sure it fits.
void copyNormalised(std::string_view input, Numeral& numeral) noexcept
{
    std::size_t length = 0;
    for (const char c : input) {
        if (!isBlank(c)) numeral.text[length++] = upperCase(c);
    }
    numeral.text[length] = '\0';
    numeral.end = length;
}

}  // namespace

const BaseDescriptor* findBase(std::int32_t base) noexcept
{
    if (base < kSmallestBase || base > kLargestBase) return nullptr;
    return &kBases[static_cast<std::size_t>(base - kSmallestBase)];
}

bool validateNumeral(std::string_view input, std::int32_t base, SignRule sign, NumeralRange range,
                     Numeral& numeral, ErrorCode& status) noexcept
{
    const BaseDescriptor* descriptor = findBase(base);
    if (descriptor == nullptr) return fail(ErrorCode::kBaseOutOfRange, status);
    // Longer text does not fit the working copy and is refused before any of it is copied.
    if (input.size() > kLongestInput) return fail(ErrorCode::kNumeralTooLarge, status);

    Numeral work;
    copyNormalised(input, work);
    if (work.end > 0 && work.text[0] == '-') {
        if (sign == SignRule::kRefused) return fail(ErrorCode::kGrayNegative, status);
        work.negative = true;
        work.begin = 1;
    }
    const std::string_view digits = work.digits();
    if (digits.empty()) return fail(ErrorCode::kNoDigits, status);
    const bool foreign =
        std::any_of(digits.begin(), digits.end(), [base](char c) { return !isDigitOf(c, base); });
    if (foreign) return fail(ErrorCode::kDigitNotInBase, status);
    const std::string_view largest =
        range == NumeralRange::k32Bit ? descriptor->largest32 : descriptor->largest64;
    if (exceeds(digits, largest)) return fail(ErrorCode::kNumeralTooLarge, status);

    numeral = work;
    return true;
}

bool widthMask(std::int32_t width, std::uint64_t& mask, ErrorCode& status) noexcept
{
    switch (width) {
        case 8:
            mask = 0xFFu;
            return true;
        case 16:
            mask = 0xFFFFu;
            return true;
        case 32:
            mask = 0xFFFFFFFFu;
            return true;
        case 64:
            mask = std::numeric_limits<std::uint64_t>::max();
            return true;
        default:
            return fail(ErrorCode::kWidthInvalid, status);
    }
}

bool readNumeral(const Numeral& numeral, std::int32_t base, std::uint64_t mask,
                 std::uint64_t& value, ErrorCode& status) noexcept
{
    if (findBase(base) == nullptr) return fail(ErrorCode::kBaseOutOfRange, status);
    // Validation bounds the magnitude by 2^64 - 1, so neither the sum nor any power a digit is
    // multiplied by wraps; only the power formed after the most significant digit may.
    const std::string_view digits = numeral.digits();
    const auto radix = static_cast<std::uint64_t>(base);
    std::uint64_t magnitude = 0;
    std::uint64_t power = 1;
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        magnitude += static_cast<std::uint64_t>(digitValue(*digit)) * power;
        power *= radix;
    }
    if (!numeral.negative) {
        value = magnitude;
        return true;
    }
    if (magnitude == 0 || magnitude > mask) return fail(ErrorCode::kNegativeOutOfRange, status);
    value = mask - magnitude + 1;
    return true;
}

bool writeNumeral(std::uint64_t value, std::int32_t base, NumeralText& text,
                  ErrorCode& status) noexcept
{
    if (findBase(base) == nullptr) return fail(ErrorCode::kBaseOutOfRange, status);
    const auto radix = static_cast<std::uint64_t>(base);
    NumeralText work{};
    std::size_t length = 0;
    // The remainder step runs at least once and the last quotient is always written, so a value
    // below the base keeps a leading "0".
    do {
        work[length++] = kAlphabet[value % radix];
        value /= radix;
    } while (value >= radix);
    work[length++] = kAlphabet[value];
    work[length] = '\0';
    std::reverse(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(length));
    text = work;
    return true;
}

bool convertBase(std::string_view input, std::int32_t inputBase, std::int32_t outputBase,
                 std::int32_t width, NumeralText& text, ErrorCode& status) noexcept
{
    if (findBase(inputBase) == nullptr || findBase(outputBase) == nullptr) {
        return fail(ErrorCode::kBaseOutOfRange, status);
    }
    Numeral numeral;
    if (!validateNumeral(input, inputBase, SignRule::kAllowed, NumeralRange::k64Bit, numeral,
                         status)) {
        return false;
    }
    // The width is looked at only once the input is known to be a numeral.
    std::uint64_t mask = 0;
    if (!widthMask(width, mask, status)) return false;
    std::uint64_t value = 0;
    if (!readNumeral(numeral, inputBase, mask, value, status)) return false;
    return writeNumeral(value, outputBase, text, status);
}

bool convertGray(std::string_view input, std::int32_t base, std::int32_t mode, NumeralText& text,
                 ErrorCode& status) noexcept
{
    Numeral numeral;
    if (!validateNumeral(input, base, SignRule::kRefused, NumeralRange::k32Bit, numeral, status)) {
        return false;
    }
    std::uint64_t value = 0;
    if (!readNumeral(numeral, base, std::numeric_limits<std::uint32_t>::max(), value, status)) {
        return false;
    }
    // Validation against the 32-bit range makes the narrowing exact.
    const auto code = static_cast<std::uint32_t>(value);
    const std::uint32_t result = mode >= 0 ? grayEncode(code) : grayDecode(code);
    return writeNumeral(result, base, text, status);
}

}  // namespace zuzizi
