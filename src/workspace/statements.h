// Statements of a pack: lookup by name and position, and replacement of their text.
#pragma once

#include <cstddef>
#include <string_view>

#include "api/error_code.h"
#include "workspace/pack.h"

namespace zuzizi {

// The first statement of `pack` named exactly `name`, or nullptr.
[[nodiscard]] Expression* findExpression(Pack& pack, std::string_view name) noexcept;

// The statement at 1-based `position`, or nullptr.
[[nodiscard]] Expression* statementAt(Pack& pack, std::size_t position) noexcept;

// Replaces the statement's text by a private copy of `text`; kOutOfMemory leaves it unchanged.
[[nodiscard]] bool setExpressionText(Expression& statement, std::string_view text,
                                     ErrorCode& status) noexcept;

}  // namespace zuzizi
