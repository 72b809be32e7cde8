// English descriptions and parameters of the library's description keys.
#pragma once

#include <string_view>

namespace zuzizi::calc {

// The description of a built-in's description key ("DESC_TRIGO_SIN"), or nullptr for a key the
// table lacks.
const char* describeKey(std::string_view key);

// The parameters of the built-in function of `key` ("x,y"), "" for a constant, or nullptr for a
// key the table lacks.
const char* parametersOf(std::string_view key);

}  // namespace zuzizi::calc
