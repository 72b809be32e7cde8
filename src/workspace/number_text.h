// Numbers as statement text: "%.15G" in the C locale, with the "+" after the exponent removed.
#pragma once

#include <array>
#include <string_view>

namespace zuzizi {

using NumberBuffer = std::array<char, 32>;

// Writes `value` as "%.15G" writes it in the C locale, whatever the host's locale, except that the
// exponent carries no "+" ("1E15", "1E-05"). The view points into `buffer`.
[[nodiscard]] std::string_view formatNumber(double value, NumberBuffer& buffer) noexcept;

}  // namespace zuzizi
