// Status texts, seen from the host.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "zuzizi/zuzizi.h"

namespace {

// Every code of the public header.
constexpr int32_t kCatalogue[] = {
    QV_OK, QV_OUT_OF_MEMORY, QV_BUSY, QV_STOPPED, QV_RESERVED_NAME, QV_NAME_TOO_LONG,
    QV_FORBIDDEN_CHARACTER, QV_IDENTITY_TAKEN, QV_PACK_NOT_FOUND, QV_SOURCE_NOT_FOUND,
    QV_DESTINATION_NOT_FOUND, QV_SAME_PACK, QV_SOURCE_EMPTY, QV_DESTINATION_EMPTY, QV_MERGE_FAILED,
    QV_EMPTY_NAME, QV_USER_FUNCTION_NAME, QV_EMPTY_EXPRESSION, QV_UNBALANCED_PARENTHESES,
    QV_DUPLICATE_NAME, QV_STATEMENT_NOT_FOUND, QV_EMPTY_TEXT, QV_MISSING_EQUALS,
    QV_MISPLACED_SEPARATOR, QV_POSITION_OUT_OF_RANGE, QV_NAME_IN_BOTH_PACKS,
    QV_BODY_HAS_SEVERAL_STATEMENTS, QV_FUNCTION_CYCLE, QV_EMPTY_PARENTHESES, QV_BAD_SERIES,
    QV_MINUS_INFINITY,
    QV_PLUS_INFINITY, QV_NOT_A_NUMBER, QV_DIVISION_BY_ZERO, QV_ROUND_DIGITS_OUT_OF_RANGE,
    QV_REMAINDER_NOT_WHOLE, QV_ACOSEC_DOMAIN, QV_INTEGER_DIVISION_NOT_WHOLE,
    QV_SECOND_DECIMAL_POINT, QV_NUMBER_TOO_LONG, QV_UNKNOWN_NAME, QV_FUNCTION_WITHOUT_PARENTHESIS,
    QV_SYNTAX_ERROR, QV_RAND_BOUNDS_INVERTED, QV_GAMMA_POLE, QV_GAMMA_OVERFLOW, QV_GAMMALN_DOMAIN,
    QV_GAMMA_SERIES_NOT_CONVERGED, QV_GAMMA_FRACTION_NOT_CONVERGED, QV_GAMMA_LOWER_DOMAIN,
    QV_GAMMA_UPPER_DOMAIN, QV_BETA_FRACTION_NOT_CONVERGED, QV_BETA_DOMAIN, QV_DIGAMMA_TOO_LARGE,
    QV_DIGAMMA_TOO_SMALL, QV_DIGAMMA_POLE, QV_DERIVATIVE_WITHOUT_PARENTHESIS,
    QV_DERIVATIVE_METHOD_REJECTS_KIND, QV_DERIVATIVE_COUNT_BELOW_ONE,
    QV_DERIVATIVE_PARAMETER_TOO_SMALL, QV_SYNTAX_ERROR_AT_DERIVATIVE, QV_BAD_DECLARATION,
    QV_EMPTY_PARAMETER, QV_TOO_MANY_PARAMETERS, QV_FUNCTION_IN_USE, QV_SYNTAX_ERROR_AT_COMMA,
    QV_BASE_OUT_OF_RANGE, QV_DIGIT_NOT_IN_BASE, QV_NO_DIGITS, QV_WIDTH_INVALID,
    QV_NEGATIVE_OUT_OF_RANGE, QV_NUMERAL_TOO_LARGE, QV_GRAY_NEGATIVE,
    QV_INTEGRAL_WITHOUT_PARENTHESIS, QV_INTEGRATION_TOLERANCE_TOO_SMALL,
    QV_INTEGRATION_EXTRA_BELOW_ONE, QV_INTEGRATION_METHOD_UNKNOWN, QV_TRAPEZOID_NOT_CONVERGED,
    QV_SIMPSON_NOT_CONVERGED, QV_ROMBERG_NOT_CONVERGED, QV_ROMBERG_EQUAL_STEP_FACTORS,
    QV_INTEGRAL_LIMITS_NOT_INCREASING, QV_SYNTAX_ERROR_AT_INTEGRAL, QV_EI_DOMAIN,
    QV_EI_NOT_CONVERGED, QV_EN_DOMAIN, QV_EN_NOT_CONVERGED, QV_SI_CI_FRACTION_NOT_CONVERGED,
    QV_CI_DOMAIN, QV_INTEGRAL_SERIES_NOT_CONVERGED, QV_CHI_DOMAIN, QV_FRESNEL_FAILED,
};

// Walks the hand-written kCatalogue, so a code added to the public header is covered only once it
// is listed there too. Listing a code twice fails as well, since its sentence would already be in
// the set.
TEST(StatusTexts, EveryCatalogueCodeHasItsOwnSentence)
{
    std::set<std::string> seen;
    for (int32_t code : kCatalogue) {
        SCOPED_TRACE(code);
        const char* text = qvGetStatusText(code);
        // Has to end the test on failure, because building a std::string from a null pointer is
        // undefined.
        ASSERT_NE(text, nullptr);
        const std::string sentence = text;
        EXPECT_NE(sentence, "unknown status");
        // Guards the next line, as back() on an empty string is undefined, and also rejects a
        // sentence that is nothing but its full stop.
        ASSERT_GE(sentence.size(), 2u);
        EXPECT_EQ(sentence.back(), '.');
        // insert reports false in `second` when the sentence is already present, which is how two
        // codes with the same text are caught.
        EXPECT_TRUE(seen.insert(sentence).second) << "shared with another code: " << sentence;
        // Both sides are const char*, so this compares addresses, not characters: a second call
        // has to return the very same pointer.
        EXPECT_EQ(qvGetStatusText(code), text) << "the text is static";
    }
}

TEST(StatusTexts, CodesOutsideTheCatalogueAreUnknown)
{
    // 512 and 513 stay inside the symbol tables; 1030 and 1037 are gaps of the catalogue.
    for (int32_t code : {-1, 4, 15, 512, 513, 779, 1030, 1037, 1303, 1625, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(qvGetStatusText(code), "unknown status");
    }
}

// The sentence of each refusal covers the situation that gave it: a function named like another
// function's parameter (769), a name the pack already has (778).
TEST(StatusTexts, NameTheSituationTheyReport)
{
    // The parameter x matters here, not the body: it is what the function x(t) collides with
    // below.
    ASSERT_EQ(qvDeclareFunction("f(x)=x^2"), 0);
    // There is no fixture to clear the workspace, so this relies on earlier tests having deleted
    // their packs.
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "a=1"), 0);
    const int32_t parameter = qvDeclareFunction("x(t)=t");
    // The text differs from the stored "a=1", but the name alone decides the refusal.
    const int32_t again = qvAddExpression(0, "P", "a=2");
    // Both statuses are kept and the workspace is emptied before they are asserted. A failing
    // ASSERT leaves the test at once, and would otherwise leave f and P behind for later tests in
    // the process.
    EXPECT_EQ(qvDeleteAllPacks(), 0);
    EXPECT_EQ(qvDeleteAllFunctions(), 0);
    ASSERT_EQ(parameter, 769);
    // Looks for a fragment, so the sentence can be reworded as long as it still mentions the
    // parameter.
    EXPECT_NE(std::string(qvGetStatusText(parameter)).find("parameter"), std::string::npos);
    ASSERT_EQ(again, 778);
    EXPECT_NE(std::string(qvGetStatusText(again)).find("pack already has"), std::string::npos);
}

}  // namespace
