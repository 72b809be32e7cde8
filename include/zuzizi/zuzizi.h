/**
 * @file zuzizi.h
 * @brief QV-Zuzizi: mathematical expression library, public C interface.
 *
 * Conventions:
 * - Every function returns a status (#QV_OK, otherwise one of the status codes), a count, or
 *   nothing; none of them throws or keeps a reference to caller memory.
 * - Strings are NUL-terminated byte strings compared case-sensitively; a null string counts as the
 *   empty string, and a null output pointer is never written through.
 * - A pack is identified by its name or, when the name is empty, by the caller's integer handle.
 * - While an evaluation runs, state-changing functions return #QV_BUSY (the two guarded counts
 *   return -1) and change nothing.
 * - Any thread may call any function. A state-changing function owns the workspace for its whole
 *   call, and so does an evaluation from its request until just before its callback; readers
 *   (qvGetValue(), the counts, the listings, qvGetFailure()) share it with each other. A call that
 *   finds the workspace owned in a way that excludes it returns #QV_BUSY (-1 for a count) at once,
 *   changing nothing; no call waits for another. qvGetNumFunctions(), qvGetUserFunctions() and
 *   qvGetUserFunctionBodySize() answer during an evaluation, and are refused only while a
 *   state-changing function runs on another thread.
 * - Names follow two rules. A name the library stores (a pack, statement, user function, constant
 *   or parameter) is 1 to 128 characters: an ASCII letter or '_', then letters, digits and '_'.
 *   An expression reads a name as letters and '_' followed by an optional run of digits, and an
 *   'E' followed by anything but a letter as the exponent operator: "x1y" is x1 times y and "E2"
 *   is E and 2. A statement named "x1y" is accepted (qvAddExpression() returns 0), yet no
 *   expression can name it and evaluating it fails (1035 at x1): put the digits of a name last.
 * - Listing slots are #QV_SLOT_SIZE bytes.
 * - Checks run in the order given; the first failing one decides the status.
 */
#ifndef ZUZIZI_ZUZIZI_H
#define ZUZIZI_ZUZIZI_H

#include <stdint.h>

#include "zuzizi/zuzizi_version.h"

/** Marks the exported functions: default visibility while the library itself is built. */
#if defined(ZUZIZI_BUILDING)
#define QV_API __attribute__((visibility("default")))
#else
#define QV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Status codes: 0 is success, every other value a failure. */
enum {
    /** Success. */
    QV_OK = 0,
    /** Memory is exhausted. */
    QV_OUT_OF_MEMORY = 1,
    /** An evaluation is running; nothing was changed. */
    QV_BUSY = 2,
    /** The evaluation was stopped. */
    QV_STOPPED = 3,
    /** The name is reserved for a built-in constant, a built-in function or the E operator. */
    QV_RESERVED_NAME = 16,
    /** A name is longer than 128 characters. */
    QV_NAME_TOO_LONG = 17,
    /** A name or expression holds a character that is not allowed. */
    QV_FORBIDDEN_CHARACTER = 18,
    /** A pack, user function or user constant with that identity already exists. */
    QV_IDENTITY_TAKEN = 256,
    /** No pack, user function or user constant has that identity. */
    QV_PACK_NOT_FOUND = 257,
    /** The source pack does not exist. */
    QV_SOURCE_NOT_FOUND = 258,
    /** The destination pack does not exist. */
    QV_DESTINATION_NOT_FOUND = 259,
    /** The source and destination are the same pack. */
    QV_SAME_PACK = 260,
    /** The source pack has no statements. */
    QV_SOURCE_EMPTY = 261,
    /** The destination pack has no statements. */
    QV_DESTINATION_EMPTY = 262,
    /** The merge failed. */
    QV_MERGE_FAILED = 263,
    /** A statement name is empty. */
    QV_EMPTY_NAME = 768,
    /** The name belongs to a user function or user constant. */
    QV_USER_FUNCTION_NAME = 769,
    /** An expression or function body is empty. */
    QV_EMPTY_EXPRESSION = 770,
    /** The parentheses do not balance. */
    QV_UNBALANCED_PARENTHESES = 771,
    /** The same name occurs twice in one statement text. */
    QV_DUPLICATE_NAME = 772,
    /** The pack has no statement with that name. */
    QV_STATEMENT_NOT_FOUND = 773,
    /** The statement text is empty. */
    QV_EMPTY_TEXT = 774,
    /** The statement text has no "=". */
    QV_MISSING_EQUALS = 775,
    /** "=" and ";" do not alternate. */
    QV_MISPLACED_SEPARATOR = 776,
    /** The insert position lies outside the destination's statements. */
    QV_POSITION_OUT_OF_RANGE = 777,
    /** A statement name exists in both packs. */
    QV_NAME_IN_BOTH_PACKS = 778,
    /** A function or constant body holds more than one statement. */
    QV_BODY_HAS_SEVERAL_STATEMENTS = 780,
    /** The user functions call each other in a cycle. */
    QV_FUNCTION_CYCLE = 781,
    /** An expression holds an empty pair of parentheses. */
    QV_EMPTY_PARENTHESES = 782,
    /** A series needs a count of at least 0 and, unless it is empty, its three arrays; its
     * threads number 0 to 256. */
    QV_BAD_SERIES = 783,
    /** A warning of qvGetCheckWarning(): a statement name reads as several names in expressions
     *  (letters and underscores first, digits last: "x1y" reads as x1 times y). */
    QV_NAME_READ_AS_SEVERAL = 784,
    /** A value is minus infinity. */
    QV_MINUS_INFINITY = 1024,
    /** A value is plus infinity. */
    QV_PLUS_INFINITY = 1025,
    /** A value is not a number, or a built-in's argument is outside its domain. */
    QV_NOT_A_NUMBER = 1026,
    /** Division by zero. */
    QV_DIVISION_BY_ZERO = 1027,
    /** round takes a digit count from 0 to 15. */
    QV_ROUND_DIGITS_OUT_OF_RANGE = 1028,
    /** The remainder operator needs whole numbers. */
    QV_REMAINDER_NOT_WHOLE = 1029,
    /** acosec needs an argument of magnitude at least 1. */
    QV_ACOSEC_DOMAIN = 1031,
    /** Integer division needs whole numbers. */
    QV_INTEGER_DIVISION_NOT_WHOLE = 1032,
    /** A number has a second decimal point. */
    QV_SECOND_DECIMAL_POINT = 1033,
    /** A number is longer than 64 characters. */
    QV_NUMBER_TOO_LONG = 1034,
    /** A name is neither built in nor defined in the pack. */
    QV_UNKNOWN_NAME = 1035,
    /** A function name is not followed by "(", "'" or "\$". */
    QV_FUNCTION_WITHOUT_PARENTHESIS = 1036,
    /** Syntax error. */
    QV_SYNTAX_ERROR = 1038,
    /** rand needs an upper bound above its lower bound. */
    QV_RAND_BOUNDS_INVERTED = 1039,
    /** gamma is not defined at zero or a negative whole number. */
    QV_GAMMA_POLE = 1280,
    /** gamma of an argument above 171 overflows. */
    QV_GAMMA_OVERFLOW = 1281,
    /** gammaln needs an argument above 2^-52. */
    QV_GAMMALN_DOMAIN = 1282,
    /** The incomplete gamma series did not converge. */
    QV_GAMMA_SERIES_NOT_CONVERGED = 1284,
    /** The incomplete gamma continued fraction did not converge. */
    QV_GAMMA_FRACTION_NOT_CONVERGED = 1285,
    /** gammaP and gammalow need x at least 0 and a above 0. */
    QV_GAMMA_LOWER_DOMAIN = 1286,
    /** gammaQ and gammaup need x at least 0 and a above 0. */
    QV_GAMMA_UPPER_DOMAIN = 1287,
    /** The incomplete beta continued fraction did not converge. */
    QV_BETA_FRACTION_NOT_CONVERGED = 1288,
    /** betareg and betai need x from 0 to 1. */
    QV_BETA_DOMAIN = 1289,
    /** digamma takes arguments up to 2147483647. */
    QV_DIGAMMA_TOO_LARGE = 1290,
    /** digamma takes arguments from -2147483647. */
    QV_DIGAMMA_TOO_SMALL = 1291,
    /** digamma is not defined at zero or a negative whole number. */
    QV_DIGAMMA_POLE = 1292,
    /** The derivative mark "'" is not followed by "(". */
    QV_DERIVATIVE_WITHOUT_PARENTHESIS = 1301,
    /** The differentiation method does not accept this function. */
    QV_DERIVATIVE_METHOD_REJECTS_KIND = 1302,
    /** The differentiation count is below 1. */
    QV_DERIVATIVE_COUNT_BELOW_ONE = 1304,
    /** The differentiation parameter is below 2.220446049250313e-15. */
    QV_DERIVATIVE_PARAMETER_TOO_SMALL = 1305,
    /** Syntax error at a derivative mark "'". */
    QV_SYNTAX_ERROR_AT_DERIVATIVE = 1306,
    /** The declaration is not of the form name(parameters)=body. */
    QV_BAD_DECLARATION = 1317,
    /** The parameter list holds an empty parameter. */
    QV_EMPTY_PARAMETER = 1318,
    /** A function takes at most three parameters and one statement. */
    QV_TOO_MANY_PARAMETERS = 1319,
    /** Another function or constant calls this one, so it cannot be deleted. */
    QV_FUNCTION_IN_USE = 1320,
    /** Syntax error at ",". */
    QV_SYNTAX_ERROR_AT_COMMA = 1321,
    /** A host function needs a function pointer and a parameter count from 0 to 3. */
    QV_BAD_HOST_FUNCTION = 1322,
    /** A base is outside 2 to 16. */
    QV_BASE_OUT_OF_RANGE = 1360,
    /** A character is not a digit of the base. */
    QV_DIGIT_NOT_IN_BASE = 1361,
    /** The numeral has no digits. */
    QV_NO_DIGITS = 1362,
    /** The width is not 8, 16, 32 or 64. */
    QV_WIDTH_INVALID = 1363,
    /** A negative numeral is zero or too large for the width. */
    QV_NEGATIVE_OUT_OF_RANGE = 1364,
    /** The numeral is too large. */
    QV_NUMERAL_TOO_LARGE = 1365,
    /** Gray conversion takes no minus sign. */
    QV_GRAY_NEGATIVE = 1366,
    /** The integral mark "\$" is not followed by "(". */
    QV_INTEGRAL_WITHOUT_PARENTHESIS = 1536,
    /** The integration tolerance is below 2.220446049250313e-15. */
    QV_INTEGRATION_TOLERANCE_TOO_SMALL = 1537,
    /** The Romberg extrapolation count is below 1. */
    QV_INTEGRATION_EXTRA_BELOW_ONE = 1538,
    /** The integration method is not 0, 1 or 2. */
    QV_INTEGRATION_METHOD_UNKNOWN = 1539,
    /** Trapezoid integration did not meet its tolerance. */
    QV_TRAPEZOID_NOT_CONVERGED = 1540,
    /** Simpson integration did not meet its tolerance. */
    QV_SIMPSON_NOT_CONVERGED = 1541,
    /** Romberg integration did not meet its tolerance. */
    QV_ROMBERG_NOT_CONVERGED = 1542,
    /** Romberg extrapolation met two equal step factors. */
    QV_ROMBERG_EQUAL_STEP_FACTORS = 1543,
    /** The lower limit of an integral is not below its upper limit. */
    QV_INTEGRAL_LIMITS_NOT_INCREASING = 1544,
    /** Syntax error at an integral mark "\$". */
    QV_SYNTAX_ERROR_AT_INTEGRAL = 1545,
    /** Ei needs an argument above 0. */
    QV_EI_DOMAIN = 1616,
    /** The Ei series did not converge. */
    QV_EI_NOT_CONVERGED = 1617,
    /** En needs n and x at least 0, and x above 0 when n is 0 or 1. */
    QV_EN_DOMAIN = 1618,
    /** En did not converge. */
    QV_EN_NOT_CONVERGED = 1619,
    /** The Si/Ci continued fraction did not converge. */
    QV_SI_CI_FRACTION_NOT_CONVERGED = 1620,
    /** Ci needs an argument above 2^-52. */
    QV_CI_DOMAIN = 1621,
    /** The Si, Ci, Shi or Chi power series did not converge. */
    QV_INTEGRAL_SERIES_NOT_CONVERGED = 1622,
    /** Chi needs an argument above 2^-52. */
    QV_CHI_DOMAIN = 1623,
    /** A Fresnel integral did not converge, or its argument is negative. */
    QV_FRESNEL_FAILED = 1624,
    /** The buffer is smaller than the workspace text. */
    QV_TEXT_BUFFER_TOO_SMALL = 1792,
    /** The workspace text would be longer than 2147483646 bytes. */
    QV_WORKSPACE_TEXT_TOO_LONG = 1793,
    /** The workspace text has a version this library does not know. */
    QV_UNKNOWN_WORKSPACE_VERSION = 1794,
    /** A line of the workspace text is not of its form. */
    QV_BAD_WORKSPACE_LINE = 1795,
    /** A host function the workspace text uses is not declared with that parameter count. */
    QV_MISSING_HOST_FUNCTION = 1796,
};

/** Size of one slot of the user function and constant listings: at most 131 characters plus NUL. */
#define QV_SLOT_SIZE 132

/**
 * Receives the status of a finished evaluation (on the worker thread), or #QV_STOPPED from
 * qvStopEvaluation() (on the caller's thread).
 * @param status 0, or the status the evaluation failed with.
 */
typedef void (*EvaluationCallback)(int32_t status);

/** One built-in constant, filled by qvGetBuiltInConstants(). */
typedef struct BuiltInConstantInfo {
    int32_t category;  /**< Category number of the catalogue. */
    char* name;        /**< Caller's buffer of at least 10 bytes; receives the name. */
    double value;      /**< The constant's value. */
    char* description; /**< Caller's buffer of at least 24 bytes; receives the description key. */
} BuiltInConstantInfo;

/** One built-in function, filled by qvGetBuiltInFunctions(). */
typedef struct BuiltInFunctionInfo {
    int32_t category;  /**< Category number of the catalogue. */
    char* name;        /**< Caller's buffer of at least 10 bytes; receives the name. */
    char* description; /**< Caller's buffer of at least 24 bytes; receives the description key. */
} BuiltInFunctionInfo;

/**
 * A static English sentence for a status code. It reads no state: any thread may call it at any
 * time, also while an evaluation runs.
 * @param code A status code.
 * @return The sentence, "unknown status" for a code outside the catalogue; never null.
 */
QV_API const char* qvGetStatusText(int32_t code);

/**
 * The version of the library actually loaded, to compare with the #ZUZIZI_VERSION_NUMBER the host
 * was built with. It reads no state: any thread may call it at any time.
 * @param[out] number Receives the version number, major * 10000 + minor * 100 + patch; not written
 *             when null.
 * @param[out] text Receives a static "major.minor.patch" string; not written when null.
 * @return 0.
 */
QV_API int32_t qvGetVersion(int32_t* number, const char** text);

/** @name Packs */
/** @{ */
/**
 * Appends a new, empty pack.
 * @param packHandle The pack's handle, its identity when @p packName is empty.
 * @param packName The pack's name.
 * @return 0; #QV_IDENTITY_TAKEN (256) when the identity exists or names a user function or
 *         constant, then the name rule (17, 18, 16); #QV_BUSY.
 */
QV_API int32_t qvDeclarePack(int32_t packHandle, const char* packName);
/**
 * @return The number of packs, or -1 while an evaluation runs.
 */
QV_API int32_t qvGetNumPacks(void);
/**
 * Deletes a pack with its statements.
 * @param packHandle The pack's handle, its identity when @p packName is empty.
 * @param packName The pack's name.
 * @return 0; #QV_PACK_NOT_FOUND (257); #QV_BUSY.
 */
QV_API int32_t qvDeletePack(int32_t packHandle, const char* packName);
/**
 * Deletes every pack.
 * @return 0; #QV_BUSY.
 */
QV_API int32_t qvDeleteAllPacks(void);
/** @} */

/**
 * @name Copy, merge and insert
 * The first pack is the source, the second the destination. Each fails first with
 * #QV_SOURCE_NOT_FOUND (258), #QV_DESTINATION_NOT_FOUND (259), #QV_SAME_PACK (260) and
 * #QV_SOURCE_EMPTY (261), and returns #QV_BUSY while an evaluation runs.
 */
/** @{ */
/**
 * Replaces the destination's statements and variables by copies of the source's.
 * @param sourceHandle The source's handle.
 * @param sourceName The source's name.
 * @param destinationHandle The destination's handle.
 * @param destinationName The destination's name.
 * @return 0, the codes above, or a statement code of the rebuilt destination.
 */
QV_API int32_t qvCopyPack(int32_t sourceHandle, const char* sourceName, int32_t destinationHandle,
                          const char* destinationName);
/**
 * Gives the destination's statements the texts of the source's statements of the same names.
 * @param sourceHandle The source's handle.
 * @param sourceName The source's name.
 * @param destinationHandle The destination's handle.
 * @param destinationName The destination's name.
 * @return 0, the codes above, #QV_DESTINATION_EMPTY (262), #QV_MERGE_FAILED (263) when a source
 *         statement is missing from the destination (nothing changes).
 */
QV_API int32_t qvMergePack(int32_t sourceHandle, const char* sourceName, int32_t destinationHandle,
                           const char* destinationName);
/**
 * Inserts the source's statements next to an anchor statement of the destination; an empty
 * destination receives a copy of the source.
 * @param sourceHandle The source's handle.
 * @param sourceName The source's name.
 * @param destinationHandle The destination's handle.
 * @param destinationName The destination's name.
 * @param position 1-based position of the anchor, or 0 to select it by @p anchorName.
 * @param anchorName Name of the anchor when @p position is 0.
 * @param placement -1 inserts before the anchor, any other value after it.
 * @return 0, the codes above, #QV_POSITION_OUT_OF_RANGE (777), #QV_STATEMENT_NOT_FOUND (773) no
 *         anchor of that name, #QV_NAME_IN_BOTH_PACKS (778).
 */
QV_API int32_t qvInsertPack(int32_t sourceHandle, const char* sourceName, int32_t destinationHandle,
                            const char* destinationName, int32_t position, const char* anchorName,
                            int32_t placement);
/** @} */

/**
 * @name Statements
 * Statement text has the form "name=expression;name=expression" (the last ";" optional; blanks,
 * tabs and line feeds are removed). "=" appears only after each statement's name: an assignment
 * inside an expression ("y=2+x=3") is refused with #QV_MISPLACED_SEPARATOR. Only the shape and the
 * characters are checked here; syntax and unknown names show at evaluation, or beforehand through
 * qvCheckExpression(). A refused call changes nothing. qvSetExpressionCte() changes the input: the
 * statement's text becomes the number, written with 15 significant digits and read back through
 * the E operator, so 0.30000000000000004 becomes 0.3, subnormal numbers lose digits and the
 * smallest read back as 0. qvSetInitValue() leaves the text and sets the exact value the statement
 * and its variable start from: with "n=n+1", qvSetInitValue(...,41) evaluates to 42 while
 * qvSetExpressionCte(...,41) makes n 41. qvGetValue() reads the value of the last evaluation; like
 * every guarded export it returns #QV_BUSY while an evaluation runs, so read after the callback. A
 * statement may not be named like a user function or constant (#QV_USER_FUNCTION_NAME). Every one
 * fails first with #QV_PACK_NOT_FOUND (257) and returns #QV_BUSY while an evaluation runs.
 */
/** @{ */
/**
 * Appends the statements of @p text and resets every value and variable of the pack.
 * @param packHandle The pack's handle.
 * @param packName The pack's name.
 * @param text The statement text.
 * @return 0; the text codes (774, 775, 776), the name codes (768, 17, 18, 16, 769, 772), the
 *         expression codes (770, 18, 771, 782), #QV_NAME_IN_BOTH_PACKS (778) when a name exists.
 */
QV_API int32_t qvAddExpression(int32_t packHandle, const char* packName, const char* text);
/**
 * Replaces the texts of existing statements and keeps the variables.
 * @param packHandle The pack's handle.
 * @param packName The pack's name.
 * @param text The statement text.
 * @return 0; the codes of qvAddExpression(), #QV_STATEMENT_NOT_FOUND (773) for a name the pack
 *         lacks.
 */
QV_API int32_t qvSetExpression(int32_t packHandle, const char* packName, const char* text);
/**
 * Makes a statement's text a number.
 * @param packHandle The pack's handle.
 * @param packName The pack's name.
 * @param name The statement's name.
 * @param value The number, written with "%.15G".
 * @return 0; #QV_STATEMENT_NOT_FOUND (773); 1024, 1025 or 1026 when @p value is not finite.
 */
QV_API int32_t qvSetExpressionCte(int32_t packHandle, const char* packName, const char* name,
                                  double value);
/**
 * Sets the value a statement and its variable start the next evaluation from.
 * @param packHandle The pack's handle.
 * @param packName The pack's name.
 * @param name The statement's name.
 * @param value The initial value.
 * @return 0; #QV_STATEMENT_NOT_FOUND (773).
 */
QV_API int32_t qvSetInitValue(int32_t packHandle, const char* packName, const char* name,
                              double value);
/**
 * Deletes one statement.
 * @param packHandle The pack's handle.
 * @param packName The pack's name.
 * @param name The statement's name.
 * @return 0; #QV_STATEMENT_NOT_FOUND (773).
 */
QV_API int32_t qvDeleteExpression(int32_t packHandle, const char* packName, const char* name);
/**
 * Deletes every statement of a pack.
 * @param packHandle The pack's handle.
 * @param packName The pack's name.
 * @return 0.
 */
QV_API int32_t qvDeleteAllExpressions(int32_t packHandle, const char* packName);
/**
 * Reads the value a statement received in the last evaluation.
 * @param packHandle The pack's handle.
 * @param packName The pack's name.
 * @param name The statement's name.
 * @param[out] value Receives the value; not written on failure.
 * @return 0; #QV_STATEMENT_NOT_FOUND (773).
 */
QV_API int32_t qvGetValue(int32_t packHandle, const char* packName, const char* name,
                          double* value);
/**
 * The size of the buffer a statement's text needs in qvGetExpressionText().
 * @param packHandle The pack's handle.
 * @param packName The pack's name.
 * @param name The statement's name.
 * @param[out] size Receives the size in bytes, terminator included; not written when null.
 * @return 0; #QV_STATEMENT_NOT_FOUND (773).
 */
QV_API int32_t qvGetExpressionTextSize(int32_t packHandle, const char* packName, const char* name,
                                       int32_t* size);
/**
 * Copies a statement's text as the library stores it: blanks removed and a "+" after the
 * exponent operator dropped, the text in which qvGetFailure() counts its offsets.
 * @param packHandle The pack's handle.
 * @param packName The pack's name.
 * @param name The statement's name.
 * @param[out] text A buffer of @p size bytes; receives the text, cut to @p size - 1 characters,
 *             and its terminator. Not written when null or when @p size is below 1.
 * @param size The buffer's size: qvGetExpressionTextSize() gives the size that holds it all.
 * @return 0; #QV_STATEMENT_NOT_FOUND (773).
 */
QV_API int32_t qvGetExpressionText(int32_t packHandle, const char* packName, const char* name,
                                   char* text, int32_t size);
/** @} */

/** @name Evaluation */
/** @{ */
/**
 * Evaluates the pack's statements from the first through @p name on a worker thread, which the
 * first request starts and which then waits for the next request.
 * @param callback Receives the status when the evaluation ends: 0, 257, 773, #QV_FUNCTION_CYCLE
 *        (781) or an evaluation code.
 * @param packHandle The pack's handle.
 * @param packName The pack's name.
 * @param name The target statement.
 * @return 0 once the worker has the request; #QV_BUSY while an evaluation runs;
 *         #QV_OUT_OF_MEMORY when no thread could be started (no callback follows these two).
 */
QV_API int32_t qvEvaluateExpression(EvaluationCallback callback, int32_t packHandle,
                                    const char* packName, const char* name);
/**
 * Asks the running evaluation to end, waits at most 3.5 s for it and calls the callback with
 * #QV_STOPPED. The evaluation looks at the request in the loops of derivatives and integrals, each
 * time a host function returns, and between the items of a series; stopped there, it ends with
 * #QV_STOPPED and makes no callback of its own. Plain arithmetic does not look at the request: an
 * evaluation that outlasts the wait reports its own status later. A stop after the evaluation has
 * ended still calls the last evaluation's callback with #QV_STOPPED: a second report of an
 * evaluation that already reported its own status (a further stop calls nothing).
 */
QV_API void qvStopEvaluation(void);
/**
 * Evaluates a pack once per value of its variable: for each i in order, does what
 * qvSetExpressionCte(packHandle, packName, variable, values[i]) followed by an evaluation through
 * @p target does, and stores the target's value in results[i] and the item's status in
 * statuses[i]. A failing item stores NaN and its status, and the series goes on; afterwards the
 * variable holds the last value set.
 * @param callback Called once, at the end: 0 once every item was evaluated, whatever their
 *        statuses; #QV_PACK_NOT_FOUND, #QV_STATEMENT_NOT_FOUND (target or variable) or the code
 *        qvSetExpressionCte gives a non-finite value, the first of them in that order, when the
 *        series cannot start (then nothing is evaluated and the arrays are not written). After
 *        qvStopEvaluation only the stop reports (#QV_STOPPED); the items not reached hold NaN and
 *        #QV_STOPPED.
 * @param packHandle The pack's handle.
 * @param packName The pack's name.
 * @param target The statement whose value each item gives.
 * @param variable The statement set to each value.
 * @param values The @p count values, read on the worker thread.
 * @param count The number of items; 0 evaluates nothing and needs no arrays.
 * @param[out] results Receives @p count values, written on the worker thread.
 * @param[out] statuses Receives @p count statuses, written on the worker thread.
 * @return 0 once the worker has the request; #QV_BUSY while an evaluation runs;
 *         #QV_OUT_OF_MEMORY when no thread could be started; #QV_BAD_SERIES (783) when @p count
 *         is negative or, with a count above 0, an array is null. No callback follows these.
 * The three arrays must stay valid and untouched until the callback, or after a stop until the
 * library is idle again (qvGetNumPacks no longer returns -1; usually at once, since
 * qvStopEvaluation waits for the worker).
 *
 * With qvSetSeriesThreads() above 1 the items may be shared out over that many threads, the
 * worker included; the results, the statuses and what the pack holds afterwards (the last item's
 * values and variables, the last value's text) are those of the series in sequence, bit for bit.
 * A series is shared only when no item can see what another left: every variable the statements
 * up to @p target read, and the bodies of the user functions and constants they reach, is assigned
 * earlier in the same evaluation or never assigned by it; nothing reaches rand; and every host
 * function reached was declared with #QV_HOST_THREAD_SAFE. Otherwise, and for fewer than 1024
 * items per thread, the series runs on the worker alone, exactly as with one thread. The first
 * item always runs alone (it compiles what the others run); a series whose first items fail before
 * the assignment that creates a variable runs alone until one gets past it (16 items at most).
 * After a stop on several threads the items not reached need not be the last ones. The internal
 * variables of user functions (qvSaveWorkspace() writes them) hold the last call's arguments as in
 * sequence unless the last 65 items all fail; then they may hold those of an earlier call.
 */
QV_API int32_t qvEvaluateSeries(EvaluationCallback callback, int32_t packHandle,
                                const char* packName, const char* target, const char* variable,
                                const double* values, int32_t count, double* results,
                                int32_t* statuses);
/**
 * Sets how many threads a series may share its items over, the worker included (see
 * qvEvaluateSeries()). 1 at start-up, so that a host that depends on one evaluation thread sees
 * none other; 0 selects the number of processors the process may run on. A series reads the
 * count when it is requested. Every further thread is started for the series and ended with it.
 * @param count 0 to 256.
 * @return 0; #QV_BUSY while an evaluation runs; #QV_BAD_SERIES (783) for a count outside 0..256.
 */
QV_API int32_t qvSetSeriesThreads(int32_t count);
/**
 * @return The number of threads a series may use, as qvSetSeriesThreads() set it (0 already
 *         replaced by the processor count). Never looks at the busy state.
 */
QV_API int32_t qvGetSeriesThreads(void);
/**
 * Tells whether the items of the series of qvEvaluateSeries() over @p variable through @p target
 * are independent of one another, so that evaluating them in separate processes, each from the
 * same saved workspace (qvSaveWorkspace()), gives the results and statuses of the series in
 * sequence bit for bit. The test is the one by which a series is shared over threads, with one
 * difference: a host function reached does not make the items dependent, whether or not it was
 * declared #QV_HOST_THREAD_SAFE, since each process calls its own. Its result is taken to depend
 * on its arguments alone (state it keeps between calls is the host's concern). Items depend on
 * each other when a statement up to @p target, or the body of a user function or constant they
 * reach, reads a variable the evaluation assigns before assigning it (it would read what the
 * previous item left, as in "n = n + 1"), or when rand is reached. Compiles the programs that no
 * longer match their pack, as the next evaluation would.
 * @param packHandle The pack's handle, used when @p packName is empty.
 * @param packName The pack's name.
 * @param target The statement whose value each item gives.
 * @param variable The statement that each item sets to its value.
 * @param[out] shareable Receives 1 when the items are independent, 0 otherwise.
 * @return 0; #QV_BUSY while an evaluation runs; #QV_PACK_NOT_FOUND (257);
 *         #QV_STATEMENT_NOT_FOUND (773) when @p target or @p variable is not a statement of the
 *         pack.
 */
QV_API int32_t qvGetSeriesShareable(int32_t packHandle, const char* packName, const char* target,
                                    const char* variable, int32_t* shareable);
/** @} */

/**
 * @name Failure reports and checks
 */
/** @{ */
/**
 * Tells where the latest evaluation, or the latest qvCheckExpression() since, failed. After a
 * failure inside the parse of the pack's statements, the statement at fault, the index in that
 * statement's stored text (blanks removed, as qvGetExpressionText() gives it) of the token the
 * parser stood on, and the name at fault: the unknown name of #QV_UNKNOWN_NAME, the name of
 * #QV_FUNCTION_WITHOUT_PARENTHESIS and the other name codes, the built-in or user function whose
 * call failed, or the function a call with a wrong number of arguments was made to (1321 at
 * its surplus ",", 1038 at a ")" that comes too early). A failure inside a user function's body
 * is placed at the host statement's call and names that function. After a check, the statement
 * and the offset are those of the checked text's statement, blanks removed. What is not known is
 * written as "" and -1 (a failure outside the parse, such as 257, 773 or 781).
 * @param[out] statementName A #QV_SLOT_SIZE slot for the statement's name; not written when null.
 * @param[out] offset Receives the offset, or -1; not written when null.
 * @param[out] name A #QV_SLOT_SIZE slot for the name at fault; not written when null.
 * @return The status the latest evaluation's callback received, or the latest check returned: 0
 *         when it succeeded or none ran; #QV_BUSY while one runs, and then nothing is written.
 */
QV_API int32_t qvGetFailure(char* statementName, int32_t* offset, char* name);
/**
 * Checks a statement text without evaluating it: the status its first fault would give if it
 * were appended to the pack and evaluated, names resolved as the evaluation would resolve them
 * (built-ins, the pack's statements and variables, the user functions and constants). Nothing is
 * assigned, no function is called, and no pack changes. Arithmetic faults (a division by zero)
 * show only at evaluation. The check keeps where it failed, for qvGetFailure(), and a warning
 * that does not change its status, for qvGetCheckWarning().
 * @param packHandle The pack's handle.
 * @param packName The pack's name.
 * @param text The statement text.
 * @return 0 when the text parses; #QV_PACK_NOT_FOUND (257); the statement-text codes of
 *         qvAddExpression() (#QV_NAME_IN_BOTH_PACKS aside); the lexer and syntax codes (1033,
 *         1034, 1035, 1036, 1038, 1301, 1306, 1321, 1536, 1545); #QV_BUSY.
 */
QV_API int32_t qvCheckExpression(int32_t packHandle, const char* packName, const char* text);
/**
 * The warning of the latest qvCheckExpression(), whatever its status: a statement name of the
 * text that expressions read as several names. A name is letters, digits and "_", and
 * qvAddExpression() accepts any such name; but in an expression the lexer reads letters and
 * underscores first and digits last, so "x1y" is read as x1 times y there, and the statement
 * "x1y=3" can never be evaluated (1035 when x1 is unknown).
 * @param[out] statementName A #QV_SLOT_SIZE slot for the first such name, "" when there is none;
 *             not written when null.
 * @return 0 when the check warned of nothing, or none ran; #QV_NAME_READ_AS_SEVERAL (784); #QV_BUSY
 *         while an evaluation runs (nothing is written).
 */
QV_API int32_t qvGetCheckWarning(char* statementName);
/**
 * Checks a declaration without declaring it, as qvCheckExpression() checks a statement text.
 * @param declaration "f(x,y)=body", or a constant's body as "c()=body".
 * @return 0 when it would parse; the codes of qvDeclareFunction() for its shape and statements
 *         (#QV_IDENTITY_TAKEN aside), then those of the parse of the body; #QV_BUSY.
 */
QV_API int32_t qvCheckFunction(const char* declaration);
/** @} */

/**
 * @name User functions and constants
 * User functions "f(x,y)=body" (at most three parameters) and user constants "c=body". A
 * declaration that is refused leaves no trace. A call passes each argument to the body as a
 * 15-significant-digit text. Function, constant and parameter names share one namespace: a
 * function or constant named like a parameter of another, or a parameter named like a function or
 * constant, is refused with #QV_USER_FUNCTION_NAME. Functions that call each other in a cycle are
 * refused at evaluation with #QV_FUNCTION_CYCLE. The functions that change them return #QV_BUSY
 * while an evaluation runs.
 */
/** @{ */
/**
 * Declares a user function.
 * @param declaration "f(x,y)=body".
 * @return 0; 774, #QV_BAD_DECLARATION (1317), 17, 770, #QV_EMPTY_PARAMETER (1318),
 *         #QV_TOO_MANY_PARAMETERS (1319), #QV_IDENTITY_TAKEN (256), 18, 16, 769, 772 and the body
 *         codes (771, 782, 776).
 */
QV_API int32_t qvDeclareFunction(const char* declaration);
/**
 * Gives a user function or constant a new body; the same function as qvSetConstantExpression().
 * @param name The function's or constant's name.
 * @param body The new body.
 * @return 0; #QV_PACK_NOT_FOUND (257); #QV_BODY_HAS_SEVERAL_STATEMENTS (780); the body codes.
 */
QV_API int32_t qvSetFunction(const char* name, const char* body);
/**
 * Deletes a user function or constant; the same function as qvDeleteConstant().
 * @param name The function's or constant's name.
 * @return 0; #QV_PACK_NOT_FOUND (257); #QV_FUNCTION_IN_USE (1320) when another one calls it.
 */
QV_API int32_t qvDeleteFunction(const char* name);
/**
 * Deletes every user function.
 * @return 0; #QV_BUSY.
 */
QV_API int32_t qvDeleteAllFunctions(void);
/**
 * @return The number of user functions; also while an evaluation runs. -1 while a
 *         state-changing function runs on another thread.
 */
QV_API int32_t qvGetNumFunctions(void);
/**
 * Lists the user functions in declaration order without waiting for a running evaluation. The
 * library is not told the sizes of the body buffers: the caller sizes each one for its body.
 * @param[out] heads qvGetNumFunctions() slots of #QV_SLOT_SIZE bytes; slot i (at byte
 *             #QV_SLOT_SIZE * i) receives "f(x,y)", or "g()" for a function without parameters,
 *             cut to #QV_SLOT_SIZE - 1 characters. Not written when null.
 * @param[out] bodies bodies[i] receives the body of function i with its terminator. Not written
 *             when null, nor bodies[i] when null.
 * @return 0, also while an evaluation runs; #QV_BUSY while a state-changing function runs on
 *         another thread.
 */
QV_API int32_t qvGetUserFunctions(char* heads, char** bodies);
/**
 * The size of the buffer the body of a user function or constant needs in a listing. Like
 * qvGetUserFunctions(), it does not wait for a running evaluation.
 * @param name The function's or constant's name.
 * @param[out] size Receives the size in bytes, terminator included; not written when null.
 * @return 0; #QV_PACK_NOT_FOUND (257) when there is no such function or constant; #QV_BUSY
 *         while a state-changing function runs on another thread.
 */
QV_API int32_t qvGetUserFunctionBodySize(const char* name, int32_t* size);
/**
 * The number of arguments a call of a function takes: a built-in function, a user function, a
 * host function, or a user constant (0), resolved as an expression resolves the name.
 * @param name The function's name.
 * @param[out] count Receives the count, 0 to 3; not written when null or on failure.
 * @return 0; #QV_PACK_NOT_FOUND (257) when no function or constant has the name (a built-in
 *         constant has none); #QV_BUSY.
 */
QV_API int32_t qvGetFunctionParameterCount(const char* name, int32_t* count);
/**
 * Declares a user constant, a function without parameters used without parentheses.
 * @param declaration "c=body".
 * @return The codes of qvDeclareFunction().
 */
QV_API int32_t qvDeclareConstant(const char* declaration);
/**
 * Makes the body of a user constant (or function) a number.
 * @param name The constant's name.
 * @param value The number, written with "%.15G".
 * @return 0; #QV_PACK_NOT_FOUND (257).
 */
QV_API int32_t qvSetConstant(const char* name, double value);
/**
 * Gives a user constant or function a new body; the same function as qvSetFunction().
 * @param name The constant's or function's name.
 * @param body The new body.
 * @return The codes of qvSetFunction().
 */
QV_API int32_t qvSetConstantExpression(const char* name, const char* body);
/**
 * Deletes a user constant or function; the same function as qvDeleteFunction().
 * @param name The constant's or function's name.
 * @return The codes of qvDeleteFunction().
 */
QV_API int32_t qvDeleteConstant(const char* name);
/**
 * Deletes every user constant.
 * @return 0; #QV_BUSY.
 */
QV_API int32_t qvDeleteAllConstants(void);
/**
 * @return The number of user constants, or -1 while an evaluation runs.
 */
QV_API int32_t qvGetNumConstants(void);
/**
 * Lists the user constants as qvGetUserFunctions() lists the functions, for qvGetNumConstants()
 * constants; the caller sizes each body buffer for its body.
 * @param[out] heads Slot i receives the name "c".
 * @param[out] bodies bodies[i] receives the body.
 * @return 0; #QV_BUSY while an evaluation runs.
 */
QV_API int32_t qvGetUserConstants(char* heads, char** bodies);
/** @} */

/**
 * @name Host functions
 * Native functions of the host, used in expressions exactly like user functions of the same
 * parameter count (0 to 3): `h` (used bare), `h(x)`, `h(x,y,z)`, `h'(x)`, `h'(x,y)` (mixed second
 * derivative), `h$(a,b)`, also inside user-function bodies. Host functions are neither counted
 * nor listed with the user functions and constants, and qvDeleteAllFunctions() leaves them;
 * qvSetFunction(), qvSetConstant() and qvDeleteFunction() answer #QV_PACK_NOT_FOUND for their
 * names. Shut-down and unload forget them.
 */
/** @{ */
/**
 * A host function, called on the evaluation thread while the library is busy. It must not call
 * any export other than the read-only ones (qvGetStatusText(), qvGetNumFunctions(),
 * qvGetUserFunctions(), the built-in catalogue and qvGetVersion()): every other one returns
 * #QV_BUSY there and changes nothing, and qvStopEvaluation() would wait for the very thread that
 * calls it. It must not throw or unwind through the library, and it may be called many times
 * per evaluation (derivatives, integrals). A result that is not finite fails as any operation's
 * does (1024, 1025, 1026). When qvStopEvaluation() was called while it ran, the evaluation ends
 * with #QV_STOPPED as soon as it returns, whatever it returned.
 * @param arguments The argument values as the expression computed them; may be null when
 *        @p count is 0.
 * @param count The number of arguments, the declared parameter count.
 * @param userData The pointer given at declaration.
 * @param[in,out] status 0 on entry. A nonzero status it sets ends the evaluation with that status,
 *        unchanged: use codes from 65536 up, which the catalogue never uses. Do not set
 *        #QV_STOPPED: the library takes it for a stop request, and an evaluation that ends with it
 *        makes no callback.
 * @return The function's value.
 */
typedef double (*QvHostFunction)(const double* arguments, int32_t count, void* userData,
                                 int32_t* status);
/**
 * Declares a host function. The library keeps @p function and @p userData until the host
 * function is deleted, or the library shuts down or is unloaded.
 * @param name The function's name, taken as it is (blanks included).
 * @param parameterCount 0 to 3.
 * @param function The host's function.
 * @param userData Passed back to every call of @p function.
 * @return 0; in order: #QV_BUSY; #QV_BAD_HOST_FUNCTION (1322) a null @p function or a count
 *         outside 0..3; the name rule (768, 17, 18, 16: a built-in's name is reserved);
 *         #QV_IDENTITY_TAKEN (256) a pack, user function, user constant or host function has the
 *         name; #QV_USER_FUNCTION_NAME (769) a user function has a parameter of that name.
 */
QV_API int32_t qvDeclareHostFunction(const char* name, int32_t parameterCount,
                                     QvHostFunction function, void* userData);
/**
 * Flag of qvDeclareHostFunctionWithFlags(): the function may be called from several threads at
 * once, so that a series that reaches it may share its items over several threads. Calls for
 * different items may then run at the same time, each thread with its own arguments and status.
 */
#define QV_HOST_THREAD_SAFE 1
/**
 * Declares a host function as qvDeclareHostFunction() does, with flags. qvDeclareHostFunction()
 * is this call with no flags.
 * @param name The function's name, taken as it is (blanks included).
 * @param parameterCount 0 to 3.
 * @param function The host's function.
 * @param userData Passed back to every call of @p function.
 * @param flags 0, or #QV_HOST_THREAD_SAFE.
 * @return The codes of qvDeclareHostFunction(); #QV_BAD_HOST_FUNCTION (1322) also for a flag it
 *         does not know.
 */
QV_API int32_t qvDeclareHostFunctionWithFlags(const char* name, int32_t parameterCount,
                                              QvHostFunction function, void* userData,
                                              int32_t flags);
/**
 * Deletes a host function.
 * @param name The function's name.
 * @return 0; #QV_BUSY; #QV_PACK_NOT_FOUND (257) no host function has the name;
 *         #QV_FUNCTION_IN_USE (1320) a user function or constant calls it.
 */
QV_API int32_t qvDeleteHostFunction(const char* name);
/** @} */

/**
 * @name Built-in catalogue
 * These never look at the busy state.
 */
/** @{ */
/** @return The number of built-in functions. */
QV_API int32_t qvGetNumBuiltInFunctions(void);
/** @return The number of built-in constants. */
QV_API int32_t qvGetNumBuiltInConstants(void);
/**
 * Fills one record per built-in constant.
 * @param[out] records qvGetNumBuiltInConstants() records whose name and description point at
 *             the caller's buffers.
 */
QV_API void qvGetBuiltInConstants(BuiltInConstantInfo* records);
/**
 * Fills one record per built-in function.
 * @param[out] records qvGetNumBuiltInFunctions() records whose name and description point at
 *             the caller's buffers.
 */
QV_API void qvGetBuiltInFunctions(BuiltInFunctionInfo* records);
/** @} */

/**
 * @name Numeral conversion
 * Between bases 2 to 16 (digits 0-9 and A-F; a-f are read as A-F). Spaces, tabs and line feeds
 * may stand anywhere in the input, which holds at most 79 characters, blanks included. The result
 * is written most significant digit first and NUL-terminated; a value below the output base keeps
 * two digits ("05", "00"). On any failure the output is left as it was. A null input counts as
 * ""; a null output receives nothing, and the status is the one the checks give.
 */
/** @{ */
/**
 * Rewrites a numeral in another base. One leading '-' gives the two's complement of the
 * magnitude in @p width bits; a non-negative numeral is not held to the width.
 * @param input The numeral, in @p inputBase.
 * @param inputBase Its base.
 * @param[out] output At least 65 bytes (64 binary digits and the NUL).
 * @param outputBase The base of the result.
 * @param width 8, 16, 32 or 64.
 * @return 0; in order: #QV_BASE_OUT_OF_RANGE (1360) either base outside 2..16;
 *         #QV_NUMERAL_TOO_LARGE (1365) input longer than 79 characters; #QV_NO_DIGITS (1362)
 *         nothing left after blanks and the sign; #QV_DIGIT_NOT_IN_BASE (1361);
 *         #QV_NUMERAL_TOO_LARGE (1365) a magnitude above 2^64-1 or with more digits than it,
 *         leading zeros counted; #QV_WIDTH_INVALID (1363); #QV_NEGATIVE_OUT_OF_RANGE (1364) a
 *         negative magnitude of 0 or above 2^width-1; #QV_BUSY.
 */
QV_API int32_t qvBaseNumConvers(const char* input, int32_t inputBase, char* output,
                                int32_t outputBase, int32_t width);
/**
 * Writes, in the same base, the reflected binary Gray code of an unsigned 32-bit numeral, or the
 * number whose Gray code it is.
 * @param input The numeral.
 * @param[out] output At least 33 bytes (32 binary digits and the NUL).
 * @param base The base of input and output.
 * @param mode 0 or positive: the Gray code; negative: the inverse.
 * @return 0; in order: #QV_BASE_OUT_OF_RANGE (1360); #QV_NUMERAL_TOO_LARGE (1365) input longer
 *         than 79 characters; #QV_GRAY_NEGATIVE (1366) a leading '-'; #QV_NO_DIGITS (1362);
 *         #QV_DIGIT_NOT_IN_BASE (1361); #QV_NUMERAL_TOO_LARGE (1365) above 2^32-1 or more digits
 *         than it; #QV_BUSY.
 */
QV_API int32_t qvGrayConversion(const char* input, char* output, int32_t base, int32_t mode);
/** @} */

/**
 * @name Settings
 * Each returns #QV_BUSY while an evaluation runs; the settings last for the life of the process.
 */
/** @{ */
/**
 * Selects the angle unit of the circular functions.
 * @param mode 1 degrees (the initial setting), any other value radians.
 * @return 0; #QV_BUSY.
 */
QV_API int32_t qvSetAngleMode(int32_t mode);
/**
 * Selects the differentiation method. The method is stored whatever its value; while one other
 * than 0, 1 or 2 is selected, every derivative fails with #QV_DERIVATIVE_METHOD_REJECTS_KIND.
 * @param method 0 Ridders extrapolation from the initial step @p parameter, 1 central difference
 *        with step @p parameter, 2 derivative of the interpolating polynomial through
 *        @p count - 1 samples spaced @p parameter apart.
 * @param parameter The step or spacing.
 * @param count Method 2's count, truncated toward zero, saturating beyond the 32-bit range.
 *        Method 2 takes at most 1048576 samples (count 1048577): a derivative with a larger
 *        count fails with #QV_OUT_OF_MEMORY before any sample is taken.
 * @return 0; #QV_DERIVATIVE_PARAMETER_TOO_SMALL (1305) when @p parameter is below
 *         2.220446049250313e-15 or not a number (nothing changes); for method 2
 *         #QV_DERIVATIVE_COUNT_BELOW_ONE (1304) when @p count is below 1 or NaN (the earlier
 *         method-2 settings kept); #QV_BUSY.
 */
QV_API int32_t qvSetDerivativeMethod(int32_t method, double parameter, double count);
/**
 * Selects the integration method. The method is stored whatever its value; while one other than
 * 0, 1 or 2 is selected, every integral fails with #QV_INTEGRATION_METHOD_UNKNOWN.
 * @param method 0 trapezoid, 1 Simpson, 2 Romberg combining @p extra stages.
 * @param tolerance The relative tolerance.
 * @param count The most refinement stages (stored whatever its value).
 * @param extra Method 2's number of combined stages.
 * @return 0; #QV_INTEGRATION_TOLERANCE_TOO_SMALL (1537) when @p tolerance is below
 *         2.220446049250313e-15 or not a number (nothing changes); for method 2
 *         #QV_INTEGRATION_EXTRA_BELOW_ONE (1538) when @p extra is below 1 (the earlier method-2
 *         settings kept); #QV_BUSY.
 */
QV_API int32_t qvSetIntegrationMethod(int32_t method, double tolerance, int32_t count,
                                      int32_t extra);
/** @} */

/**
 * @name Workspace text
 * The whole workspace as a line-based text, to be kept in a file or sent to another process
 * and read back there. It holds every host pack (identity, statements in order with their texts
 * and values, its variables with their values), every user function and constant (head, body,
 * and the variables its last call left), the angle mode and the derivative and integration
 * settings, and the name and parameter count of each host function that a text uses. Numbers are
 * written so that they read back to the same bits, whatever the host's locale; the same workspace
 * always gives the same bytes, and a loaded workspace gives the values, and later evaluations the
 * results, that the saved one would. Not in the text: the host functions themselves (code: the
 * host declares them again before a load), the state of rand's generator (one per process, seeded
 * from the clock), the failure report and the compiled programs (compiled again at the next
 * evaluation). The format is described in zuzizi-workspace(5).
 */
/** @{ */
/**
 * Writes the workspace text into a buffer, or tells its size.
 * @param[out] buffer Receives the text and its terminator when @p bufferSize is large enough;
 *             null asks for the size only.
 * @param bufferSize The size of @p buffer in bytes.
 * @param[out] size Receives the size the text needs, terminator included; not written when null.
 * @return 0; #QV_WORKSPACE_TEXT_TOO_LONG (1793) when the text would not fit in 2147483647 bytes
 *         (nothing is written); #QV_TEXT_BUFFER_TOO_SMALL (1792) when @p buffer is not null and
 *         @p bufferSize is below the size (@p size is written, @p buffer is not);
 *         #QV_OUT_OF_MEMORY; #QV_BUSY.
 */
QV_API int32_t qvSaveWorkspace(char* buffer, int32_t bufferSize, int32_t* size);
/**
 * Replaces the workspace and the settings with those a workspace text describes. All or
 * nothing: the new workspace is built aside and takes the place of the old one only once the
 * whole text has been read, so that on any failure the workspace, the settings and the failure
 * report stay exactly as they were. Every host function declared now stays declared: each one the
 * text names must be declared with the parameter count it gives. A successful load clears the
 * failure report (qvGetFailure() returns 0).
 * @param text The workspace text, as qvSaveWorkspace() writes it; a null text counts as "".
 * @param[out] line Receives the 1-based line at fault, or 0 when the load succeeded or the fault
 *             belongs to no one line; not written when null or while busy.
 * @param[out] name A #QV_SLOT_SIZE slot for the name at fault (the missing host function, the
 *             name that breaks the name rule or is taken), cut to #QV_SLOT_SIZE - 1 characters,
 *             or ""; not written when null or while busy.
 * @return 0; at the first fault in text order: #QV_BAD_WORKSPACE_LINE (1795) an empty text, a
 *         line not of its form or out of order, a number spelt otherwise than it is written, a
 *         text that stops before its end line or goes on after it; #QV_UNKNOWN_WORKSPACE_VERSION
 *         (1794) a first line of another version; the setting codes (1305, 1304, 1537, 1538) for
 *         a setting its setter would refuse; the name rule (17, 18, 16) and #QV_IDENTITY_TAKEN
 *         (256) of packs and host functions; #QV_MISSING_HOST_FUNCTION (1796); the codes of
 *         qvDeclareFunction() and qvDeclareConstant() for a function or constant; the statement
 *         codes (768, 17, 18, 16, 772, 770, 771, 782, and #QV_MISPLACED_SEPARATOR (776) for a "="
 *         or ";" inside a statement's text); #QV_DUPLICATE_NAME (772) for a variable given twice;
 *         #QV_OUT_OF_MEMORY; #QV_BUSY.
 */
QV_API int32_t qvLoadWorkspace(const char* text, int32_t* line, char* name);
/** @} */

#ifdef __cplusplus
}
#endif

#endif /* ZUZIZI_ZUZIZI_H */
