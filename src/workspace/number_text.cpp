// Numbers as statement text: "%.15G" rebuilt from std::to_chars, so no locale can change it.
#include "workspace/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace zuzizi {
namespace {

constexpr int kSignificantDigits = 15;

// Appends characters to the caller's buffer; formatNumber never needs more than 24 of its 32.
class TextWriter {
public:
    explicit TextWriter(NumberBuffer& buffer) noexcept : buffer_(buffer) {}
    void put(char c) noexcept
    {
        if (length_ < buffer_.size()) buffer_[length_++] = c;
    }
    void put(std::string_view text) noexcept
    {
        for (char c : text) put(c);
    }
    void putZeros(int count) noexcept
    {
        for (int i = 0; i < count; ++i) put('0');
    }
    [[nodiscard]] std::string_view text() const noexcept { return {buffer_.data(), length_}; }

private:
    NumberBuffer& buffer_;
    std::size_t length_ = 0;
};

// "%G" spells the special values in capitals.
std::string_view writeSpecial(double value, TextWriter& out) noexcept
{
    if (std::signbit(value)) out.put('-');
    out.put(std::isnan(value) ? "NAN" : "INF");
    return out.text();
}

void writeExponent(int exponent, TextWriter& out) noexcept
{
    out.put('E');
    if (exponent < 0) out.put('-');
    int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out.put('0');  // at least two exponent digits, as "%E" writes them
    char digits[8];
    auto written = std::to_chars(digits, digits + sizeof digits, magnitude);
    out.put(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
}

// --- Decimal digits without text --------------------------------------------------------------

constexpr std::uint64_t kPowersOfTen[] = {1ULL,
                                          10ULL,
                                          100ULL,
                                          1000ULL,
                                          10000ULL,
                                          100000ULL,
                                          1000000ULL,
                                          10000000ULL,
                                          100000000ULL,
                                          1000000000ULL,
                                          10000000000ULL,
                                          100000000000ULL,
                                          1000000000000ULL,
                                          10000000000000ULL,
                                          100000000000000ULL,
                                          1000000000000000ULL,
                                          10000000000000000ULL,
                                          100000000000000000ULL,
                                          1000000000000000000ULL,
                                          10000000000000000000ULL};
// The powers of ten that doubles hold exactly, up to those the read-back divides by.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                        1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
constexpr std::uint64_t kLowestDigits = kPowersOfTen[kSignificantDigits - 1];
constexpr std::uint64_t kDigitsLimit = kPowersOfTen[kSignificantDigits];

// An unsigned integer of up to kLimbs 32-bit limbs, least significant first: room for m x 10^338
// (m < 2^53, about 2^1176), the largest numerator a double's decimal scaling needs, shifted by
// the quotient's 57 bits.
class BigInteger {
public:
    static constexpr int kLimbs = 42;

    explicit BigInteger(std::uint64_t value) noexcept
    {
        limbs_[0] = static_cast<std::uint32_t>(value);
        limbs_[1] = static_cast<std::uint32_t>(value >> 32);
        size_ = 2;
        trim();
    }
    void multiply(std::uint32_t factor) noexcept
    {
        std::uint64_t carry = 0;
        for (int i = 0; i < size_; ++i) {
            std::uint64_t product = std::uint64_t{limbs_[i]} * factor + carry;
            limbs_[i] = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs_[size_++] = static_cast<std::uint32_t>(carry);
    }
    void multiplyByPowerOfTen(int exponent) noexcept
    {
        for (; exponent >= 9; exponent -= 9) multiply(1000000000U);
        if (exponent > 0) multiply(static_cast<std::uint32_t>(kPowersOfTen[exponent]));
    }
    void shiftLeft(int bits) noexcept
    {
        int words = bits / 32;
        int rest = bits % 32;
        if (words > 0) {
            for (int i = size_ - 1; i >= 0; --i) limbs_[i + words] = limbs_[i];
            for (int i = 0; i < words; ++i) limbs_[i] = 0;
            size_ += words;
        }
        if (rest > 0) {
            std::uint32_t carry = 0;
            for (int i = words; i < size_; ++i) {
                std::uint32_t limb = limbs_[i];
                limbs_[i] = (limb << rest) | carry;
                carry = limb >> (32 - rest);
            }
            if (carry != 0) limbs_[size_++] = carry;
        }
    }
    void shiftRightOne() noexcept
    {
        for (int i = 0; i < size_; ++i) {
            std::uint32_t high = i + 1 < size_ ? limbs_[i + 1] << 31 : 0;
            limbs_[i] = (limbs_[i] >> 1) | high;
        }
        trim();
    }
    // -1, 0 or 1 as *this is below, equal to or above `other`.
    [[nodiscard]] int compare(const BigInteger& other) const noexcept
    {
        if (size_ != other.size_) return size_ < other.size_ ? -1 : 1;
        for (int i = size_ - 1; i >= 0; --i) {
            if (limbs_[i] != other.limbs_[i]) return limbs_[i] < other.limbs_[i] ? -1 : 1;
        }
        return 0;
    }
    // *this -= other, for other <= *this.
    void subtract(const BigInteger& other) noexcept
    {
        std::int64_t borrow = 0;
        for (int i = 0; i < size_; ++i) {
            std::int64_t difference = std::int64_t{limbs_[i]} - borrow -
                                      (i < other.size_ ? std::int64_t{other.limbs_[i]} : 0);
            borrow = difference < 0 ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
        }
        trim();
    }

private:
    void trim() noexcept
    {
        while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
    }
    std::uint32_t limbs_[kLimbs] = {};
    int size_ = 0;
};

// The quotient of numerator / denominator, for a quotient below 2^57, and how the remainder
// compares with half the denominator: 0 nothing, 1 below, 2 at, 3 above.
std::uint64_t divide(BigInteger numerator, BigInteger denominator, int& rest) noexcept
{
    constexpr int kQuotientBits = 57;
    denominator.shiftLeft(kQuotientBits - 1);
    std::uint64_t quotient = 0;
    for (int bit = kQuotientBits - 1; bit >= 0; --bit) {
        quotient <<= 1;
        if (numerator.compare(denominator) >= 0) {
            numerator.subtract(denominator);
            quotient |= 1;
        }
        // Only zero bits leave: the shifts undo the one above exactly.
        if (bit > 0) denominator.shiftRightOne();
    }
    if (numerator.compare(BigInteger(0)) == 0) {
        rest = 0;
        return quotient;
    }
    numerator.shiftLeft(1);
    rest = 2 + numerator.compare(denominator);
    return quotient;
}

// floor(m x 2^binary x 10^scale) and how the rest compares with one half (as divide() tells it),
// exactly: with 128-bit integers where they hold the product (m x 10^19 < 2^117), else with
// BigInteger.
std::uint64_t scaledQuotient(std::uint64_t m, int binary, int scale, int& rest) noexcept
{
    if (binary < 0 && binary >= -116 && scale >= 0 && scale <= 19) {
        unsigned __int128 product = static_cast<unsigned __int128>(m) * kPowersOfTen[scale];
        int shift = -binary;
        auto quotient = static_cast<std::uint64_t>(product >> shift);
        unsigned __int128 remainder = product - (static_cast<unsigned __int128>(quotient) << shift);
        unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        rest = remainder == 0 ? 0 : remainder < half ? 1 : remainder == half ? 2 : 3;
        return quotient;
    }
    BigInteger numerator(m);
    BigInteger denominator(1);
    if (binary >= 0) {
        numerator.shiftLeft(binary);
    } else {
        denominator.shiftLeft(-binary);
    }
    if (scale >= 0) {
        numerator.multiplyByPowerOfTen(scale);
    } else {
        denominator.multiplyByPowerOfTen(-scale);
    }
    return divide(numerator, denominator, rest);
}

// The 15 significant digits D (10^14 <= D < 10^15) and the decimal exponent X of a finite
// magnitude above 0, as "%.14e" rounds it: half to even on the exact binary value.
void decimalDigits(double magnitude, std::uint64_t& digits, int& exponent) noexcept
{
    int binary = 0;
    double fraction = std::frexp(magnitude, &binary);  // magnitude = fraction x 2^binary
    auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    binary -= 53;
    // floor(log10 |value|), or one off near a power of ten: the quotient's size settles it.
    exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    int rest = 0;
    for (;;) {
        digits = scaledQuotient(m, binary, kSignificantDigits - 1 - exponent, rest);
        if (digits >= kDigitsLimit) {
            ++exponent;
        } else if (digits < kLowestDigits) {
            --exponent;
        } else {
            break;
        }
    }
    if (rest == 3 || (rest == 2 && (digits & 1) != 0)) ++digits;
    if (digits == kDigitsLimit) {
        digits = kLowestDigits;
        ++exponent;
    }
}

}  // namespace

// The value is first rounded once to 15 significant digits in scientific form; "%G" then picks
// the fixed form when the rounded exponent X satisfies -4 <= X < 15 and the exponent form
// otherwise, and drops trailing zeros and a bare decimal point. Placing the point into the same
// digit string reproduces both forms without a second rounding.
std::string_view formatNumber(double value, NumberBuffer& buffer) noexcept
{
    TextWriter out(buffer);
    if (!std::isfinite(value)) return writeSpecial(value, out);

    char scientific[40];
    auto written = std::to_chars(scientific, scientific + sizeof scientific, value,
                                 std::chars_format::scientific, kSignificantDigits - 1);
    std::string_view text(scientific, static_cast<std::size_t>(written.ptr - scientific));

    bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    std::size_t exponentMark = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + exponentMark + 1 + (text[exponentMark + 1] == '+'),
                    text.data() + text.size(), exponent);

    // The significant digits without the point, trailing zeros dropped (at least one digit kept).
    char digits[kSignificantDigits];
    int count = 0;
    for (char c : text.substr(0, exponentMark)) {
        if (c != '.') digits[count++] = c;
    }
    while (count > 1 && digits[count - 1] == '0') --count;
    std::string_view significant(digits, static_cast<std::size_t>(count));

    if (negative) out.put('-');
    if (exponent < -4 || exponent >= kSignificantDigits) {
        out.put(significant[0]);
        if (count > 1) {
            out.put('.');
            out.put(significant.substr(1));
        }
        writeExponent(exponent, out);
    } else if (exponent < 0) {
        out.put("0.");
        out.putZeros(-exponent - 1);
        out.put(significant);
    } else {
        std::size_t integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (significant.size() <= integerDigits) {
            out.put(significant);
            out.putZeros(static_cast<int>(integerDigits - significant.size()));
        } else {
            out.put(significant.substr(0, integerDigits));
            out.put('.');
            out.put(significant.substr(integerDigits));
        }
    }
    return out.text();
}

// The parse reads the fixed form's digits as one literal D x 10^(X-14), and the exponent form as
// the literal D x 10^-14 scaled by pow(10, X); the text's trailing zeros change neither quotient,
// and each division by an exact power of ten is the one correctly rounded step the parse takes.
bool readBackNumber(double value, double& result, ErrorCode& status) noexcept
{
    if (!std::isfinite(value)) return false;
    status = ErrorCode::kOk;
    if (value == 0.0) {
        result = value;  // "0" or "-0", the negation of a zero literal
        return true;
    }
    std::uint64_t digits = 0;
    int exponent = 0;
    decimalDigits(std::fabs(value), digits, exponent);
    bool negative = std::signbit(value);
    if (exponent >= -4 && exponent < kSignificantDigits) {
        double read =
            static_cast<double>(digits) / kExactPowersOfTen[kSignificantDigits - 1 - exponent];
        result = negative ? -read : read;
        return true;
    }
    double mantissa = static_cast<double>(digits) / kExactPowersOfTen[kSignificantDigits - 1];
    if (negative) mantissa = -mantissa;
    double scale = std::pow(10.0, static_cast<double>(exponent));
    result = mantissa * scale;
    if (std::isinf(result)) {
        status = result < 0 ? ErrorCode::kMinusInfinity : ErrorCode::kPlusInfinity;
    }
    return true;
}

}  // namespace zuzizi
