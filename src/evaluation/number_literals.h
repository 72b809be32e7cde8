// Number texts read and written without the grammar. A number text is a literal, maybe negated,
// maybe followed by E and a literal, maybe negated: the whole text of a data slot of a program,
// and the text of every argument written into a parameter statement.
#pragma once

#include <string_view>

#include "base/error_code.h"
#include "workspace/number_text.h"

namespace zuzizi {

// Reads `text` when it is a number text as above: true with the value and status (kOk, or the
// status of the parse: an exponent may overflow) the evaluating parse gives for it; false for any
// other text.
[[nodiscard]] bool readNumberText(std::string_view text, double& value, ErrorCode& status) noexcept;

// formatNumber(value, buffer), the text of an argument, made quickly when its rounded exponent
// lies between -4 and 14 (no exponent in the text): the 15 significant digits come from exact
// integer arithmetic, rounded half to even as to_chars rounds. The value readNumberText gives for
// the text is kept aside for the next readNumberText of the same text on this thread.
[[nodiscard]] std::string_view formatArgument(double value, NumberBuffer& buffer) noexcept;

}  // namespace zuzizi
