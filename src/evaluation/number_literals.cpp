// Number texts read and written without the grammar: the arguments written into the parameter
// statements of a user function, and statement texts that are plain numbers.
#include "evaluation/number_literals.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "language/lexer.h"
#include "language/rule_values.h"

namespace zuzizi {
namespace {

constexpr bool isLiteralCharacter(char c) noexcept
{
    return (c >= '0' && c <= '9') || c == '.';
}

// Powers of ten that doubles hold exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;

// A run of digits and points at `index` that the lexer reads as one number without error. When
// its digits form an integer D below 2^53 with k at most 22 digits after the point, D and 10^k are
// exact doubles, so the one correctly rounded division D / 10^k is the nearest double to the
// literal, which is what from_chars gives too; other literals go through from_chars.
bool readLiteral(std::string_view text, std::size_t& index, double& literal) noexcept
{
    std::size_t start = index;
    std::size_t points = 0;
    std::size_t decimals = 0;
    std::uint64_t mantissa = 0;
    bool exact = true;
    bool digits = false;
    for (; index < text.size() && isLiteralCharacter(text[index]); ++index) {
        char c = text[index];
        if (c == '.') {
            ++points;
            continue;
        }
        digits = true;
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        exact = exact && mantissa < kExactIntegers;
        decimals += points;
    }
    std::size_t length = index - start;
    if (length == 0 || length > kMaxLiteralLength || points > 1) return false;
    if (digits && exact && decimals < std::size(kExactPowersOfTen)) {
        literal = static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
        return true;
    }
    const char* last = text.data() + index;
    auto [stop, error] = std::from_chars(text.data() + start, last, literal);
    return error == std::errc() && stop == last;
}

// The last texts formatArgument wrote on this thread and the values they read back as.
struct RememberedText {
    NumberBuffer text{};
    std::size_t length = 0;
    double value = 0.0;
};
constexpr std::size_t kRememberedTexts = 4;
thread_local RememberedText rememberedTexts[kRememberedTexts];
thread_local std::size_t nextRemembered = 0;

bool recallText(std::string_view text, double& value) noexcept
{
    for (const RememberedText& remembered : rememberedTexts) {
        if (remembered.length != 0 && remembered.length == text.size() &&
            std::string_view(remembered.text.data(), remembered.length) == text) {
            value = remembered.value;
            return true;
        }
    }
    return false;
}

void rememberText(std::string_view text, double value) noexcept
{
    RememberedText& slot = rememberedTexts[nextRemembered];
    nextRemembered = (nextRemembered + 1) % kRememberedTexts;
    std::copy(text.begin(), text.end(), slot.text.begin());
    slot.length = text.size();
    slot.value = value;
}

constexpr std::uint64_t kPowersOfTen[] = {1,
                                          10,
                                          100,
                                          1000,
                                          10000,
                                          100000,
                                          1000000,
                                          10000000,
                                          100000000,
                                          1000000000,
                                          10000000000,
                                          100000000000,
                                          1000000000000,
                                          10000000000000,
                                          100000000000000,
                                          1000000000000000,
                                          10000000000000000,
                                          100000000000000000,
                                          1000000000000000000};
constexpr int kDigits = 15;

// round(m × 10^k / 2^shift), half to even: the exact decimal scaling of m × 2^-shift.
std::uint64_t scaledDigits(std::uint64_t m, int k, int shift) noexcept
{
    unsigned __int128 product = static_cast<unsigned __int128>(m) * kPowersOfTen[k];
    auto digits = static_cast<std::uint64_t>(product >> shift);
    unsigned __int128 rest = product - (static_cast<unsigned __int128>(digits) << shift);
    unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
    return digits;
}

// The 15 significant digits D and decimal exponent X of |value| as "%.14e" rounds it, for
// 2^-14 <= |value| < 2^50; false when X falls outside -4..14.
bool fixedDigits(double magnitude, std::uint64_t& digits, int& exponent) noexcept
{
    int binary = 0;
    double fraction = std::frexp(magnitude, &binary);  // magnitude = fraction × 2^binary
    auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    int shift = 53 - binary;
    // floor(log10(2^(binary-1))) (1233 / 4096 is just above log10 2): the decimal exponent or one
    // below it; the digit count settles which.
    exponent = ((binary - 1) * 1233) >> 12;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int k = kDigits - 1 - exponent;
        if (exponent < -4 || exponent >= kDigits || k < 0 || k > 18) return false;
        digits = scaledDigits(m, k, shift);
        if (digits >= kPowersOfTen[kDigits]) {
            ++exponent;
        } else if (digits < kPowersOfTen[kDigits - 1]) {
            --exponent;
        } else {
            return true;
        }
    }
    return false;
}

// The fixed form of "%G": digits without trailing zeros, the point placed by the exponent.
std::string_view writeFixed(bool negative, std::uint64_t digits, int exponent,
                            NumberBuffer& buffer) noexcept
{
    char significant[kDigits];
    for (int i = kDigits - 1; i >= 0; --i) {
        significant[i] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    int count = kDigits;
    while (count > 1 && significant[count - 1] == '0') --count;
    std::size_t length = 0;
    auto put = [&](char c) { buffer[length++] = c; };
    if (negative) put('-');
    if (exponent < 0) {
        put('0');
        put('.');
        for (int i = 0; i < -exponent - 1; ++i) put('0');
        for (int i = 0; i < count; ++i) put(significant[i]);
    } else {
        for (int i = 0; i <= exponent; ++i) put(i < count ? significant[i] : '0');
        if (count > exponent + 1) {
            put('.');
            for (int i = exponent + 1; i < count; ++i) put(significant[i]);
        }
    }
    return {buffer.data(), length};
}

}  // namespace

std::string_view formatArgument(double value, NumberBuffer& buffer) noexcept
{
    double magnitude = std::fabs(value);
    std::uint64_t digits = 0;
    int exponent = 0;
    if (!(magnitude >= 0x1p-14 && magnitude < 0x1p50) ||
        !fixedDigits(magnitude, digits, exponent)) {
        return formatNumber(value, buffer);
    }
    std::string_view text = writeFixed(std::signbit(value), digits, exponent, buffer);
    // The parse reads D × 10^(X-14) (D < 2^53, 10^(14-X) exact) and negates it after a "-".
    double read = static_cast<double>(digits) / kExactPowersOfTen[kDigits - 1 - exponent];
    rememberText(text, std::signbit(value) ? -read : read);
    return text;
}

bool readNumberText(std::string_view text, double& value, ErrorCode& status) noexcept
{
    if (recallText(text, value)) {
        status = ErrorCode::kOk;
        return true;
    }
    std::size_t index = 0;
    bool negative = !text.empty() && text[0] == '-';
    if (negative) ++index;
    double literal = 0.0;
    if (!readLiteral(text, index, literal)) return false;
    // The reductions of the parse, in its order: the literal, its negation (which binds tighter
    // than E), then the exponent literal, its negation, and the scaling.
    double mantissa = literal;
    ErrorCode code = negative ? negationValue(literal, mantissa) : ErrorCode::kOk;
    if (index == text.size()) {
        value = mantissa;
        status = code;
        return true;
    }
    if (text[index] != 'E') return false;
    ++index;
    bool negativeExponent = index < text.size() && text[index] == '-';
    if (negativeExponent) ++index;
    double exponent = 0.0;
    if (!readLiteral(text, index, exponent) || index != text.size()) return false;
    if (negativeExponent && code == ErrorCode::kOk) code = negationValue(exponent, exponent);
    if (code == ErrorCode::kOk) code = scaledValue(mantissa, exponent, value);
    status = code;
    return true;
}

}  // namespace zuzizi
