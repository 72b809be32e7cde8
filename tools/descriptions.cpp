// English descriptions of the library's description keys. Arguments are called as the listing
// shows them: x, y, z for reals and n for an integer (truncated toward zero).
#include "descriptions.h"

#include <algorithm>
#include <iterator>

namespace zuzizi::calc {
namespace {

struct KeyText {
    std::string_view key;
    const char* text;
};

// ORDER: sorted by key, for the binary search.
constexpr KeyText kDescriptions[] = {
    {"DESC_CONST_APERY", "Apery's constant, zeta(3)"},
    {"DESC_CONST_BACKHOUSE", "Backhouse's constant"},
    {"DESC_CONST_BERSTEIN", "Bernstein's constant"},
    {"DESC_CONST_CATALAN", "Catalan's constant"},
    {"DESC_CONST_CHAMPERNOWNE", "Champernowne constant, 0.123456789101112..."},
    {"DESC_CONST_CHAPTER", "cube root of 2"},
    {"DESC_CONST_COPERDO", "Copeland-Erdos constant, 0.235711131719..."},
    {"DESC_CONST_EUMAS", "Euler-Mascheroni constant"},
    {"DESC_CONST_EXP1", "Euler's number e"},
    {"DESC_CONST_GOLDENRATIO", "golden ratio, (1 + sqrt(5)) / 2"},
    {"DESC_CONST_GOMPERTZ", "Euler-Gompertz constant"},
    {"DESC_CONST_LEHMER", "Lehmer's constant"},
    {"DESC_CONST_PI", "pi, the ratio of a circle's circumference to its diameter"},
    {"DESC_EXPO_ANTILN", "exponential, e to the power x"},
    {"DESC_EXPO_ANTILOG", "antilogarithm: x to the power y"},
    {"DESC_EXPO_LN", "natural logarithm"},
    {"DESC_EXPO_LOG", "logarithm of y to base x"},
    {"DESC_EXPO_LOG10", "base-10 logarithm"},
    {"DESC_EXPO_NTHROOT", "n-th root of x, x to the power 1/n"},
    {"DESC_EXPO_SQRT", "square root"},
    {"DESC_GAMMA_BETA", "beta function B(x, y)"},
    {"DESC_GAMMA_BETAI", "incomplete beta function B_z(x, y)"},
    {"DESC_GAMMA_BETAREG", "regularised incomplete beta function I_z(x, y)"},
    {"DESC_GAMMA_DIGAMMA", "digamma function, the derivative of ln gamma(x)"},
    {"DESC_GAMMA_GAMMA", "gamma function"},
    {"DESC_GAMMA_GAMMALN", "natural logarithm of the gamma function, for x > 0"},
    {"DESC_GAMMA_GAMMALOW", "lower incomplete gamma function of order x at y"},
    {"DESC_GAMMA_GAMMAP", "regularised lower incomplete gamma P(x, y)"},
    {"DESC_GAMMA_GAMMAQ", "regularised upper incomplete gamma Q(x, y) = 1 - P(x, y)"},
    {"DESC_GAMMA_GAMMAUP", "upper incomplete gamma function of order x at y"},
    {"DESC_HIPER_ACOSECH", "inverse hyperbolic cosecant"},
    {"DESC_HIPER_ACOSH", "inverse hyperbolic cosine, for x >= 1"},
    {"DESC_HIPER_ACOTANH", "inverse hyperbolic cotangent, for |x| > 1"},
    {"DESC_HIPER_ASECH", "inverse hyperbolic secant, for 0 < x <= 1"},
    {"DESC_HIPER_ASINH", "inverse hyperbolic sine"},
    {"DESC_HIPER_ATANH", "inverse hyperbolic tangent, for |x| < 1"},
    {"DESC_HIPER_COSECH", "hyperbolic cosecant"},
    {"DESC_HIPER_COSH", "hyperbolic cosine"},
    {"DESC_HIPER_COTANH", "hyperbolic cotangent"},
    {"DESC_HIPER_SECH", "hyperbolic secant"},
    {"DESC_HIPER_SINH", "hyperbolic sine"},
    {"DESC_HIPER_TANH", "hyperbolic tangent"},
    {"DESC_INTEGRAL_CFRES", "Fresnel cosine integral C(x), of cos(pi t^2 / 2)"},
    {"DESC_INTEGRAL_CFRES1", "Fresnel cosine integral of cos(t^2), times sqrt(2/pi)"},
    {"DESC_INTEGRAL_CFRES2", "Fresnel cosine integral of cos(t)/sqrt(t), over sqrt(2 pi)"},
    {"DESC_INTEGRAL_CHI", "hyperbolic cosine integral Chi(x), for x > 0"},
    {"DESC_INTEGRAL_CI", "cosine integral Ci(x), for x > 0"},
    {"DESC_INTEGRAL_EI", "exponential integral Ei(x), for x > 0"},
    {"DESC_INTEGRAL_EN", "generalised exponential integral E_n(x)"},
    {"DESC_INTEGRAL_SFRES", "Fresnel sine integral S(x), of sin(pi t^2 / 2)"},
    {"DESC_INTEGRAL_SFRES1", "Fresnel sine integral of sin(t^2), times sqrt(2/pi)"},
    {"DESC_INTEGRAL_SFRES2", "Fresnel sine integral of sin(t)/sqrt(t), over sqrt(2 pi)"},
    {"DESC_INTEGRAL_SHI", "hyperbolic sine integral Shi(x)"},
    {"DESC_INTEGRAL_SI", "sine integral Si(x)"},
    {"DESC_OTHERS_ABS", "absolute value"},
    {"DESC_OTHERS_BESSELJ", "Bessel function of the first kind of order n"},
    {"DESC_OTHERS_BESSELY", "Bessel function of the second kind of order n"},
    {"DESC_OTHERS_CEIL", "smallest whole number not below x"},
    {"DESC_OTHERS_FLOOR", "largest whole number not above x"},
    {"DESC_OTHERS_FRAC", "fractional part, with the sign of x"},
    {"DESC_OTHERS_INT", "whole part, truncated toward zero"},
    {"DESC_OTHERS_MAX", "larger of x and y"},
    {"DESC_OTHERS_MIN", "smaller of x and y"},
    {"DESC_OTHERS_MOD", "remainder of x / y, with the sign of x"},
    {"DESC_OTHERS_RAND", "pseudo-random number from x up to y"},
    {"DESC_OTHERS_ROUND", "x rounded to n decimals (0 to 15), halves away from zero"},
    {"DESC_OTHERS_SGN", "sign: -1 below zero, 1 otherwise"},
    {"DESC_TRIGO_ACOS", "arc cosine, in the angle unit"},
    {"DESC_TRIGO_ACOSEC", "arc cosecant, in the angle unit"},
    {"DESC_TRIGO_ACOTAN", "arc cotangent, in the angle unit"},
    {"DESC_TRIGO_ASEC", "arc secant, in the angle unit"},
    {"DESC_TRIGO_ASIN", "arc sine, in the angle unit"},
    {"DESC_TRIGO_ATAN", "arc tangent, in the angle unit"},
    {"DESC_TRIGO_ATAN2", "polar angle of the point with abscissa x and ordinate y"},
    {"DESC_TRIGO_COS", "cosine"},
    {"DESC_TRIGO_COSEC", "cosecant, 1 / sin(x)"},
    {"DESC_TRIGO_COTAN", "cotangent, 1 / tan(x)"},
    {"DESC_TRIGO_COVERS", "coversine, 1 - sin(x)"},
    {"DESC_TRIGO_DTOR", "degrees to radians"},
    {"DESC_TRIGO_EXSEC", "exsecant, sec(x) - 1"},
    {"DESC_TRIGO_GD", "Gudermannian function, in the angle unit"},
    {"DESC_TRIGO_HAVERS", "haversine, (1 - cos(x)) / 2"},
    {"DESC_TRIGO_INVGD", "inverse Gudermannian function"},
    {"DESC_TRIGO_RTOD", "radians to degrees"},
    {"DESC_TRIGO_SEC", "secant, 1 / cos(x)"},
    {"DESC_TRIGO_SIN", "sine"},
    {"DESC_TRIGO_SINC", "sinc, sin(x) / x"},
    {"DESC_TRIGO_TAN", "tangent"},
    {"DESC_TRIGO_VERS", "versine, 1 - cos(x)"},
};

static_assert(std::is_sorted(std::begin(kDescriptions), std::end(kDescriptions),
                             [](const KeyText& a, const KeyText& b) { return a.key < b.key; }));

}  // namespace

const char* describeKey(std::string_view key)
{
    const KeyText* end = std::end(kDescriptions);
    const KeyText* found = std::lower_bound(
        std::begin(kDescriptions), end, key,
        [](const KeyText& entry, std::string_view wanted) { return entry.key < wanted; });
    return found != end && found->key == key ? found->text : nullptr;
}

}  // namespace zuzizi::calc
