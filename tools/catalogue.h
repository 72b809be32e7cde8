// The listing of the built-in catalogue and of the user's functions and constants.
#pragma once

#include <cstddef>

namespace zuzizi::calc {

enum class ListSelection { kAll, kFunctions, kConstants };

// Prints the built-in functions and/or constants grouped by category, each with its argument
// shape (functions) or value (constants) and its description, then the user functions and
// constants. `bodyCapacity` bounds the length of every user body plus its terminator: the caller
// knows the declarations it made.
void printCatalogue(ListSelection selection, std::size_t bodyCapacity);

}  // namespace zuzizi::calc
