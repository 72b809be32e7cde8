// One statement of a pack: the record that the statement lists and their name index hold.
#pragma once

#include <cstdint>
#include <string>

#include "base/error_code.h"

namespace zuzizi {

// A stamp that no statement record has carried before in this process (never 0). Every new
// record, change of a statement's text and change of a statement list's order takes one.
[[nodiscard]] std::uint64_t newRevision() noexcept;
// The latest stamp taken: while it stays, no statement of any pack has changed.
[[nodiscard]] std::uint64_t latestRevision() noexcept;

// One statement `name=text`; `value` is what the last evaluation (or an initial value) gave it.
struct Expression {
    std::string name;
    std::string text;  // normalised: no blanks, no "+" after the exponent operator
    double value = 0.0;
    // Stamped anew when the record is made and whenever `text` changes: a program compiled from
    // the statement compares the stamp, not the text.
    std::uint64_t revision = newRevision();
    // When `text` was written from a number: the value and status the parse gives for it.
    bool numberKnown = false;
    ErrorCode numberStatus = ErrorCode::kOk;
    double number = 0.0;
};

}  // namespace zuzizi
