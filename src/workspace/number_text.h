// Numbers as statement text: "%.15G" in the C locale, with the "+" after the exponent removed.
#pragma once

#include <array>
#include <string_view>

#include "base/error_code.h"

namespace zuzizi {

using NumberBuffer = std::array<char, 32>;

// Writes `value` as "%.15G" writes it in the C locale, whatever the host's locale, except that the
// exponent carries no "+" ("1E15", "1E-05"). The view points into `buffer`.
[[nodiscard]] std::string_view formatNumber(double value, NumberBuffer& buffer) noexcept;

// The value and status the evaluating parse gives for the text formatNumber(value) writes, made
// without the text. `value` is rounded to 15 significant digits D x 10^X as "%.15G" rounds it
// (exactly, half to even); a text without exponent (-4 <= X < 15) reads as the double nearest
// that decimal; "dE<X>" reads as the double nearest d (1 <= d < 10) times pow(10, X), which may
// underflow or overflow: then `status` is kPlusInfinity or kMinusInfinity and `result` infinite,
// as the parse gives them. False, writing nothing, for a value that is not finite.
[[nodiscard]] bool readBackNumber(double value, double& result, ErrorCode& status) noexcept;

}  // namespace zuzizi
