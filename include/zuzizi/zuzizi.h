/* QV-Zuzizi: mathematical expression library, public C interface.
 *
 * Conventions:
 * - Every function returns a status (0 success, otherwise one of QV_* below), a count, or nothing;
 *   none of them throws or keeps a reference to caller memory.
 * - Strings are NUL-terminated byte strings compared case-sensitively; a null string counts as the
 *   empty string, and a null output pointer is never written through.
 * - A pack is identified by its name or, when the name is empty, by the caller's integer handle.
 * - While an evaluation runs, state-changing functions return QV_BUSY (the two guarded counts
 *   return -1) and change nothing.
 * - Names are at most 128 characters; listing slots are QV_SLOT_SIZE bytes.
 */
#ifndef ZUZIZI_ZUZIZI_H
#define ZUZIZI_ZUZIZI_H

#include <stdint.h>

#if defined(ZUZIZI_BUILDING)
#define QV_API __attribute__((visibility("default")))
#else
#define QV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. */
enum {
    QV_OK = 0,
    QV_OUT_OF_MEMORY = 1,
    QV_BUSY = 2,
    QV_STOPPED = 3,
    QV_RESERVED_NAME = 16,
    QV_NAME_TOO_LONG = 17,
    QV_FORBIDDEN_CHARACTER = 18,
    QV_IDENTITY_TAKEN = 256,
    QV_PACK_NOT_FOUND = 257,
    QV_SOURCE_NOT_FOUND = 258,
    QV_DESTINATION_NOT_FOUND = 259,
    QV_SAME_PACK = 260,
    QV_SOURCE_EMPTY = 261,
    QV_DESTINATION_EMPTY = 262,
    QV_MERGE_FAILED = 263,
    QV_EMPTY_NAME = 768,
    QV_USER_FUNCTION_NAME = 769,
    QV_EMPTY_EXPRESSION = 770,
    QV_UNBALANCED_PARENTHESES = 771,
    QV_DUPLICATE_NAME = 772,
    QV_STATEMENT_NOT_FOUND = 773,
    QV_EMPTY_TEXT = 774,
    QV_MISSING_EQUALS = 775,
    QV_MISPLACED_SEPARATOR = 776,
    QV_POSITION_OUT_OF_RANGE = 777,
    QV_NAME_IN_BOTH_PACKS = 778,
    QV_BODY_HAS_SEVERAL_STATEMENTS = 780,
    QV_FUNCTION_CYCLE = 781,
    QV_EMPTY_PARENTHESES = 782,
    QV_MINUS_INFINITY = 1024,
    QV_PLUS_INFINITY = 1025,
    QV_NOT_A_NUMBER = 1026,
    QV_DIVISION_BY_ZERO = 1027,
    QV_ROUND_DIGITS_OUT_OF_RANGE = 1028,
    QV_REMAINDER_NOT_WHOLE = 1029,
    QV_ACOSEC_DOMAIN = 1031,
    QV_INTEGER_DIVISION_NOT_WHOLE = 1032,
    QV_SECOND_DECIMAL_POINT = 1033,
    QV_NUMBER_TOO_LONG = 1034,
    QV_UNKNOWN_NAME = 1035,
    QV_FUNCTION_WITHOUT_PARENTHESIS = 1036,
    QV_SYNTAX_ERROR = 1038,
    QV_RAND_BOUNDS_INVERTED = 1039,
    QV_GAMMA_POLE = 1280,
    QV_GAMMA_OVERFLOW = 1281,
    QV_GAMMALN_DOMAIN = 1282,
    QV_GAMMA_SERIES_NOT_CONVERGED = 1284,
    QV_GAMMA_FRACTION_NOT_CONVERGED = 1285,
    QV_GAMMA_LOWER_DOMAIN = 1286,
    QV_GAMMA_UPPER_DOMAIN = 1287,
    QV_BETA_FRACTION_NOT_CONVERGED = 1288,
    QV_BETA_DOMAIN = 1289,
    QV_DIGAMMA_TOO_LARGE = 1290,
    QV_DIGAMMA_TOO_SMALL = 1291,
    QV_DIGAMMA_POLE = 1292,
    QV_DERIVATIVE_WITHOUT_PARENTHESIS = 1301,
    QV_DERIVATIVE_METHOD_REJECTS_KIND = 1302,
    QV_DERIVATIVE_COUNT_BELOW_ONE = 1304,
    QV_DERIVATIVE_PARAMETER_TOO_SMALL = 1305,
    QV_SYNTAX_ERROR_AT_DERIVATIVE = 1306,
    QV_BAD_DECLARATION = 1317,
    QV_EMPTY_PARAMETER = 1318,
    QV_TOO_MANY_PARAMETERS = 1319,
    QV_FUNCTION_IN_USE = 1320,
    QV_SYNTAX_ERROR_AT_COMMA = 1321,
    QV_BASE_OUT_OF_RANGE = 1360,
    QV_DIGIT_NOT_IN_BASE = 1361,
    QV_NO_DIGITS = 1362,
    QV_WIDTH_INVALID = 1363,
    QV_NEGATIVE_OUT_OF_RANGE = 1364,
    QV_NUMERAL_TOO_LARGE = 1365,
    QV_GRAY_NEGATIVE = 1366,
    QV_INTEGRAL_WITHOUT_PARENTHESIS = 1536,
    QV_INTEGRATION_TOLERANCE_TOO_SMALL = 1537,
    QV_INTEGRATION_EXTRA_BELOW_ONE = 1538,
    QV_INTEGRATION_METHOD_UNKNOWN = 1539,
    QV_TRAPEZOID_NOT_CONVERGED = 1540,
    QV_SIMPSON_NOT_CONVERGED = 1541,
    QV_ROMBERG_NOT_CONVERGED = 1542,
    QV_ROMBERG_EQUAL_STEP_FACTORS = 1543,
    QV_INTEGRAL_LIMITS_NOT_INCREASING = 1544,
    QV_SYNTAX_ERROR_AT_INTEGRAL = 1545,
    QV_EI_DOMAIN = 1616,
    QV_EI_NOT_CONVERGED = 1617,
    QV_EN_DOMAIN = 1618,
    QV_EN_NOT_CONVERGED = 1619,
    QV_SI_CI_FRACTION_NOT_CONVERGED = 1620,
    QV_CI_DOMAIN = 1621,
    QV_INTEGRAL_SERIES_NOT_CONVERGED = 1622,
    QV_CHI_DOMAIN = 1623,
    QV_FRESNEL_FAILED = 1624,
};

/* Size of one slot of the user function and constant listings: at most 131 characters plus NUL. */
#define QV_SLOT_SIZE 132

/* Receives the status of a finished evaluation (on the worker thread), or QV_STOPPED from
 * qvStopEvaluation (on the caller's thread). */
typedef void (*EvaluationCallback)(int32_t status);

/* One built-in constant; the caller points name at >= 10 bytes and description at >= 24. */
typedef struct BuiltInConstantInfo {
    int32_t category;
    char* name;
    double value;
    char* description;
} BuiltInConstantInfo;

/* One built-in function; the caller points name at >= 10 bytes and description at >= 24. */
typedef struct BuiltInFunctionInfo {
    int32_t category;
    char* name;
    char* description;
} BuiltInFunctionInfo;

/* A static, NUL-terminated English sentence for a status code ("unknown status" for a code outside
 * the catalogue above). It reads no state: any thread may call it at any time, also while an
 * evaluation runs. */
QV_API const char* qvGetStatusText(int32_t code);

/* Packs. qvDeclarePack: QV_IDENTITY_TAKEN (256) when the identity exists or names a user function
 * or constant, then the name rule (17, 18, 16). qvGetNumPacks: the count, or -1 while busy.
 * qvDeletePack: QV_PACK_NOT_FOUND (257). */
QV_API int32_t qvDeclarePack(int32_t packHandle, const char* packName);
QV_API int32_t qvGetNumPacks(void);
QV_API int32_t qvDeletePack(int32_t packHandle, const char* packName);
QV_API int32_t qvDeleteAllPacks(void);

/* Copy, merge and insert: the first pack is the source, the second the destination. placement -1
 * inserts before the anchor, any other value after it; position 0 selects the anchor by name. */
QV_API int32_t qvCopyPack(int32_t sourceHandle, const char* sourceName, int32_t destinationHandle,
                          const char* destinationName);
QV_API int32_t qvMergePack(int32_t sourceHandle, const char* sourceName, int32_t destinationHandle,
                           const char* destinationName);
QV_API int32_t qvInsertPack(int32_t sourceHandle, const char* sourceName, int32_t destinationHandle,
                            const char* destinationName, int32_t position, const char* anchorName,
                            int32_t placement);

/* Statements: text of the form "name=expression;name=expression" (the last ";" optional; blanks,
 * tabs and line feeds are removed). A refused call changes nothing. qvAddExpression appends the
 * statements (QV_NAME_IN_BOTH_PACKS when a name exists) and resets every value and variable;
 * qvSetExpression replaces the texts of existing statements (QV_STATEMENT_NOT_FOUND otherwise) and
 * keeps the variables. qvSetExpressionCte makes a statement's text a number (not finite: 1024,
 * 1025, 1026); qvSetInitValue sets the value a statement and its variable start from. qvGetValue
 * reads the value of the last evaluation. Every one fails first with QV_PACK_NOT_FOUND. */
QV_API int32_t qvAddExpression(int32_t packHandle, const char* packName, const char* text);
QV_API int32_t qvSetExpression(int32_t packHandle, const char* packName, const char* text);
QV_API int32_t qvSetExpressionCte(int32_t packHandle, const char* packName, const char* name,
                                  double value);
QV_API int32_t qvSetInitValue(int32_t packHandle, const char* packName, const char* name,
                              double value);
QV_API int32_t qvDeleteExpression(int32_t packHandle, const char* packName, const char* name);
QV_API int32_t qvDeleteAllExpressions(int32_t packHandle, const char* packName);
QV_API int32_t qvGetValue(int32_t packHandle, const char* packName, const char* name,
                          double* value);

/* Evaluation: evaluates the pack's statements from the first through `name` on a worker thread.
 * Returns 0 once the worker is started (the callback then receives the status: 257, 773, 781 or
 * any evaluation code), QV_BUSY while an evaluation runs, QV_OUT_OF_MEMORY when no thread could be
 * started (no callback follows). qvStopEvaluation asks the running evaluation to end, waits at
 * most 3.5 s for it and calls the callback with QV_STOPPED; an evaluation stopped inside a
 * derivative or integral makes no callback of its own. */
QV_API int32_t qvEvaluateExpression(EvaluationCallback callback, int32_t packHandle,
                                    const char* packName, const char* name);
QV_API void qvStopEvaluation(void);

/* User functions "f(x,y)=body" (at most three parameters) and user constants "c=body". A
 * declaration that is refused leaves no trace. qvSetFunction and qvSetConstantExpression are one
 * function (a new body), as are qvDeleteFunction and qvDeleteConstant (QV_FUNCTION_IN_USE when
 * another function or constant calls it). Functions that call each other in a cycle are refused
 * at evaluation with QV_FUNCTION_CYCLE. */
QV_API int32_t qvDeclareFunction(const char* declaration);
QV_API int32_t qvSetFunction(const char* name, const char* body);
QV_API int32_t qvDeleteFunction(const char* name);
QV_API int32_t qvDeleteAllFunctions(void);
QV_API int32_t qvGetNumFunctions(void);
/* Lists the user functions in declaration order without waiting for a running evaluation: slot i of
 * heads (at byte QV_SLOT_SIZE * i, qvGetNumFunctions() slots) receives "f(x,y)", or "g()" for a
 * function without parameters, cut to QV_SLOT_SIZE - 1 characters; bodies[i] receives the body of
 * function i with its terminator. The library is not told the sizes of the body buffers: the
 * caller sizes each one for the body it will hold. A null heads, bodies or bodies[i] is not
 * written. Returns 0. */
QV_API int32_t qvGetUserFunctions(char* heads, char** bodies);
QV_API int32_t qvDeclareConstant(const char* declaration);
QV_API int32_t qvSetConstant(const char* name, double value);
QV_API int32_t qvSetConstantExpression(const char* name, const char* body);
QV_API int32_t qvDeleteConstant(const char* name);
QV_API int32_t qvDeleteAllConstants(void);
QV_API int32_t qvGetNumConstants(void);
/* Lists the user constants as qvGetUserFunctions lists the functions: slot i receives the name "c",
 * bodies[i] the body, for qvGetNumConstants() constants; the caller sizes each body buffer for its
 * body. Returns 0, or QV_BUSY while an evaluation runs. */
QV_API int32_t qvGetUserConstants(char* heads, char** bodies);

/* Built-in catalogue; these never look at the busy state. */
QV_API int32_t qvGetNumBuiltInFunctions(void);
QV_API int32_t qvGetNumBuiltInConstants(void);
QV_API void qvGetBuiltInConstants(BuiltInConstantInfo* records);
QV_API void qvGetBuiltInFunctions(BuiltInFunctionInfo* records);

/* Numeral conversion between bases 2 to 16 (digits 0-9 and A-F; a-f are read as A-F). Spaces,
 * tabs and line feeds may stand anywhere in the input, which holds at most 79 characters, blanks
 * included. The result is written most significant digit first and NUL-terminated; a value below
 * the output base keeps two digits ("05", "00"). The first failing check decides the status, and
 * on any failure the output is left as it was. A null input counts as ""; a null output receives
 * nothing, and the status is the one the checks give (0 when the input converts).
 *
 * qvBaseNumConvers rewrites input, a numeral in inputBase, in outputBase. One leading '-' gives the
 * two's complement of the magnitude in width bits (8, 16, 32 or 64); a non-negative numeral is not
 * held to the width. output must hold 65 bytes (64 binary digits and the NUL). Checks, in order:
 * QV_BASE_OUT_OF_RANGE (1360) either base outside 2..16; QV_NUMERAL_TOO_LARGE (1365) input longer
 * than 79 characters; QV_NO_DIGITS (1362) nothing left after blanks and the sign;
 * QV_DIGIT_NOT_IN_BASE (1361) a character that is not a digit of inputBase; QV_NUMERAL_TOO_LARGE
 * (1365) a magnitude above 2^64-1 or with more digits than it, leading zeros counted;
 * QV_WIDTH_INVALID (1363) width not 8, 16, 32 or 64; QV_NEGATIVE_OUT_OF_RANGE (1364) a negative
 * magnitude of 0 or above 2^width-1. QV_BUSY (2) while an evaluation runs. */
QV_API int32_t qvBaseNumConvers(const char* input, int32_t inputBase, char* output,
                                int32_t outputBase, int32_t width);

/* qvGrayConversion writes, in the same base, the reflected binary Gray code of input, an unsigned
 * 32-bit numeral, when mode is 0 or positive, and the number whose Gray code input is when mode is
 * negative. output must hold 33 bytes (32 binary digits and the NUL). Checks, in order:
 * QV_BASE_OUT_OF_RANGE (1360); QV_NUMERAL_TOO_LARGE (1365) input longer than 79 characters;
 * QV_GRAY_NEGATIVE (1366) a leading '-'; QV_NO_DIGITS (1362); QV_DIGIT_NOT_IN_BASE (1361);
 * QV_NUMERAL_TOO_LARGE (1365) above 2^32-1 or more digits than it. QV_BUSY (2) while an
 * evaluation runs. */
QV_API int32_t qvGrayConversion(const char* input, char* output, int32_t base, int32_t mode);

/* Settings; each returns QV_BUSY while an evaluation runs. qvSetAngleMode: 1 selects degrees for
 * the circular functions (the initial setting), any other value radians. */
QV_API int32_t qvSetAngleMode(int32_t mode);
/* Selects the differentiation method: 0 Ridders extrapolation from the initial step `parameter`,
 * 1 central difference with step `parameter`, 2 derivative of the interpolating polynomial through
 * count - 1 samples spaced `parameter` apart (`count` truncated toward zero, saturating beyond the
 * 32-bit range). QV_DERIVATIVE_PARAMETER_TOO_SMALL when `parameter` is below 2.220446049250313e-15
 * or not a number (nothing changes); otherwise the method is stored whatever its value, and for
 * method 2 a count below 1 (NaN included) gives QV_DERIVATIVE_COUNT_BELOW_ONE with the earlier
 * method-2 settings kept. While any other method is selected, every derivative fails with
 * QV_DERIVATIVE_METHOD_REJECTS_KIND. Method 2 takes at most 1048576 samples (count 1048577):
 * a derivative with a larger count fails with QV_OUT_OF_MEMORY before any sample is taken. */
QV_API int32_t qvSetDerivativeMethod(int32_t method, double parameter, double count);
/* Selects the integration method: 0 trapezoid, 1 Simpson, 2 Romberg combining `extra` stages, each
 * with a relative `tolerance` and at most `count` refinement stages (stored whatever its value).
 * QV_INTEGRATION_TOLERANCE_TOO_SMALL when `tolerance` is below 2.220446049250313e-15 or not a number
 * (nothing changes); otherwise the method is stored whatever its value, and for method 2 an `extra`
 * below 1 gives QV_INTEGRATION_EXTRA_BELOW_ONE with the earlier method-2 settings kept. While any
 * other method is selected, every integral fails with QV_INTEGRATION_METHOD_UNKNOWN. */
QV_API int32_t qvSetIntegrationMethod(int32_t method, double tolerance, int32_t count,
                                      int32_t extra);

#ifdef __cplusplus
}
#endif

#endif /* ZUZIZI_ZUZIZI_H */
