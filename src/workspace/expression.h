// One statement of a pack: the record that the statement lists and their name index hold.
#pragma once

#include <string>

namespace zuzizi {

// One statement `name=text`; `value` is what the last evaluation (or an initial value) gave it.
struct Expression {
    std::string name;
    std::string text;  // normalised: no blanks, no "+" after the exponent operator
    double value = 0.0;
};

}  // namespace zuzizi
