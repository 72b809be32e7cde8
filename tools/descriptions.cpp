// English descriptions and parameters of the library's description keys. Arguments are called as
// the listing shows them: x, y, z for reals and n for an integer (truncated toward zero).
#include "descriptions.h"

#include <algorithm>
#include <iterator>

namespace zuzizi::calc {
namespace {

struct KeyText {
    std::string_view key;
    const char* parameters;  // "x,y"; empty for a constant
    const char* text;
};

// Generated at configure time from python/zuzizi/builtins.tsv, which the Python binding reads
// too. ORDER: sorted by key, for the binary search.
constexpr KeyText kDescriptions[] = {
#include "descriptions.inc"
};

static_assert(std::is_sorted(std::begin(kDescriptions), std::end(kDescriptions),
                             [](const KeyText& a, const KeyText& b) { return a.key < b.key; }));

// The entry of `key`, or nullptr.
const KeyText* findKey(std::string_view key)
{
    const KeyText* end = std::end(kDescriptions);
    const KeyText* found = std::lower_bound(
        std::begin(kDescriptions), end, key,
        [](const KeyText& entry, std::string_view wanted) { return entry.key < wanted; });
    return found != end && found->key == key ? found : nullptr;
}

}  // namespace

const char* describeKey(std::string_view key)
{
    const KeyText* entry = findKey(key);
    return entry != nullptr ? entry->text : nullptr;
}

const char* parametersOf(std::string_view key)
{
    const KeyText* entry = findKey(key);
    return entry != nullptr ? entry->parameters : nullptr;
}

}  // namespace zuzizi::calc
