// The fixed vocabulary of built-in constants and functions, in the order of the host listings.
#pragma once

#include <cstdint>

#include "base/error_code.h"
#include "builtins/signature.h"

namespace zuzizi {

enum class BuiltInCategory : std::int32_t {
    kTrigo = 1,
    kHiper = 2,
    kExpo = 3,
    kGamma = 4,
    kIntegral = 5,
    kOthers = 6,
};

struct BuiltInConstantEntry {
    BuiltInCategory category;
    const char* name;  // nullptr ends the table
    double value;
    const char* description;
};

template <class Fn>
struct BuiltInFunctionEntry {
    BuiltInCategory category;
    const char* name;  // nullptr ends the table
    Fn entry;
    const char* description;
};

// The five tables, each ended by a record whose name is nullptr. Within a table the order is by
// category, then by name without regard to case; the host listings and the symbol table share it.
extern const BuiltInConstantEntry kBuiltInConstants[];
extern const BuiltInFunctionEntry<BuiltInFn1> kBuiltInFunctions1[];
extern const BuiltInFunctionEntry<BuiltInFn2> kBuiltInFunctions2[];
extern const BuiltInFunctionEntry<BuiltInFn3> kBuiltInFunctions3[];
extern const BuiltInFunctionEntry<BuiltInFnRealInt> kBuiltInFunctionsRealInt[];

// Records before the terminator of each table; the host listing writes the function tables in the
// order one, two, real-and-integer, three arguments, so these counts also give its positions.
inline constexpr std::int32_t kNumBuiltInConstants = 13;
inline constexpr std::int32_t kNumBuiltInFunctions1 = 57;
inline constexpr std::int32_t kNumBuiltInFunctions2 = 12;
inline constexpr std::int32_t kNumBuiltInFunctionsRealInt = 5;
inline constexpr std::int32_t kNumBuiltInFunctions3 = 2;
inline constexpr std::int32_t kNumBuiltInFunctions = kNumBuiltInFunctions1 + kNumBuiltInFunctions2 +
                                                     kNumBuiltInFunctionsRealInt +
                                                     kNumBuiltInFunctions3;

// Number of records of `table` before its terminating record.
template <class Entry>
constexpr std::int32_t countEntries(const Entry* table) noexcept
{
    std::int32_t count = 0;
    while (table[count].name != nullptr) ++count;
    return count;
}

}  // namespace zuzizi
