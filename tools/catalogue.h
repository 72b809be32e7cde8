// The listing of the built-in catalogue and of the user's functions and constants.
#pragma once

#include <cstddef>

namespace zuzizi::calc {

enum class ListSelection { kAll, kFunctions, kConstants };

// Prints the built-in functions and/or constants grouped by category, each with its argument
// shape (functions) or value (constants) and its description, then the user functions and
// constants, whose body buffers the library sizes.
void printCatalogue(ListSelection selection);

}  // namespace zuzizi::calc
