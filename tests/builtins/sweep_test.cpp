// Every built-in of the catalogue at special arguments: each call returns, writes kOk or one of the
// codes that function may raise, and returns its failure value on failure.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/context.h"
#include "builtins/catalogue.h"

namespace zuzizi {
namespace {

// Runs the catalogue's four function tables over special arguments and compares each call's status
// and return value with a hand-written contract. sweepAll passes each table to sweepTable, which
// finds a function's contract by name and gives the function pointer and a Sweep to a callback
// that loops over the arguments. Sweep::check judges one call at a time. The test repeats this in
// both angle modes, which it sets in the shared context and restores at the end. A function
// without a contract is reported and skipped, and the sweep goes on.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// The special values, and the points where circular functions meet their poles in either unit.
const double kReals[] = {
    0.0,
    -0.0,
    std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::denorm_min(),
    DBL_MIN,
    -DBL_MIN,
    0.5,
    -0.5,
    1.0,
    -1.0,
    2.0,
    -2.0,
    90.0,
    -90.0,
    180.0,
    1.5707963267948966,
    3.141592653589793,
    1e300,
    -1e300,
    DBL_MAX,
    -DBL_MAX,
    kInf,
    -kInf,
    std::numeric_limits<double>::quiet_NaN(),
};

// Both ends of the 32-bit range are included: kIntMin has no positive counterpart, so negating it
// overflows, as does adding 1 to kIntMax.
const std::int32_t kIntegers[] = {kIntMin, -1, 0, 1, 2, 15, 16, kIntMax};

// The codes each function may write besides 0, and the value it returns with them.
struct Contract {
    // An empty set means that any nonzero status is a failure of the test.
    std::set<std::int32_t> codes;
    // Compared with ==, so a function that may return NaN on failure cannot be described here.
    double failureValue = 0.0;
};

// The table is a function-local static, built on the first call and kept until the program ends,
// so the Contract references held by Sweep stay valid. Lookup is case-sensitive.
const std::map<std::string, Contract>& contracts()
{
    // {} permits no code, {{1026}} permits one code returned with 0, and {{1026}, -1.0} also
    // replaces the failure value.
    static const std::map<std::string, Contract> table = {
        // Circular.
        {"sin", {}},
        {"cos", {}},
        {"tan", {{1026}}},
        {"sec", {{1026}}},
        {"cosec", {{1026}}},
        {"cotan", {{1026}}},
        {"asin", {{1026}}},
        {"acos", {{1026}}},
        {"atan", {}},
        {"atan2", {{1027}}},
        {"acotan", {}},
        {"asec", {{1026}}},          // also the arcsine's refusal when x^2 overflows
        {"acosec", {{1026, 1031}}},  // 1026: the arccosine's refusal when x^2 overflows
        {"covers", {}},
        {"vers", {}},
        {"havers", {}},
        {"exsec", {{1026}, -1.0}},
        {"sinc", {}},
        {"gd", {}},
        {"invgd", {}},
        {"dtor", {}},
        {"rtod", {}},
        // Hyperbolic.
        {"sinh", {}},
        {"cosh", {}},
        {"tanh", {}},
        {"sech", {}},
        {"cosech", {{1026}}},
        {"cotanh", {{1026}}},
        {"asinh", {}},
        {"acosh", {{1026}}},
        {"atanh", {{1026}}},
        {"asech", {{1026}}},
        {"acosech", {{1026}}},
        {"acotanh", {{1026}}},
        // Exponential and logarithmic.
        {"exp", {}},
        {"ln", {}},
        {"log10", {}},
        {"sqrt", {}},
        {"log", {{1027}}},
        {"antilog", {}},
        {"nthroot", {{1027}}},
        // Others.
        {"abs", {}},
        {"sgn", {}},
        {"int", {}},
        {"frac", {}},
        {"ceil", {}},
        {"floor", {}},
        {"round", {{1028}}},
        {"min", {}},
        {"max", {}},
        {"mod", {{1027}}},
        {"rand", {{1039}}},
        {"besselj", {{1026}}},  // order -2^31
        {"bessely", {{1026}}},
        // Gamma and beta families.
        {"gamma", {{1280, 1281}}},
        {"gammaln", {{1282}}},
        {"digamma", {{1290, 1291, 1292}}},
        {"gammaP", {{1282, 1284, 1285, 1286}}},
        {"gammaQ", {{1282, 1284, 1285, 1287}}},
        {"gammalow", {{1280, 1281, 1282, 1284, 1285, 1286}}},
        {"gammaup", {{1280, 1281, 1282, 1284, 1285, 1287}}},
        {"beta", {{1282}}},
        {"betareg", {{1282, 1288, 1289}}},
        {"betai", {{1282, 1288, 1289}}},
        // Exponential, sine and cosine integrals.
        {"Ei", {{1616, 1617}}},
        {"En", {{1618, 1619}, -1.0}},
        {"Si", {{1620, 1622}}},
        {"Ci", {{1620, 1621, 1622}}},
        {"Shi", {{1622}}},
        {"Chi", {{1622, 1623}}},
        // Fresnel integrals.
        {"SFres", {{1624}}},
        {"CFres", {{1624}}},
        {"SFres1", {{1624}}},
        {"CFres1", {{1624}}},
        {"SFres2", {{1624}}},
        {"CFres2", {{1624}}},
    };
    return table;
}

// Checks one call; a status that was not written stays at a code no built-in raises.
class Sweep {
public:
    // Keeps a reference, so the contract must outlive the Sweep.
    explicit Sweep(const Contract& contract) : contract_(contract) {}

    template <class Call>
    void check(Call&& call, const std::string& arguments)
    {
        ErrorCode status = ErrorCode::kSyntaxError;
        const double value = call(status);
        const std::int32_t code = toInt(status);
        // On success the value is not examined: NaN and infinity are acceptable results here.
        if (code == 0) return;
        // The value is compared only when the code is permitted. For exsec, status 1026 passes
        // this test and the return must then be -1; status 1027 is reported at once.
        if (contract_.codes.count(code) == 0) {
            report() << "(" << arguments << ") wrote " << code;
        } else if (!(value == contract_.failureValue)) {
            // The negated equality also catches a NaN return, while -0.0 equals 0.0 and passes.
            report() << "(" << arguments << ") failed with " << code << " but returned " << value;
        }
    }

private:
    // Gathers the parts of one message through << and raises it as a single failure in the
    // destructor, which runs at the end of the full expression, when the text is complete.
    class Report {
    public:
        explicit Report(bool shown) : shown_(shown) {}
        // A copy would raise the same failure twice. report() can still return a Report by value
        // because the temporary is built in place.
        Report(const Report&) = delete;
        Report& operator=(const Report&) = delete;
        ~Report()
        {
            // Every failure carries this same source position, so the function is identified by
            // the SCOPED_TRACE in sweepTable.
            if (shown_) ADD_FAILURE() << text_.str();
        }
        template <class T>
        Report& operator<<(const T& part)
        {
            text_ << part;
            return *this;
        }

    private:
        bool shown_;
        std::ostringstream text_;
    };

    // At most a few failures per function are shown.
    Report report() { return Report(++failures_ <= 8); }

    const Contract& contract_;
    // Counted per Sweep, so the limit starts afresh for each function and each angle mode.
    int failures_ = 0;
};

std::string join(std::initializer_list<double> values)
{
    std::ostringstream text;
    // 17 significant digits identify a double exactly, so a printed argument can be used to repeat
    // the call.
    text.precision(17);
    const char* separator = "";
    for (double v : values) {
        text << separator << v;
        separator = ", ";
    }
    return text.str();
}

template <class Entry>
std::vector<std::string> sweepTable(const Entry* table, auto&& callAll)
{
    std::vector<std::string> names;
    // The table must end with an entry whose name is null; no length is passed.
    for (const Entry* entry = table; entry->name != nullptr; ++entry) {
        SCOPED_TRACE(entry->name);
        // Recorded before the lookup, so a function without a contract still counts in the totals
        // the test checks.
        names.emplace_back(entry->name);
        const auto found = contracts().find(entry->name);
        if (found == contracts().end()) {
            ADD_FAILURE() << "no contract for " << entry->name;
            continue;
        }
        Sweep sweep(found->second);
        callAll(entry->entry, sweep);
    }
    return names;
}

// With 24 reals and 8 integers, a function gets 24 calls for one argument, 576 for two, 192 for a
// real and an integer, and 13824 for three.
std::vector<std::string> sweepAll()
{
    std::vector<std::string> names;
    auto append = [&names](const std::vector<std::string>& more) {
        names.insert(names.end(), more.begin(), more.end());
    };
    append(sweepTable(kBuiltInFunctions1, [](BuiltInFn1 fn, Sweep& sweep) {
        for (double x : kReals) {
            sweep.check([&](ErrorCode& s) { return fn(x, s); }, join({x}));
        }
    }));
    append(sweepTable(kBuiltInFunctions2, [](BuiltInFn2 fn, Sweep& sweep) {
        for (double x : kReals) {
            for (double y : kReals) {
                sweep.check([&](ErrorCode& s) { return fn(x, y, s); }, join({x, y}));
            }
        }
    }));
    append(sweepTable(kBuiltInFunctionsRealInt, [](BuiltInFnRealInt fn, Sweep& sweep) {
        for (double x : kReals) {
            for (std::int32_t n : kIntegers) {
                // The integer is appended as text because putting it in join's list of doubles
                // would be a narrowing conversion, which does not compile.
                sweep.check([&](ErrorCode& s) { return fn(x, n, s); },
                            join({x}) + ", " + std::to_string(n));
            }
        }
    }));
    append(sweepTable(kBuiltInFunctions3, [](BuiltInFn3 fn, Sweep& sweep) {
        for (double x : kReals) {
            for (double y : kReals) {
                for (double z : kReals) {
                    sweep.check([&](ErrorCode& s) { return fn(x, y, z, s); }, join({x, y, z}));
                }
            }
        }
    }));
    return names;
}

TEST(Sweep, EveryBuiltInAtSpecialArgumentsInBothAngleModes)
{
    const std::int32_t saved = context().settings.angleMode;
    for (std::int32_t mode : {1, 0}) {
        SCOPED_TRACE(mode == 1 ? "degrees" : "radians");
        context().settings.angleMode = mode;
        const std::vector<std::string> names = sweepAll();
        // These are expectations, not assertions, so the line that restores the angle mode is
        // still reached when they fail.
        EXPECT_EQ(names.size(), 76U);
        // Distinct names are compared with the contracts: a name listed twice would keep the total
        // at 76 but shrink the set, and a contract whose function is gone would leave the table
        // larger.
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), contracts().size());
    }
    context().settings.angleMode = saved;
}

}  // namespace
}  // namespace zuzizi
