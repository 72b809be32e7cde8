// Numbers as statement text: "%.15G" rebuilt from std::to_chars, so no locale can change it.
#include "workspace/number_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>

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

}  // namespace zuzizi
