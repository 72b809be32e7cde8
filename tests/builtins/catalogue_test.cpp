// Built-in catalogue: table sizes, stored order, names and keys, constant values, bindings, and the
// built-in symbol table that start-up fills from it.
#include "builtins/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/context.h"
#include "builtins/elementary.h"
#include "builtins/exp_trig_integrals.h"
#include "builtins/fresnel.h"
#include "builtins/gamma_beta.h"
#include "workspace/symbol_table.h"

namespace zuzizi {
namespace {

// One catalogue record seen without its signature.
struct Row {
    std::string name;
    std::int32_t category;
    // A key such as "DESC_TRIGO_ACOS", not readable text; the tests check its prefix, its
    // characters and its length.
    std::string description;
};

// Stops at the first entry whose name is null, so a table must end with such an entry or the walk
// runs past its end. As a template it serves constants and functions of each signature, needing
// only name, category and description.
template <class Entry>
std::vector<Row> rowsOf(const Entry* table)
{
    std::vector<Row> rows;
    for (const Entry* entry = table; entry->name != nullptr; ++entry) {
        rows.push_back(
            {entry->name, static_cast<std::int32_t>(entry->category), entry->description});
    }
    return rows;
}

// The host listing order: one, two, real-and-integer, three arguments.
std::vector<Row> functionListing()
{
    std::vector<Row> rows;
    // This order fixes the listing's index ranges: 57 one-argument functions at 0 to 56, 12
    // two-argument ones at 57 to 68, 5 real-and-integer ones at 69 to 73, and 2 three-argument
    // ones at 74 and 75. A new entry shifts each index after it.
    for (auto part : {rowsOf(kBuiltInFunctions1), rowsOf(kBuiltInFunctions2),
                      rowsOf(kBuiltInFunctionsRealInt), rowsOf(kBuiltInFunctions3)}) {
        rows.insert(rows.end(), part.begin(), part.end());
    }
    return rows;
}

// Changes only A to Z, so the result does not depend on the locale.
std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Accepts a letter followed by letters and digits: "log10" passes, "10log" and the empty text do
// not, and neither does a name with an underscore.
bool isIdentifier(std::string_view name)
{
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty() || !letter(name[0])) return false;
    for (char c : name) {
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

// Unlike a name, a key may hold underscores but no lower-case letters. An empty key would pass
// here; the prefix checks in NamesAndKeys are what rule it out.
bool isKey(std::string_view key)
{
    for (char c : key) {
        if (!(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}

TEST(Catalogue, TableSizes)
{
    EXPECT_EQ(countEntries(kBuiltInConstants), 13);
    EXPECT_EQ(countEntries(kBuiltInFunctions1), 57);
    EXPECT_EQ(countEntries(kBuiltInFunctions2), 12);
    EXPECT_EQ(countEntries(kBuiltInFunctionsRealInt), 5);
    EXPECT_EQ(countEntries(kBuiltInFunctions3), 2);
    // The four function tables add up to this total: 57 + 12 + 5 + 2 = 76. Adding a function means
    // changing its table's count, this total and the symbol table size expected further down.
    EXPECT_EQ(kNumBuiltInFunctions, 76);
    EXPECT_EQ(static_cast<std::int32_t>(functionListing().size()), kNumBuiltInFunctions);
}

// Within each table: by category, then by name without regard to case.
TEST(Catalogue, EachTableIsOrderedByCategoryThenName)
{
    // The tables are kept apart because categories start again in each one; the joined listing is
    // not sorted as a whole.
    const std::vector<std::vector<Row>> tables = {
        rowsOf(kBuiltInConstants), rowsOf(kBuiltInFunctions1), rowsOf(kBuiltInFunctions2),
        rowsOf(kBuiltInFunctionsRealInt), rowsOf(kBuiltInFunctions3)};
    for (const auto& rows : tables) {
        for (std::size_t i = 1; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].name);
            const Row& previous = rows[i - 1];
            // Categories may repeat or rise from row to row but never fall.
            ASSERT_LE(previous.category, rows[i].category);
            if (previous.category == rows[i].category) {
                // Strictly less, so two names in one category that differ only in case are refused
                // as well. Ignoring case puts gammalow before gammaP, since l comes before p;
                // plain byte order would reverse them, as capitals sort first.
                EXPECT_LT(lowerCase(previous.name), lowerCase(rows[i].name));
            }
        }
    }
}

TEST(Catalogue, NamesAndKeys)
{
    const std::map<std::int32_t, std::string> prefixes = {
        {1, "DESC_TRIGO_"}, {2, "DESC_HIPER_"},    {3, "DESC_EXPO_"},
        {4, "DESC_GAMMA_"}, {5, "DESC_INTEGRAL_"}, {6, "DESC_OTHERS_"}};
    std::vector<Row> all = rowsOf(kBuiltInConstants);
    for (const Row& row : all) {
        SCOPED_TRACE(row.name);
        // Constants share category 6 with the "others" functions, so the category alone does not
        // tell them apart; the DESC_CONST_ prefix does.
        EXPECT_EQ(row.category, 6);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the key begins with the prefix.
        EXPECT_EQ(row.description.rfind("DESC_CONST_", 0), 0U);
    }
    for (const Row& row : functionListing()) {
        SCOPED_TRACE(row.name);
        // Must stop the test on an unknown category, because prefixes.at would throw for it in the
        // next check.
        ASSERT_TRUE(prefixes.count(row.category) == 1);
        EXPECT_EQ(row.description.rfind(prefixes.at(row.category), 0), 0U);
        // Functions join the constants in one list, so the uniqueness check below also catches a
        // function named like a constant.
        all.push_back(row);
    }
    std::set<std::string> names;
    std::size_t longestName = 0;
    std::size_t longestKey = 0;
    for (const Row& row : all) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(isIdentifier(row.name));
        EXPECT_TRUE(isKey(row.description));
        EXPECT_TRUE(names.insert(row.name).second);  // unique over all tables, case-sensitively
        longestName = std::max(longestName, row.name.size());
        longestKey = std::max(longestKey, row.description.size());
    }
    // The lengths are exact, not upper limits, so this check fails whenever the longest name
    // changes. Nine characters and the terminator fill the 10 bytes; a tenth character would not
    // fit.
    EXPECT_EQ(longestName, 9U);  // Backhouse; the host's name buffers hold 10 bytes
    EXPECT_EQ(longestKey, 23U);  // DESC_CONST_CHAMPERNOWNE; description buffers hold 24
}

TEST(Catalogue, ListingPositionsAndIrregularKeys)
{
    const std::vector<Row> listing = functionListing();
    struct Position {
        std::size_t index;
        const char* name;
        std::int32_t category;
        const char* description;
    };
    // The rows sit mostly at the seams between tables: 56 and 57, 68 and 69, 73 and 74, and the
    // last index, 75. A table that grows, shrinks or moves in the listing therefore shifts at
    // least one of them. The row for exp is here because its key ends in ANTILN and does not
    // repeat the name.
    const Position positions[] = {
        {0, "acos", 1, "DESC_TRIGO_ACOS"},        {33, "exp", 3, "DESC_EXPO_ANTILN"},
        {56, "sgn", 6, "DESC_OTHERS_SGN"},        {57, "atan2", 1, "DESC_TRIGO_ATAN2"},
        {68, "rand", 6, "DESC_OTHERS_RAND"},      {69, "nthroot", 3, "DESC_EXPO_NTHROOT"},
        {73, "round", 6, "DESC_OTHERS_ROUND"},    {74, "betai", 4, "DESC_GAMMA_BETAI"},
        {75, "betareg", 4, "DESC_GAMMA_BETAREG"},
    };
    for (const Position& p : positions) {
        SCOPED_TRACE(p.name);
        // Guards the indexing below, which has no range check of its own.
        ASSERT_LT(p.index, listing.size());
        EXPECT_EQ(listing[p.index].name, p.name);
        EXPECT_EQ(listing[p.index].category, p.category);
        EXPECT_EQ(listing[p.index].description, p.description);
    }
    const std::vector<Row> constants = rowsOf(kBuiltInConstants);
    EXPECT_EQ(constants.front().name, "Apery");
    EXPECT_EQ(constants.back().name, "PI");
    // Index 4 is Champer and index 9 is GOLDRAT, whose keys spell out a longer word than the name
    // does.
    EXPECT_EQ(constants[4].description, "DESC_CONST_CHAMPERNOWNE");
    EXPECT_EQ(constants[9].description, "DESC_CONST_GOLDENRATIO");
}

// Each constant is the double nearest its mathematical value. References: mpmath at 50 digits
// (zeta(3), Catalan, Euler's gamma, e, the golden ratio, cbrt(2), pi, e*E1(1) for Gompertz, the
// continued cotangent for Lehmer, 1/|smallest root| of 1 + sum p_k x^k for Backhouse, the digit
// strings for Champernowne and Copeland-Erdos) and the published expansion
// 0.28016949902386913303... for Bernstein; each rounded to double.
TEST(Catalogue, ConstantValues)
{
    // The keys must match the table's own spelling, case included, since they are looked up with
    // the entry's name.
    const std::map<std::string, double> expected = {
        {"Apery", 1.2020569031595942},    {"Backhouse", 1.4560749485826896},
        {"Berstein", 0.2801694990238691}, {"Catalan", 0.915965594177219},
        {"Champer", 0.12345678910111213}, {"Chapter", 1.2599210498948732},
        {"Coperdo", 0.23571113171923294}, {"EUMAS", 0.5772156649015329},
        {"EXP1", 2.718281828459045},      {"GOLDRAT", 1.618033988749895},
        {"Gompertz", 0.5963473623231941}, {"Lehmer", 0.5926327182016362},
        {"PI", 3.141592653589793},
    };
    std::int32_t seen = 0;
    for (const BuiltInConstantEntry* entry = kBuiltInConstants; entry->name != nullptr; ++entry) {
        SCOPED_TRACE(entry->name);
        // Checked before expected.at, which would throw for a constant that has no reference value
        // here.
        ASSERT_EQ(expected.count(entry->name), 1U);
        // Compares without a tolerance, so a constant that is off by the last bit fails.
        EXPECT_EQ(entry->value, expected.at(entry->name));
        ++seen;
    }
    // Each visited name was found in the map and NamesAndKeys demands unique names, so 13 visits
    // mean that none of the 13 references went unused.
    EXPECT_EQ(seen, 13);
}

// Maps a built-in's name to the function expected behind it; Fn is the pointer type of one
// signature, so a binding of the wrong signature does not compile.
template <class Fn>
using Bindings = std::map<std::string, Fn>;

// Checks both directions: each table entry must be in the map with the same function pointer, and
// the closing count catches a binding whose entry is gone from the table. The pointers are
// compared, not called.
template <class Fn>
void expectBindings(const BuiltInFunctionEntry<Fn>* table, const Bindings<Fn>& bindings)
{
    std::size_t seen = 0;
    for (const auto* entry = table; entry->name != nullptr; ++entry, ++seen) {
        SCOPED_TRACE(entry->name);
        // A failure here leaves this helper only; the calling test still goes on to its next
        // table.
        ASSERT_EQ(bindings.count(entry->name), 1U);
        EXPECT_EQ(entry->entry, bindings.at(entry->name));
    }
    // With 57 bindings and a table cut to 56 entries, the lookups would all succeed and only this
    // comparison would fail.
    EXPECT_EQ(seen, bindings.size());
}

// Built-in `name` is implemented by builtin<Name>.
TEST(Catalogue, EveryNameIsBoundToItsImplementation)
{
    expectBindings<BuiltInFn1>(
        kBuiltInFunctions1,
        {{"acos", builtinAcos},       {"acosec", builtinAcosec},   {"acotan", builtinAcotan},
         {"asec", builtinAsec},       {"asin", builtinAsin},       {"atan", builtinAtan},
         {"cos", builtinCos},         {"cosec", builtinCosec},     {"cotan", builtinCotan},
         {"covers", builtinCovers},   {"dtor", builtinDtor},       {"exsec", builtinExsec},
         {"gd", builtinGd},           {"havers", builtinHavers},   {"invgd", builtinInvgd},
         {"rtod", builtinRtod},       {"sec", builtinSec},         {"sin", builtinSin},
         {"sinc", builtinSinc},       {"tan", builtinTan},         {"vers", builtinVers},
         {"acosech", builtinAcosech}, {"acosh", builtinAcosh},     {"acotanh", builtinAcotanh},
         {"asech", builtinAsech},     {"asinh", builtinAsinh},     {"atanh", builtinAtanh},
         {"cosech", builtinCosech},   {"cosh", builtinCosh},       {"cotanh", builtinCotanh},
         {"sech", builtinSech},       {"sinh", builtinSinh},       {"tanh", builtinTanh},
         {"exp", builtinExp},         {"ln", builtinLn},           {"log10", builtinLog10},
         {"sqrt", builtinSqrt},       {"digamma", builtinDigamma}, {"gamma", builtinGamma},
         {"gammaln", builtinGammaln}, {"CFres", builtinCFres},     {"CFres1", builtinCFres1},
         {"CFres2", builtinCFres2},   {"Chi", builtinChi},         {"Ci", builtinCi},
         {"Ei", builtinEi},           {"SFres", builtinSFres},     {"SFres1", builtinSFres1},
         {"SFres2", builtinSFres2},   {"Shi", builtinShi},         {"Si", builtinSi},
         {"abs", builtinAbs},         {"ceil", builtinCeil},       {"floor", builtinFloor},
         {"frac", builtinFrac},       {"int", builtinInt},         {"sgn", builtinSgn}});
    expectBindings<BuiltInFn2>(kBuiltInFunctions2, {{"atan2", builtinAtan2},
                                                    {"antilog", builtinAntilog},
                                                    {"log", builtinLog},
                                                    {"beta", builtinBeta},
                                                    {"gammalow", builtinGammalow},
                                                    {"gammaP", builtinGammaP},
                                                    {"gammaQ", builtinGammaQ},
                                                    {"gammaup", builtinGammaup},
                                                    {"max", builtinMax},
                                                    {"min", builtinMin},
                                                    {"mod", builtinMod},
                                                    {"rand", builtinRand}});
    expectBindings<BuiltInFnRealInt>(kBuiltInFunctionsRealInt, {{"nthroot", builtinNthroot},
                                                                {"En", builtinEn},
                                                                {"besselj", builtinBesselj},
                                                                {"bessely", builtinBessely},
                                                                {"round", builtinRound}});
    expectBindings<BuiltInFn3>(kBuiltInFunctions3,
                               {{"betai", builtinBetai}, {"betareg", builtinBetareg}});
}

// Start-up registers the constants, then the functions of one, two, real-and-integer and three
// arguments, each in table order, with their values or implementations.
TEST(Catalogue, StartUpFillsTheBuiltInSymbolTableInGroupOrder)
{
    // The value member takes either a constant's number or a function's pointer, so one list can
    // describe the whole symbol table.
    struct Expected {
        std::string name;
        TokenKind kind;
        SymbolValue value;
    };
    // The five loops below append in the order the symbol table must have, so their sequence is
    // part of what is tested.
    std::vector<Expected> expected;
    for (const auto* c = kBuiltInConstants; c->name != nullptr; ++c) {
        expected.push_back({c->name, TokenKind::CONST, c->value});
    }
    for (const auto* f = kBuiltInFunctions1; f->name != nullptr; ++f) {
        expected.push_back({f->name, TokenKind::FNCT1, f->entry});
    }
    for (const auto* f = kBuiltInFunctions2; f->name != nullptr; ++f) {
        expected.push_back({f->name, TokenKind::FNCT2, f->entry});
    }
    for (const auto* f = kBuiltInFunctionsRealInt; f->name != nullptr; ++f) {
        expected.push_back({f->name, TokenKind::FNCTRI, f->entry});
    }
    for (const auto* f = kBuiltInFunctions3; f->name != nullptr; ++f) {
        expected.push_back({f->name, TokenKind::FNCT3, f->entry});
    }

    // Nothing is registered here: the test reads the table as start-up left it.
    const SymbolTable& table = context().builtIns;
    // 13 constants and 76 functions make 89. Both sizes are asserted before the loop because it
    // uses one index for both sequences, and a longer symbol table would read past the end of
    // expected.
    ASSERT_EQ(table.size(), 89U);
    ASSERT_EQ(expected.size(), 89U);
    std::size_t i = 0;
    for (const Symbol& symbol : table) {
        SCOPED_TRACE(symbol.name);
        EXPECT_EQ(symbol.name, expected[i].name);
        EXPECT_EQ(symbol.kind, expected[i].kind);
        EXPECT_TRUE(symbol.value == expected[i].value);
        ++i;
    }
    // The expected list comes from the same catalogue, so a reordered catalogue would still agree
    // with it; these literal names pin the group borders independently. The offsets are running
    // totals: 13 constants put acos at 13, 57 more entries put atan2 at 70, and 12 more put
    // nthroot at 82.
    EXPECT_EQ(table.begin()->name, "Apery");
    EXPECT_EQ(std::next(table.begin(), 13)->name, "acos");
    EXPECT_EQ(std::next(table.begin(), 70)->name, "atan2");
    EXPECT_EQ(std::next(table.begin(), 82)->name, "nthroot");
    EXPECT_EQ(std::prev(table.end())->name, "betareg");
    // One function and one constant show that both kinds are reserved. The match respects case, so
    // pi in small letters stays free although PI is taken.
    EXPECT_TRUE(isReservedName("sin"));
    EXPECT_TRUE(isReservedName("PI"));
    EXPECT_FALSE(isReservedName("pi"));
}

}  // namespace
}  // namespace zuzizi
