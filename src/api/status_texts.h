// English sentences for the status codes.
#pragma once

#include <cstdint>

namespace zuzizi {

// The sentence for a status code, or "unknown status" for a code outside the catalogue. The text
// is static and NUL-terminated.
[[nodiscard]] const char* statusText(std::int32_t code) noexcept;

}  // namespace zuzizi
