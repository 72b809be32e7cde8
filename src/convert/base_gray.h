// Integer numerals in bases 2 to 16: validation, reading, writing, base conversion and Gray code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error_code.h"

namespace zuzizi {

inline constexpr std::int32_t kSmallestBase = 2;
inline constexpr std::int32_t kLargestBase = 16;

// The working copy of an input holds this many characters, blanks included, and its NUL.
inline constexpr std::size_t kLongestInput = 79;
inline constexpr std::size_t kWorkingCopySize = kLongestInput + 1;

// A written numeral has at most 64 digits (2^64 - 1 in base 2) and its NUL.
inline constexpr std::size_t kNumeralTextSize = 65;
using NumeralText = std::array<char, kNumeralTextSize>;

// One base: its alphabet (the first `base` characters of "0123456789ABCDEF") and the largest
// 32-bit and 64-bit values written in it without leading zeros.
struct BaseDescriptor {
    std::int32_t base;
    std::string_view digits;
    std::string_view largest32;
    std::string_view largest64;
};

// The read-only descriptor of `base`, or nullptr when the base is outside 2..16.
[[nodiscard]] const BaseDescriptor* findBase(std::int32_t base) noexcept;

// The range whose largest value an accepted magnitude may not exceed.
enum class NumeralRange { k32Bit, k64Bit };

// Whether one leading minus sign may stand before the digits.
enum class SignRule { kRefused, kAllowed };

// A validated numeral: upper-case digits of its base with blanks and sign removed, held in the
// working copy of the call.
struct Numeral {
    std::array<char, kWorkingCopySize> text{};
    std::size_t begin = 0;  // first digit; 1 when a minus sign stood before it
    std::size_t end = 0;
    bool negative = false;

    [[nodiscard]] std::string_view digits() const noexcept
    {
        return {text.data() + begin, end - begin};
    }
};

// Normalises and validates `input` as a numeral of `base`. Spaces, tabs and line feeds are removed
// wherever they stand and a-z are upper-cased. Fails, in this order, with kBaseOutOfRange (base
// outside 2..16), kNumeralTooLarge (input longer than kLongestInput characters, refused before it
// is copied), kGrayNegative (a leading "-" under SignRule::kRefused), kNoDigits, kDigitNotInBase (a
// character outside the base's alphabet, a second "-" included) and kNumeralTooLarge (more digits
// than the range's largest numeral, leading zeros counted, or the same count and a greater value).
// `numeral` is written on success only.
[[nodiscard]] bool validateNumeral(std::string_view input, std::int32_t base, SignRule sign,
                                   NumeralRange range, Numeral& numeral,
                                   ErrorCode& status) noexcept;

// The mask 2^width - 1 of a two's-complement width of 8, 16, 32 or 64 bits; any other width fails
// with kWidthInvalid and leaves `mask` alone.
[[nodiscard]] bool widthMask(std::int32_t width, std::uint64_t& mask, ErrorCode& status) noexcept;

// Reads a numeral that validateNumeral accepted for `base`. A non-negative numeral yields its
// magnitude, whatever the mask. A negative one yields mask - v + 1, the two's complement of its
// magnitude v in the mask's width; a magnitude of 0 or above the mask fails with
// kNegativeOutOfRange. `value` is written on success only.
[[nodiscard]] bool readNumeral(const Numeral& numeral, std::int32_t base, std::uint64_t mask,
                               std::uint64_t& value, ErrorCode& status) noexcept;

// Writes `value` in `base`, most significant digit first, NUL-terminated. A value below the base
// is written with two digits, "0" and its digit ("05", "00"); larger values have no leading zero.
// Fails with kBaseOutOfRange, leaving `text` alone.
[[nodiscard]] bool writeNumeral(std::uint64_t value, std::int32_t base, NumeralText& text,
                                ErrorCode& status) noexcept;

// Reflected binary Gray code of `value`, and its inverse (the XOR of a code with all its right
// shifts).
[[nodiscard]] constexpr std::uint32_t grayEncode(std::uint32_t value) noexcept
{
    return value ^ (value >> 1);
}

[[nodiscard]] constexpr std::uint32_t grayDecode(std::uint32_t code) noexcept
{
    std::uint32_t value = code ^ (code >> 1);
    value ^= value >> 2;
    value ^= value >> 4;
    value ^= value >> 8;
    value ^= value >> 16;
    return value;
}

// Rewrites `input` from `inputBase` in `outputBase`; a leading "-" gives the two's complement in
// `width` bits. Fails, in this order, with kBaseOutOfRange (either base), the codes of
// validateNumeral against the 64-bit range, kWidthInvalid and kNegativeOutOfRange. `text` is
// written on success only.
[[nodiscard]] bool convertBase(std::string_view input, std::int32_t inputBase,
                               std::int32_t outputBase, std::int32_t width, NumeralText& text,
                               ErrorCode& status) noexcept;

// Writes, in `base`, the Gray code of the unsigned 32-bit numeral `input` when `mode` is 0 or
// positive, and the number whose Gray code it is when `mode` is negative. Fails with the codes of
// validateNumeral against the 32-bit range, with no sign allowed. `text` is written on success
// only.
[[nodiscard]] bool convertGray(std::string_view input, std::int32_t base, std::int32_t mode,
                               NumeralText& text, ErrorCode& status) noexcept;

}  // namespace zuzizi
