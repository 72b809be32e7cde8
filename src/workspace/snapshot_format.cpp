// Exact number text and the field cutter of the workspace text.
#include "workspace/snapshot_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <system_error>

namespace zuzizi {
namespace {

// Turns doubles and 32-bit integers into their one accepted text and back, and cuts lines into
// fields. Both exact readers parse first, then write the result again and refuse a text that
// differs, so the writing side alone defines the accepted spelling. NaNs go through their bit
// pattern, because decimal text cannot carry a payload.
constexpr std::string_view kHexDigits = "0123456789abcdef";

// The bits of a NaN as 16 lower-case hexadecimal digits.
char* writeNaNBits(double value, char* out) noexcept
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // The highest four bits come first, and leading zeros are kept, so there are 16 digits
    // whatever the value.
    for (int shift = 60; shift >= 0; shift -= 4) *out++ = kHexDigits[(bits >> shift) & 0xF];
    return out;
}

bool readNaNBits(std::string_view digits, double& value) noexcept
{
    if (digits.size() != 16) return false;
    std::uint64_t bits = 0;
    for (char c : digits) {
        const std::size_t digit = kHexDigits.find(c);
        // The table holds lower-case digits only, so 7FF8000000000000 is refused.
        if (digit == std::string_view::npos) return false;
        bits = bits << 4 | digit;
    }
    value = std::bit_cast<double>(bits);
    // Sixteen good digits can still spell an ordinary number: 3ff0000000000000 is 1.0 and fails
    // here.
    return std::isnan(value);
}

}  // namespace

std::string_view writeExactNumber(double value, ExactBuffer& buffer) noexcept
{
    char* first = buffer.data();
    char* last = first;
    if (std::isnan(value)) {
        for (char c : std::string_view(std::signbit(value) ? "-nan" : "nan")) *last++ = c;
        last = writeNaNBits(value, last);
    } else {
        // Shortest round trip; infinities come out as "inf" and "-inf".
        last = std::to_chars(first, first + buffer.size(), value).ptr;
    }
    return {first, static_cast<std::size_t>(last - first)};
}

void appendExactNumber(std::string& out, double value)
{
    ExactBuffer buffer;
    out.append(writeExactNumber(value, buffer));
}

bool readExactNumber(std::string_view text, double& value) noexcept
{
    double read = 0.0;
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view unsigned_ = negative ? text.substr(1) : text;
    if (unsigned_.starts_with("nan")) {
        // The sign stands twice, as the minus and as the top bit of the digits, and both must
        // agree: nanfff8000000000000 is refused.
        if (!readNaNBits(unsigned_.substr(3), read) || std::signbit(read) != negative) return false;
    } else {
        const char* end = text.data() + text.size();
        const auto [ptr, error] = std::from_chars(text.data(), end, read);
        if (error != std::errc() || ptr != end) return false;
    }
    // One spelling per value: only the text writeExactNumber gives is accepted.
    ExactBuffer buffer;
    // This also stops INF and infinity, which from_chars reads but which are written back as inf.
    if (writeExactNumber(read, buffer) != text) return false;
    value = read;
    return true;
}

bool readExactInteger(std::string_view text, std::int32_t& value) noexcept
{
    std::int32_t read = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, read);
    if (error != std::errc() || ptr != end) return false;
    std::array<char, 16> buffer;
    const char* written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), read).ptr;
    // from_chars accepts 007 and -0, but they are written back as 7 and 0 and so do not match.
    if (std::string_view(buffer.data(), static_cast<std::size_t>(written - buffer.data())) !=
        text) {
        return false;
    }
    value = read;
    return true;
}

bool nextField(std::string_view& rest, std::string_view& field) noexcept
{
    const std::size_t space = rest.find(' ');
    field = rest.substr(0, space);
    // A trailing space leaves the rest empty just as no space does, so a caller that must tell
    // them apart has to look before cutting.
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return !field.empty();
}

}  // namespace zuzizi
