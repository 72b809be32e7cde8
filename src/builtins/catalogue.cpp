// The built-in tables: every constant and function the language knows, in listing order.
#include "builtins/catalogue.h"

#include <iterator>

#include "builtins/elementary.h"
#include "builtins/exp_trig_integrals.h"
#include "builtins/fresnel.h"
#include "builtins/gamma_beta.h"

namespace zuzizi {

// ORDER: within each table by category, then by name without regard to case. The host listing, the
// symbol table and the positions a host derives from the counts all follow this order.

// Constants: zeta(3), Backhouse, Bernstein, Catalan, Champernowne, the cube root of 2,
// Copeland-Erdos, Euler-Mascheroni, e, the golden ratio, Euler-Gompertz, Lehmer and pi, each the
// nearest double.
const BuiltInConstantEntry kBuiltInConstants[] = {
    {BuiltInCategory::kOthers, "Apery", 1.2020569031595942, "DESC_CONST_APERY"},
    {BuiltInCategory::kOthers, "Backhouse", 1.4560749485826896, "DESC_CONST_BACKHOUSE"},
    {BuiltInCategory::kOthers, "Berstein", 0.28016949902386912, "DESC_CONST_BERSTEIN"},
    {BuiltInCategory::kOthers, "Catalan", 0.91596559417721901, "DESC_CONST_CATALAN"},
    {BuiltInCategory::kOthers, "Champer", 0.12345678910111213, "DESC_CONST_CHAMPERNOWNE"},
    {BuiltInCategory::kOthers, "Chapter", 1.2599210498948732, "DESC_CONST_CHAPTER"},
    {BuiltInCategory::kOthers, "Coperdo", 0.23571113171923294, "DESC_CONST_COPERDO"},
    {BuiltInCategory::kOthers, "EUMAS", 0.57721566490153287, "DESC_CONST_EUMAS"},
    {BuiltInCategory::kOthers, "EXP1", 2.7182818284590451, "DESC_CONST_EXP1"},
    {BuiltInCategory::kOthers, "GOLDRAT", 1.6180339887498949, "DESC_CONST_GOLDENRATIO"},
    {BuiltInCategory::kOthers, "Gompertz", 0.59634736232319407, "DESC_CONST_GOMPERTZ"},
    {BuiltInCategory::kOthers, "Lehmer", 0.59263271820163621, "DESC_CONST_LEHMER"},
    {BuiltInCategory::kOthers, "PI", 3.1415926535897931, "DESC_CONST_PI"},
    {BuiltInCategory::kOthers, nullptr, 0.0, nullptr},
};

// Functions of one real argument.
const BuiltInFunctionEntry<BuiltInFn1> kBuiltInFunctions1[] = {
    {BuiltInCategory::kTrigo, "acos", builtinAcos, "DESC_TRIGO_ACOS"},
    {BuiltInCategory::kTrigo, "acosec", builtinAcosec, "DESC_TRIGO_ACOSEC"},
    {BuiltInCategory::kTrigo, "acotan", builtinAcotan, "DESC_TRIGO_ACOTAN"},
    {BuiltInCategory::kTrigo, "asec", builtinAsec, "DESC_TRIGO_ASEC"},
    {BuiltInCategory::kTrigo, "asin", builtinAsin, "DESC_TRIGO_ASIN"},
    {BuiltInCategory::kTrigo, "atan", builtinAtan, "DESC_TRIGO_ATAN"},
    {BuiltInCategory::kTrigo, "cos", builtinCos, "DESC_TRIGO_COS"},
    {BuiltInCategory::kTrigo, "cosec", builtinCosec, "DESC_TRIGO_COSEC"},
    {BuiltInCategory::kTrigo, "cotan", builtinCotan, "DESC_TRIGO_COTAN"},
    {BuiltInCategory::kTrigo, "covers", builtinCovers, "DESC_TRIGO_COVERS"},
    {BuiltInCategory::kTrigo, "dtor", builtinDtor, "DESC_TRIGO_DTOR"},
    {BuiltInCategory::kTrigo, "exsec", builtinExsec, "DESC_TRIGO_EXSEC"},
    {BuiltInCategory::kTrigo, "gd", builtinGd, "DESC_TRIGO_GD"},
    {BuiltInCategory::kTrigo, "havers", builtinHavers, "DESC_TRIGO_HAVERS"},
    {BuiltInCategory::kTrigo, "invgd", builtinInvgd, "DESC_TRIGO_INVGD"},
    {BuiltInCategory::kTrigo, "rtod", builtinRtod, "DESC_TRIGO_RTOD"},
    {BuiltInCategory::kTrigo, "sec", builtinSec, "DESC_TRIGO_SEC"},
    {BuiltInCategory::kTrigo, "sin", builtinSin, "DESC_TRIGO_SIN"},
    {BuiltInCategory::kTrigo, "sinc", builtinSinc, "DESC_TRIGO_SINC"},
    {BuiltInCategory::kTrigo, "tan", builtinTan, "DESC_TRIGO_TAN"},
    {BuiltInCategory::kTrigo, "vers", builtinVers, "DESC_TRIGO_VERS"},
    {BuiltInCategory::kHiper, "acosech", builtinAcosech, "DESC_HIPER_ACOSECH"},
    {BuiltInCategory::kHiper, "acosh", builtinAcosh, "DESC_HIPER_ACOSH"},
    {BuiltInCategory::kHiper, "acotanh", builtinAcotanh, "DESC_HIPER_ACOTANH"},
    {BuiltInCategory::kHiper, "asech", builtinAsech, "DESC_HIPER_ASECH"},
    {BuiltInCategory::kHiper, "asinh", builtinAsinh, "DESC_HIPER_ASINH"},
    {BuiltInCategory::kHiper, "atanh", builtinAtanh, "DESC_HIPER_ATANH"},
    {BuiltInCategory::kHiper, "cosech", builtinCosech, "DESC_HIPER_COSECH"},
    {BuiltInCategory::kHiper, "cosh", builtinCosh, "DESC_HIPER_COSH"},
    {BuiltInCategory::kHiper, "cotanh", builtinCotanh, "DESC_HIPER_COTANH"},
    {BuiltInCategory::kHiper, "sech", builtinSech, "DESC_HIPER_SECH"},
    {BuiltInCategory::kHiper, "sinh", builtinSinh, "DESC_HIPER_SINH"},
    {BuiltInCategory::kHiper, "tanh", builtinTanh, "DESC_HIPER_TANH"},
    {BuiltInCategory::kExpo, "exp", builtinExp, "DESC_EXPO_ANTILN"},
    {BuiltInCategory::kExpo, "ln", builtinLn, "DESC_EXPO_LN"},
    {BuiltInCategory::kExpo, "log10", builtinLog10, "DESC_EXPO_LOG10"},
    {BuiltInCategory::kExpo, "sqrt", builtinSqrt, "DESC_EXPO_SQRT"},
    {BuiltInCategory::kGamma, "digamma", builtinDigamma, "DESC_GAMMA_DIGAMMA"},
    {BuiltInCategory::kGamma, "gamma", builtinGamma, "DESC_GAMMA_GAMMA"},
    {BuiltInCategory::kGamma, "gammaln", builtinGammaln, "DESC_GAMMA_GAMMALN"},
    {BuiltInCategory::kIntegral, "CFres", builtinCFres, "DESC_INTEGRAL_CFRES"},
    {BuiltInCategory::kIntegral, "CFres1", builtinCFres1, "DESC_INTEGRAL_CFRES1"},
    {BuiltInCategory::kIntegral, "CFres2", builtinCFres2, "DESC_INTEGRAL_CFRES2"},
    {BuiltInCategory::kIntegral, "Chi", builtinChi, "DESC_INTEGRAL_CHI"},
    {BuiltInCategory::kIntegral, "Ci", builtinCi, "DESC_INTEGRAL_CI"},
    {BuiltInCategory::kIntegral, "Ei", builtinEi, "DESC_INTEGRAL_EI"},
    {BuiltInCategory::kIntegral, "SFres", builtinSFres, "DESC_INTEGRAL_SFRES"},
    {BuiltInCategory::kIntegral, "SFres1", builtinSFres1, "DESC_INTEGRAL_SFRES1"},
    {BuiltInCategory::kIntegral, "SFres2", builtinSFres2, "DESC_INTEGRAL_SFRES2"},
    {BuiltInCategory::kIntegral, "Shi", builtinShi, "DESC_INTEGRAL_SHI"},
    {BuiltInCategory::kIntegral, "Si", builtinSi, "DESC_INTEGRAL_SI"},
    {BuiltInCategory::kOthers, "abs", builtinAbs, "DESC_OTHERS_ABS"},
    {BuiltInCategory::kOthers, "ceil", builtinCeil, "DESC_OTHERS_CEIL"},
    {BuiltInCategory::kOthers, "floor", builtinFloor, "DESC_OTHERS_FLOOR"},
    {BuiltInCategory::kOthers, "frac", builtinFrac, "DESC_OTHERS_FRAC"},
    {BuiltInCategory::kOthers, "int", builtinInt, "DESC_OTHERS_INT"},
    {BuiltInCategory::kOthers, "sgn", builtinSgn, "DESC_OTHERS_SGN"},
    {BuiltInCategory::kOthers, nullptr, nullptr, nullptr},
};

// Functions of two real arguments.
const BuiltInFunctionEntry<BuiltInFn2> kBuiltInFunctions2[] = {
    {BuiltInCategory::kTrigo, "atan2", builtinAtan2, "DESC_TRIGO_ATAN2"},
    {BuiltInCategory::kExpo, "antilog", builtinAntilog, "DESC_EXPO_ANTILOG"},
    {BuiltInCategory::kExpo, "log", builtinLog, "DESC_EXPO_LOG"},
    {BuiltInCategory::kGamma, "beta", builtinBeta, "DESC_GAMMA_BETA"},
    {BuiltInCategory::kGamma, "gammalow", builtinGammalow, "DESC_GAMMA_GAMMALOW"},
    {BuiltInCategory::kGamma, "gammaP", builtinGammaP, "DESC_GAMMA_GAMMAP"},
    {BuiltInCategory::kGamma, "gammaQ", builtinGammaQ, "DESC_GAMMA_GAMMAQ"},
    {BuiltInCategory::kGamma, "gammaup", builtinGammaup, "DESC_GAMMA_GAMMAUP"},
    {BuiltInCategory::kOthers, "max", builtinMax, "DESC_OTHERS_MAX"},
    {BuiltInCategory::kOthers, "min", builtinMin, "DESC_OTHERS_MIN"},
    {BuiltInCategory::kOthers, "mod", builtinMod, "DESC_OTHERS_MOD"},
    {BuiltInCategory::kOthers, "rand", builtinRand, "DESC_OTHERS_RAND"},
    {BuiltInCategory::kOthers, nullptr, nullptr, nullptr},
};

// Functions of a real and an integer argument, the real first.
const BuiltInFunctionEntry<BuiltInFnRealInt> kBuiltInFunctionsRealInt[] = {
    {BuiltInCategory::kExpo, "nthroot", builtinNthroot, "DESC_EXPO_NTHROOT"},
    {BuiltInCategory::kIntegral, "En", builtinEn, "DESC_INTEGRAL_EN"},
    {BuiltInCategory::kOthers, "besselj", builtinBesselj, "DESC_OTHERS_BESSELJ"},
    {BuiltInCategory::kOthers, "bessely", builtinBessely, "DESC_OTHERS_BESSELY"},
    {BuiltInCategory::kOthers, "round", builtinRound, "DESC_OTHERS_ROUND"},
    {BuiltInCategory::kOthers, nullptr, nullptr, nullptr},
};

// Functions of three real arguments.
const BuiltInFunctionEntry<BuiltInFn3> kBuiltInFunctions3[] = {
    {BuiltInCategory::kGamma, "betai", builtinBetai, "DESC_GAMMA_BETAI"},
    {BuiltInCategory::kGamma, "betareg", builtinBetareg, "DESC_GAMMA_BETAREG"},
    {BuiltInCategory::kOthers, nullptr, nullptr, nullptr},
};

// The sizes can be checked here because the initialisers above give each array its full type; the
// header declares the tables with no bound, so std::size does not compile where only that
// declaration is seen, and other code has to rely on the counts or on the terminator. The + 1 is
// the closing record with the null name: 13 constants make 14 records. Adding or removing a
// constant means changing kNumBuiltInConstants in the same edit, or the build stops here. The
// constants are not part of kNumBuiltInFunctions, so this count moves no function position.
static_assert(std::size(kBuiltInConstants) == kNumBuiltInConstants + 1);
// This is the first block of the function listing, so its count is also the zero-based position at
// which the two-argument functions start: entries 0 to 56 are here and atan2 follows at 57. The 57
// is made up of 21 circular, 12 hyperbolic, 4 exponential, 3 gamma, 11 integral and 6 other
// functions. One more function in this table moves the later entries of this table and the whole
// of the other three function tables up by one, so a position kept outside the program would then
// name a different function.
static_assert(std::size(kBuiltInFunctions1) == kNumBuiltInFunctions1 + 1);
// With 57 entries ahead of it, this table takes positions 57 to 68. The comparison is on size
// alone: two swapped rows, or one row replaced by another, still pass, so the order has to be kept
// by hand. Ignoring case matters here: gammalow, gammaP, gammaQ, gammaup is right because l, p, q
// and u ascend, whereas a plain byte comparison would put gammaP and gammaQ before gammalow.
static_assert(std::size(kBuiltInFunctions2) == kNumBuiltInFunctions2 + 1);
// In the listing this table comes before the three-argument one, although the header declares the
// two the other way round. Its start is 57 + 12 = 69, so nthroot is at 69 and round at 73. Code
// that works out a position must add the counts in listing order and not in the order of the
// declarations.
static_assert(std::size(kBuiltInFunctionsRealInt) == kNumBuiltInFunctionsRealInt + 1);
// The last block starts at 57 + 12 + 5 = 74, with betai at 74 and betareg at 75, which agrees with
// the total of 76 in kNumBuiltInFunctions. Like the others, this check counts records without
// looking into them: it does not prove that the last name is null or that no earlier one is.
// countEntries stops at the first null name, so a null name placed early would make it return less
// than the constant while the build still passes, and with no null name at all it would read past
// the end of the array. New rows therefore go above the closing record.
static_assert(std::size(kBuiltInFunctions3) == kNumBuiltInFunctions3 + 1);

}  // namespace zuzizi
