// Status codes shared by every layer of the library; 0 is success.
#pragma once

#include <cstdint>

namespace zuzizi {

// ORDER: the values are the public status codes of zuzizi.h and must stay equal to them.
enum class [[nodiscard]] ErrorCode : std::int32_t {
    kOk = 0,
    kOutOfMemory = 1,
    kBusy = 2,
    kStopped = 3,

    kReservedName = 16,
    kNameTooLong = 17,
    kForbiddenCharacter = 18,

    kIdentityTaken = 256,
    kPackNotFound = 257,
    kSourceNotFound = 258,
    kDestinationNotFound = 259,
    kSamePack = 260,
    kSourceEmpty = 261,
    kDestinationEmpty = 262,
    kMergeFailed = 263,

    kSymbolFound = 512,     // internal to the symbol tables
    kSymbolNotFound = 513,  // internal to the symbol tables

    kEmptyName = 768,
    kUserFunctionName = 769,
    kEmptyExpression = 770,
    kUnbalancedParentheses = 771,
    kDuplicateName = 772,
    kStatementNotFound = 773,
    kEmptyText = 774,
    kMissingEquals = 775,
    kMisplacedSeparator = 776,
    kPositionOutOfRange = 777,
    kNameInBothPacks = 778,
    kBodyHasSeveralStatements = 780,
    kFunctionCycle = 781,
    kEmptyParentheses = 782,
    kBadSeries = 783,  // a negative series count, or a missing array of a series
    kNameReadAsSeveral = 784,  // a check's warning only: no export fails with it

    kMinusInfinity = 1024,
    kPlusInfinity = 1025,
    kNotANumber = 1026,  // also: an argument outside a built-in's domain
    kDivisionByZero = 1027,
    kRoundDigitsOutOfRange = 1028,
    kRemainderNotWhole = 1029,
    kAcosecDomain = 1031,
    kIntegerDivisionNotWhole = 1032,
    kSecondDecimalPoint = 1033,
    kNumberTooLong = 1034,
    kUnknownName = 1035,
    kFunctionWithoutParenthesis = 1036,
    kSyntaxError = 1038,
    kRandBoundsInverted = 1039,

    kGammaPole = 1280,
    kGammaOverflow = 1281,
    kGammalnDomain = 1282,
    kGammaSeriesNotConverged = 1284,
    kGammaFractionNotConverged = 1285,
    kGammaLowerDomain = 1286,
    kGammaUpperDomain = 1287,
    kBetaFractionNotConverged = 1288,
    kBetaDomain = 1289,
    kDigammaTooLarge = 1290,
    kDigammaTooSmall = 1291,
    kDigammaPole = 1292,

    kDerivativeWithoutParenthesis = 1301,
    kDerivativeMethodRejectsKind = 1302,
    kDerivativeCountBelowOne = 1304,
    kDerivativeParameterTooSmall = 1305,
    kSyntaxErrorAtDerivative = 1306,

    kBadDeclaration = 1317,
    kEmptyParameter = 1318,
    kTooManyParameters = 1319,
    kFunctionInUse = 1320,
    kSyntaxErrorAtComma = 1321,
    kBadHostFunction = 1322,

    kBaseOutOfRange = 1360,
    kDigitNotInBase = 1361,
    kNoDigits = 1362,
    kWidthInvalid = 1363,
    kNegativeOutOfRange = 1364,
    kNumeralTooLarge = 1365,
    kGrayNegative = 1366,

    kIntegralWithoutParenthesis = 1536,
    kIntegrationToleranceTooSmall = 1537,
    kIntegrationExtraBelowOne = 1538,
    kIntegrationMethodUnknown = 1539,  // an integration method other than 0, 1 or 2 is selected
    kTrapezoidNotConverged = 1540,
    kSimpsonNotConverged = 1541,
    kRombergNotConverged = 1542,
    kRombergEqualStepFactors = 1543,
    kIntegralLimitsNotIncreasing = 1544,
    kSyntaxErrorAtIntegral = 1545,

    kEiDomain = 1616,
    kEiNotConverged = 1617,
    kEnDomain = 1618,
    kEnNotConverged = 1619,
    kSiCiFractionNotConverged = 1620,
    kCiDomain = 1621,
    kIntegralSeriesNotConverged = 1622,
    kChiDomain = 1623,
    kFresnelFailed = 1624,

    kTextBufferTooSmall = 1792,
    kWorkspaceTextTooLong = 1793,
    kUnknownWorkspaceVersion = 1794,
    kBadWorkspaceLine = 1795,
    kMissingHostFunction = 1796,
};

constexpr std::int32_t toInt(ErrorCode code) noexcept { return static_cast<std::int32_t>(code); }

}  // namespace zuzizi
