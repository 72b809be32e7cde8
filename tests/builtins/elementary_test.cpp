// Elementary built-ins: main paths, refusals and their boundaries, the angle mode, rounding, rand.
#include "builtins/elementary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "api/context.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The bound itself is accepted and the next double towards zero is refused: cosec(2^-52) in
// radians gives 2^52 = 4503599627370496, while cosec(below(kTiny)) fails with 1026. The boundary
// rows depend on this exact value.
constexpr double kTiny = 2.220446049250313e-16;  // 2^-52, the near-zero bound
// The one 32-bit value with no 32-bit negation. It probes the code paths that negate or divide by
// an integer argument: nthroot accepts it, the Bessel functions refuse it.
constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// Sets the angle mode for one scope and restores the previous one.
class AngleModeScope {
public:
    // saved_ is filled in the initializer list, before the body overwrites the mode. Reading it
    // after the assignment would make the destructor restore the new mode instead of the old one.
    explicit AngleModeScope(std::int32_t mode) : saved_(context().settings.angleMode)
    {
        // Written straight into the shared settings instead of through qvSetAngleMode, so no
        // status has to be checked and the busy flag plays no part.
        context().settings.angleMode = mode;
    }
    // Runs on every way out of the scope, including the early return of a failed ASSERT, so a
    // failing test does not pass its angle mode on to the next one. Nested scopes unwind in
    // reverse order, each to the mode it found.
    ~AngleModeScope() { context().settings.angleMode = saved_; }
    // A copy would hold the same saved mode and write it back a second time, possibly after
    // another scope had set its own.
    AngleModeScope(const AngleModeScope&) = delete;
    AngleModeScope& operator=(const AngleModeScope&) = delete;

private:
    std::int32_t saved_;
};

// The next double towards minus infinity, which is not always towards zero: below(1) is 1 - 2^-53,
// just inside [-1, 1], but below(-1) is -1 - 2^-52, just outside it.
double below(double v)
{
    return std::nextafter(v, -kInf);
}
// The mirror of below: above(1) is 1 + 2^-52, just outside [-1, 1], and above(-1) is -1 + 2^-53,
// just inside. The step differs because doubles are spaced twice as widely above a power of two as
// below it.
double above(double v)
{
    return std::nextafter(v, kInf);
}

// Compares one call's outcome: the status first; then the value, relative to `tolerance`, except
// that zeros (with their sign), infinities and not-a-number must match exactly.
void checkOutcome(double got, ErrorCode status, std::int32_t expectedStatus, double expected,
                  double tolerance)
{
    // ASSERT returns from this helper only. A wrong status skips the value checks for this row,
    // and the loop in run goes on with the next row.
    ASSERT_EQ(toInt(status), expectedStatus);
    // This test has to come first: not-a-number is unequal to everything, itself included, so both
    // branches below would fail even for a correct result.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << got;
    } else if (expected == 0.0 || std::isinf(expected) || tolerance == 0.0) {
        // A relative tolerance is useless here: it shrinks to 0 for an expected 0, and the
        // difference of two equal infinities is not a number. A tolerance of 0.0 also leads here,
        // which is how callers ask for exact results.
        EXPECT_EQ(got, expected);
        // 0.0 == -0.0 holds, so the line above cannot tell the zeros apart. Rows such as int(-0.5)
        // = -0.0 rely on this sign check.
        EXPECT_EQ(std::signbit(got), std::signbit(expected)) << got;
    } else {
        // The allowed error grows with the expected value: 60 at tolerance 1e-14 may be off by
        // 6e-13. A not-a-number result fails too, since no comparison with it holds.
        EXPECT_NEAR(got, expected, tolerance * std::fabs(expected));
    }
}

// One row for a function of one real. The element type of a table also picks the run overload, so
// a table cannot mix argument shapes.
struct Case1 {
    const char* text;
    BuiltInFn1 fn;
    double x;
    // The numeric error code, 0 for success. It is kept as a number so that the tables pin the
    // codes themselves: asec(0.5) must give 1026 but acosec(0.5) must give 1031.
    std::int32_t status;
    double expected;  // on failure, the value the function returns
};

// One row for a function of two reals, passed in the order a, b. What comes first depends on the
// function: the abscissa for atan2, the base for log and antilog, the lower bound for rand.
struct Case2 {
    const char* text;
    BuiltInFn2 fn;
    double a;
    double b;
    std::int32_t status;
    double expected;
};

// One row for a real followed by a 32-bit integer: the root for nthroot, the decimal places for
// round, the order for the Bessel functions.
struct CaseRealInt {
    const char* text;
    BuiltInFnRealInt fn;
    double x;
    std::int32_t n;
    std::int32_t status;
    double expected;
};

// The table is taken by reference to an array, so its length is deduced and adding a row needs no
// other change. The angle mode is not set here: the caller must hold an AngleModeScope when the
// functions depend on it.
template <std::size_t N>
void run(const Case1 (&cases)[N], double tolerance)
{
    for (const Case1& c : cases) {
        SCOPED_TRACE(c.text);
        // Rows that expect success compare with 0, so a function that forgot to report success
        // would leave this value behind and fail the status check.
        ErrorCode status = ErrorCode::kSyntaxError;  // must be overwritten
        const double got = c.fn(c.x, status);
        checkOutcome(got, status, c.status, c.expected, tolerance);
    }
}

// Same steps as the overload for one real, with the arguments passed in table order; swapping them
// would silently test atan2 or log with their roles reversed.
template <std::size_t N>
void run(const Case2 (&cases)[N], double tolerance)
{
    for (const Case2& c : cases) {
        SCOPED_TRACE(c.text);
        // Set anew for each row, so a status left by the previous row cannot pass for this one's.
        ErrorCode status = ErrorCode::kSyntaxError;
        const double got = c.fn(c.a, c.b, status);
        checkOutcome(got, status, c.status, c.expected, tolerance);
    }
}

// The integer goes through as std::int32_t without conversion, so the extreme rows with kIntMin
// and kIntMax reach the function unchanged.
template <std::size_t N>
void run(const CaseRealInt (&cases)[N], double tolerance)
{
    for (const CaseRealInt& c : cases) {
        SCOPED_TRACE(c.text);
        ErrorCode status = ErrorCode::kSyntaxError;
        const double got = c.fn(c.x, c.n, status);
        checkOutcome(got, status, c.status, c.expected, tolerance);
    }
}

// Circular functions in degrees. References: exact values, or mpmath at 40 digits rounded to
// double; relative tolerance 1e-14.
const Case1 kCircularDegrees[] = {
    {"sin(30)", builtinSin, 30, 0, 0.5},
    {"sin(-90)", builtinSin, -90, 0, -1},
    {"cos(60)", builtinCos, 60, 0, 0.5},
    {"cos(180)", builtinCos, 180, 0, -1},
    {"tan(45)", builtinTan, 45, 0, 1},
    {"tan(-60)", builtinTan, -60, 0, -1.7320508075688772},
    {"tan(135)", builtinTan, 135, 0, -1},
    {"sec(60)", builtinSec, 60, 0, 2},
    {"sec(180)", builtinSec, 180, 0, -1},
    {"cosec(30)", builtinCosec, 30, 0, 2},
    {"cosec(-90)", builtinCosec, -90, 0, -1},
    {"cotan(45)", builtinCotan, 45, 0, 1},
    {"cotan(30)", builtinCotan, 30, 0, 1.7320508075688772},
    {"asin(0.5)", builtinAsin, 0.5, 0, 30},
    {"asin(1)", builtinAsin, 1, 0, 90},
    {"asin(-1)", builtinAsin, -1, 0, -90},
    {"acos(0.5)", builtinAcos, 0.5, 0, 60},
    {"acos(-1)", builtinAcos, -1, 0, 180},
    {"acos(1)", builtinAcos, 1, 0, 0},
    {"atan(1)", builtinAtan, 1, 0, 45},
    {"atan(-1e300)", builtinAtan, -1e300, 0, -90},
    {"acotan(0)", builtinAcotan, 0, 0, 90},
    {"acotan(-0)", builtinAcotan, -0.0, 0, 90},  // -0 >= 0
    {"acotan(1)", builtinAcotan, 1, 0, 45},
    {"acotan(-1)", builtinAcotan, -1, 0, -45},
    {"acotan(-1e300)", builtinAcotan, -1e300, 0, 0},  // -90 - (-90)
    {"asec(1)", builtinAsec, 1, 0, 0},
    {"asec(2)", builtinAsec, 2, 0, 60},
    {"asec(-1)", builtinAsec, -1, 0, 180},
    {"asec(-2)", builtinAsec, -2, 0, 120},
    {"acosec(1)", builtinAcosec, 1, 0, 90},
    {"acosec(2)", builtinAcosec, 2, 0, 30},
    {"acosec(-1)", builtinAcosec, -1, 0, -90},
    {"acosec(-2)", builtinAcosec, -2, 0, -150},
    {"covers(30)", builtinCovers, 30, 0, 0.5},
    {"vers(60)", builtinVers, 60, 0, 0.5},
    {"havers(60)", builtinHavers, 60, 0, 0.25},
    {"havers(180)", builtinHavers, 180, 0, 1},
    {"exsec(60)", builtinExsec, 60, 0, 1},
    {"sinc(0)", builtinSinc, 0, 0, 1},
    {"sinc(-0)", builtinSinc, -0.0, 0, 1},
    {"sinc(90)", builtinSinc, 90, 0, 0.6366197723675814},
    {"sinc(180)", builtinSinc, 180, 0, 3.8981718325193755e-17},  // sin(pi)/pi of the double pi
    {"sinc(NaN)", builtinSinc, kNaN, 0, kNaN},                   // never near zero
    {"gd(1)", builtinGd, 1, 0, 49.604937420854704},
    {"invgd(30)", builtinInvgd, 30, 0, 0.5493061443340549},
};

TEST(Circular, DegreesMainPath)
{
    // The mode is set even though 1 is the loaded default, so the test does not depend on what ran
    // before it.
    AngleModeScope mode(1);
    // The tolerance is relative, so tiny results are checked as strictly as large ones: sinc(180),
    // about 3.9e-17, may be off by only about 3.9e-31.
    run(kCircularDegrees, 1e-14);
}

// The same functions in radians. References as above; relative tolerance 1e-14.
const Case1 kCircularRadians[] = {
    {"sin(1)", builtinSin, 1, 0, 0.8414709848078965},
    {"cos(1)", builtinCos, 1, 0, 0.5403023058681398},
    {"tan(1)", builtinTan, 1, 0, 1.5574077246549023},
    {"sec(1)", builtinSec, 1, 0, 1.8508157176809257},
    {"cosec(1)", builtinCosec, 1, 0, 1.1883951057781212},
    {"cotan(1)", builtinCotan, 1, 0, 0.6420926159343308},
    {"asin(1)", builtinAsin, 1, 0, 1.5707963267948966},
    {"acos(0.5)", builtinAcos, 0.5, 0, 1.0471975511965979},
    {"atan(1)", builtinAtan, 1, 0, 0.7853981633974483},
    {"acotan(0)", builtinAcotan, 0, 0, 1.5707963267948966},
    {"acotan(-1)", builtinAcotan, -1, 0, -0.7853981633974483},
    {"asec(2)", builtinAsec, 2, 0, 1.0471975511965979},
    {"asec(-1)", builtinAsec, -1, 0, 3.141592653589793},
    {"acosec(-2)", builtinAcosec, -2, 0, -2.6179938779914944},
    {"covers(1)", builtinCovers, 1, 0, 0.1585290151921035},
    {"vers(1)", builtinVers, 1, 0, 0.4596976941318603},
    {"havers(1)", builtinHavers, 1, 0, 0.22984884706593015},
    {"exsec(1)", builtinExsec, 1, 0, 0.8508157176809256},
    {"sinc(0)", builtinSinc, 0, 0, 1},
    {"sinc(1)", builtinSinc, 1, 0, 0.8414709848078965},
    {"gd(1)", builtinGd, 1, 0, 0.8657694832396586},
    {"invgd(1)", builtinInvgd, 1, 0, 1.2261911708835171},
};

TEST(Circular, RadiansForEveryModeOtherThanOne)
{
    // Only the value 1 selects degrees. A test such as "mode is not 0" would treat 7, -1 and
    // kIntMin as degrees and fail here.
    for (std::int32_t value : {0, 7, -1, kIntMin}) {
        SCOPED_TRACE(value);
        // Declared inside the loop, so each pass restores the mode before the next one saves it.
        AngleModeScope mode(value);
        run(kCircularRadians, 1e-14);
    }
}

// Refusals and the accepted side of each boundary, in degrees.
const Case1 kCircularBoundariesDegrees[] = {
    {"tan(90)", builtinTan, 90, 1026, 0},  // |cos| = 6.1e-17
    {"tan(-90)", builtinTan, -90, 1026, 0},
    {"tan(270)", builtinTan, 270, 1026, 0},
    {"sec(90)", builtinSec, 90, 1026, 0},
    {"cosec(0)", builtinCosec, 0, 1026, 0},
    {"cosec(-0)", builtinCosec, -0.0, 1026, 0},
    {"cosec(180)", builtinCosec, 180, 1026, 0},  // |sin| = 1.2e-16
    {"cotan(90)", builtinCotan, 90, 1026, 0},    // tan fails
    {"cotan(0)", builtinCotan, 0, 1026, 0},      // tan is 0
    {"cotan(180)", builtinCotan, 180, 1026, 0},  // tan is -1.2e-16
    {"exsec(90)", builtinExsec, 90, 1026, -1},   // the failed sec value 0, minus 1
    {"asin(1+ulp)", builtinAsin, above(1), 1026, 0},
    {"asin(-1-ulp)", builtinAsin, below(-1), 1026, 0},
    {"acos(1+ulp)", builtinAcos, above(1), 1026, 0},
    {"acos(-1-ulp)", builtinAcos, below(-1), 1026, 0},
    {"asin(NaN)", builtinAsin, kNaN, 0, kNaN},  // not refused; the evaluator reports it
    {"asec(0.5)", builtinAsec, 0.5, 1026, 0},
    {"asec(1-ulp)", builtinAsec, below(1), 1026, 0},
    {"asec(-1+ulp)", builtinAsec, above(-1), 1026, 0},
    {"asec(0)", builtinAsec, 0, 1026, 0},
    {"acosec(0.5)", builtinAcosec, 0.5, 1031, 0},
    {"acosec(-0.5)", builtinAcosec, -0.5, 1031, 0},
    {"acosec(1-ulp)", builtinAcosec, below(1), 1031, 0},
    {"acosec(0)", builtinAcosec, 0, 1031, 0},
    {"invgd(90)", builtinInvgd, 90, 0, -kInf},   // sec and tan give 0; ln 0 ends with kOk
    {"invgd(120)", builtinInvgd, 120, 0, kNaN},  // ln of a negative sum
};

TEST(Circular, RefusalsAndBoundariesInDegrees)
{
    // Refused rows check the returned value as well as the code. It is usually 0, but exsec(90)
    // must give -1, because the subtraction still happens after sec has failed.
    AngleModeScope mode(1);
    run(kCircularBoundariesDegrees, 1e-14);
}

// In radians the near-zero test is visible directly, since sin, tan and the argument agree there.
const Case1 kCircularBoundariesRadians[] = {
    {"tan(pi/2)", builtinTan, 1.5707963267948966, 1026, 0},
    {"sec(-pi/2)", builtinSec, -1.5707963267948966, 1026, 0},
    {"cosec(pi)", builtinCosec, 3.141592653589793, 1026, 0},
    {"cosec(2^-52)", builtinCosec, kTiny, 0, 4503599627370496.0},
    {"cosec(2^-52-ulp)", builtinCosec, below(kTiny), 1026, 0},
    {"cosec(-2^-52)", builtinCosec, -kTiny, 0, -4503599627370496.0},
    {"cotan(2^-52)", builtinCotan, kTiny, 0, 4503599627370496.0},
    {"cotan(2^-53)", builtinCotan, kTiny / 2, 1026, 0},
    {"sinc(2^-52-ulp)", builtinSinc, below(kTiny), 0, 1},
    {"asec(-1)", builtinAsec, -1, 0, 3.141592653589793},
    {"acosec(1)", builtinAcosec, 1, 0, 1.5707963267948966},
    {"acosec(-1)", builtinAcosec, -1, 0, -1.5707963267948966},
};

TEST(Circular, RefusalsAndBoundariesInRadians)
{
    // Radians are needed to hit the bound exactly. In degrees 2^-52 would first be multiplied by
    // pi/180, giving about 3.9e-18, and cosec would refuse it.
    AngleModeScope mode(0);
    run(kCircularBoundariesRadians, 1e-14);
}

// atan2 takes the abscissa first; the ordinate must not be near zero. References: exact values or
// mpmath atan2(q, p) at 40 digits; relative tolerance 1e-14.
const Case2 kAtan2Degrees[] = {
    {"atan2(0,1)", builtinAtan2, 0, 1, 0, 90},
    {"atan2(-1,-1)", builtinAtan2, -1, -1, 0, -135},
    {"atan2(1,1)", builtinAtan2, 1, 1, 0, 45},
    {"atan2(-1,0.5)", builtinAtan2, -1, 0.5, 0, 153.43494882292202},  // second quadrant
    {"atan2(1,2^-52)", builtinAtan2, 1, kTiny, 0, 1.2722218725854067e-14},
    {"atan2(1,0)", builtinAtan2, 1, 0, 1027, 0},
    {"atan2(1,-0)", builtinAtan2, 1, -0.0, 1027, 0},
    {"atan2(-1,2^-52-ulp)", builtinAtan2, -1, below(kTiny), 1027, 0},
    {"atan2(5,-1e-17)", builtinAtan2, 5, -1e-17, 1027, 0},
    {"atan2(1,NaN)", builtinAtan2, 1, kNaN, 0, kNaN},
};

const Case2 kAtan2Radians[] = {
    {"atan2(0,1)", builtinAtan2, 0, 1, 0, 1.5707963267948966},
    {"atan2(-1,-1)", builtinAtan2, -1, -1, 0, -2.356194490192345},
    {"atan2(-1,0.5)", builtinAtan2, -1, 0.5, 0, 2.677945044588987},
    {"atan2(1,0)", builtinAtan2, 1, 0, 1027, 0},
};

TEST(Circular, Atan2AbscissaFirstAndOrdinateNotNearZero)
{
    {
        // The inner braces end this scope before the next one begins, so degrees are undone first
        // and the second object can reuse the name.
        AngleModeScope mode(1);
        run(kAtan2Degrees, 1e-14);
    }
    AngleModeScope mode(0);
    // The code for a near-zero ordinate is 1027 in both modes, and the row for (-1, 0.5) shows
    // that the quadrant survives: 2.678 radians is the 153.43 degrees of the other table.
    run(kAtan2Radians, 1e-14);
}

// dtor and rtod multiply by their stored factors whatever the mode; exact products.
const Case1 kConversions[] = {
    {"dtor(180)", builtinDtor, 180, 0, 3.141592653589793},
    {"dtor(-90)", builtinDtor, -90, 0, -1.5707963267948966},
    {"rtod(pi)", builtinRtod, 3.141592653589793, 0, 180},
    {"rtod(1)", builtinRtod, 1, 0, 57.29577951308232},
    {"dtor(1)", builtinDtor, 1, 0, 0.017453292519943295},
};

TEST(Circular, ConversionsIgnoreTheMode)
{
    // One degrees value and one radians value are enough, as the modes other than 1 act alike. A
    // conversion that consulted the mode would fail on one of the two passes.
    for (std::int32_t value : {1, 0}) {
        SCOPED_TRACE(value);
        AngleModeScope mode(value);
        // Tolerance 0.0 asks for the exact double, so dividing by the other factor instead of
        // multiplying by the stored one could show up in the last bit.
        run(kConversions, 0.0);
    }
}

TEST(AngleMode, SetterStoresAnyValueAndRefusesWhileBusy)
{
    // Guards the whole test: the setter calls below change the shared mode directly, and this
    // object puts back the earlier value whatever they leave behind.
    AngleModeScope restore(1);
    ErrorCode status = ErrorCode::kOk;
    EXPECT_EQ(builtinAsin(1, status), 90.0);  // degrees as loaded
    // 0 means the mode was stored. The arcsine of 1 is a handy probe, as it gives 90 in degrees
    // and pi/2 in radians.
    EXPECT_EQ(qvSetAngleMode(0), 0);
    EXPECT_EQ(builtinAsin(1, status), 1.5707963267948966);
    EXPECT_EQ(qvSetAngleMode(7), 0);
    // The value is kept as given, not reduced to 0 or 1, so the field must be read back to see it;
    // the arcsine alone could not tell 7 from 0.
    EXPECT_EQ(context().settings.angleMode, 7);
    EXPECT_EQ(builtinAsin(1, status), 1.5707963267948966);
    EXPECT_EQ(qvSetAngleMode(kIntMin), 0);
    EXPECT_EQ(context().settings.angleMode, kIntMin);
    EXPECT_EQ(qvSetAngleMode(1), 0);
    // A tolerance is needed because 30 degrees is converted with a rounded pi/180, so the sine may
    // miss 0.5 by a last bit.
    EXPECT_NEAR(builtinSin(30, status), 0.5, 1e-15);

    // Stands in for a call in progress. With the flag set the setter must answer 2 and leave the
    // mode alone.
    context().busy.store(1);
    EXPECT_EQ(qvSetAngleMode(0), 2);
    // The flag is shared and no scope object resets it, so this line must be reached; that is why
    // the check above is an EXPECT and not an ASSERT. Left at 1, it would make later setter calls
    // fail.
    context().busy.store(0);
    // Still 1 from the last accepted call, which shows that the refused call did not store its 0
    // before answering.
    EXPECT_EQ(context().settings.angleMode, 1);
}

// Hyperbolic functions. References: mpmath at 40 digits rounded to double; relative tolerance
// 1e-14 (the points avoid the cancellation the logarithmic formulas show far out).
const Case1 kHyperbolic[] = {
    {"sinh(1)", builtinSinh, 1, 0, 1.1752011936438014},
    {"cosh(1)", builtinCosh, 1, 0, 1.5430806348152437},
    {"tanh(1)", builtinTanh, 1, 0, 0.7615941559557649},
    {"sech(1)", builtinSech, 1, 0, 0.6480542736638853},
    {"sech(0)", builtinSech, 0, 0, 1},
    {"cosech(1)", builtinCosech, 1, 0, 0.8509181282393216},
    {"cosech(-2)", builtinCosech, -2, 0, -0.2757205647717832},
    {"cotanh(1)", builtinCotanh, 1, 0, 1.3130352854993312},
    {"cotanh(-0.5)", builtinCotanh, -0.5, 0, -2.163953413738653},
    {"asinh(1)", builtinAsinh, 1, 0, 0.881373587019543},
    {"asinh(-2)", builtinAsinh, -2, 0, -1.4436354751788103},
    {"asinh(0)", builtinAsinh, 0, 0, 0},
    {"acosh(2)", builtinAcosh, 2, 0, 1.3169578969248168},
    {"acosh(1)", builtinAcosh, 1, 0, 0},
    {"atanh(0.5)", builtinAtanh, 0.5, 0, 0.5493061443340549},
    {"atanh(-0.5)", builtinAtanh, -0.5, 0, -0.5493061443340549},
    {"atanh(1-2^-53)", builtinAtanh, below(1), 0, 18.714973875118524},
    {"asech(0.5)", builtinAsech, 0.5, 0, 1.3169578969248168},
    {"asech(1)", builtinAsech, 1, 0, 0},
    {"acosech(2)", builtinAcosech, 2, 0, 0.48121182505960347},
    {"acosech(-2)", builtinAcosech, -2, 0, -0.48121182505960347},
    {"acosech(-1e-10)", builtinAcosech, -1e-10, 0, -23.7189981105004},  // no cancellation
    {"acosech(-0.001)", builtinAcosech, -0.001, 0, -7.600902709541988},
    {"asinh(-1e7)", builtinAsinh, -1e7, 0, -16.811242831518268},
    {"asinh(-1e8)", builtinAsinh, -1e8, 0, -19.11382792451231},
    {"acotanh(2)", builtinAcotanh, 2, 0, 0.5493061443340549},
    {"acotanh(-3)", builtinAcotanh, -3, 0, -0.34657359027997264},
};

TEST(Hyperbolic, MainPath)
{
    // No angle mode applies.
    for (std::int32_t value : {1, 0}) {
        SCOPED_TRACE(value);
        AngleModeScope mode(value);
        // The large negative asinh rows guard the choice of formula. A direct ln(x + sqrt(x*x +
        // 1)) fails at x = -1e8: 1e16 + 1 rounds to 1e16, the root is 1e8, and the sum is 0, whose
        // logarithm is minus infinity instead of -19.11.
        run(kHyperbolic, 1e-14);
    }
}

// Exact tests refuse only 0 and -0; strict and non-strict bounds as each function has them.
const Case1 kHyperbolicBoundaries[] = {
    {"cosech(0)", builtinCosech, 0, 1026, 0},
    {"cosech(-0)", builtinCosech, -0.0, 1026, 0},
    {"cosech(1e-300)", builtinCosech, 1e-300, 0, kInf},  // not near-zero: 2/(1-1)
    {"cotanh(0)", builtinCotanh, 0, 1026, 0},
    {"cotanh(-0)", builtinCotanh, -0.0, 1026, 0},
    {"cotanh(-1e-300)", builtinCotanh, -1e-300, 0, kInf},
    {"acosh(1-ulp)", builtinAcosh, below(1), 1026, 0},
    {"acosh(-2)", builtinAcosh, -2, 1026, 0},
    {"atanh(1)", builtinAtanh, 1, 1026, 0},
    {"atanh(-1)", builtinAtanh, -1, 1026, 0},
    {"atanh(NaN)", builtinAtanh, kNaN, 0, kNaN},
    {"asech(0)", builtinAsech, 0, 1026, 0},
    {"asech(-0)", builtinAsech, -0.0, 1026, 0},
    {"asech(-0.5)", builtinAsech, -0.5, 1026, 0},
    {"asech(1+ulp)", builtinAsech, above(1), 1026, 0},
    {"acosech(0)", builtinAcosech, 0, 1026, 0},
    {"acosech(-0)", builtinAcosech, -0.0, 1026, 0},
    {"acotanh(1)", builtinAcotanh, 1, 1026, 0},
    {"acotanh(-1)", builtinAcotanh, -1, 1026, 0},
    {"acotanh(0)", builtinAcotanh, 0, 1026, 0},
    {"acotanh(1+ulp)", builtinAcotanh, above(1), 0, 18.36840028483855},
};

TEST(Hyperbolic, RefusalsAndBoundaries)
{
    // Here a tiny argument is not treated as zero, unlike in cosec and cotan: cosech(1e-300)
    // succeeds with infinity, because exp of it rounds to 1. Adding a near-zero bound to these
    // functions would break those rows.
    run(kHyperbolicBoundaries, 1e-14);
}

// Exponential and logarithms. References: mpmath at 40 digits, or exact; relative tolerance 1e-15.
// Out-of-domain arguments that the functions do not refuse give infinities or not-a-number.
const Case1 kExponential[] = {
    {"exp(1)", builtinExp, 1, 0, 2.718281828459045},
    {"exp(0)", builtinExp, 0, 0, 1},
    {"exp(1000)", builtinExp, 1000, 0, kInf},
    {"ln(10)", builtinLn, 10, 0, 2.302585092994046},
    {"ln(0)", builtinLn, 0, 0, -kInf},
    {"ln(-1)", builtinLn, -1, 0, kNaN},
    {"log10(2)", builtinLog10, 2, 0, 0.3010299956639812},
    {"log10(1000)", builtinLog10, 1000, 0, 3},
    {"log10(-0)", builtinLog10, -0.0, 0, -kInf},
    {"sqrt(2)", builtinSqrt, 2, 0, 1.4142135623730951},
    {"sqrt(-1)", builtinSqrt, -1, 0, kNaN},
    {"sqrt(-0)", builtinSqrt, -0.0, 0, -0.0},
};

TEST(Exponential, OneArgument)
{
    // 1e-15 leaves room for only some four to nine steps between neighbouring doubles, so these
    // functions must stay close to the library's own accuracy.
    run(kExponential, 1e-15);
}

// The base comes first in log and antilog; relative tolerance 1e-15.
const Case2 kLogAntilog[] = {
    {"log(2,8)", builtinLog, 2, 8, 0, 3},
    {"log(10,1000)", builtinLog, 10, 1000, 0, 3},
    {"log(0.5,8)", builtinLog, 0.5, 8, 0, -3},
    {"log(0,5)", builtinLog, 0, 5, 1027, 0},
    {"log(-0,5)", builtinLog, -0.0, 5, 1027, 0},
    {"log(1,5)", builtinLog, 1, 5, 0, kInf},  // ln 5 / 0
    {"log(1,1)", builtinLog, 1, 1, 0, kNaN},
    {"log(5e-324,2)", builtinLog, 5e-324, 2, 0, -0.000931098696461825},
    {"antilog(2,3)", builtinAntilog, 2, 3, 0, 8},
    {"antilog(10,-2)", builtinAntilog, 10, -2, 0, 0.01},
    {"antilog(0,0)", builtinAntilog, 0, 0, 0, 1},
    {"antilog(-8,1/3)", builtinAntilog, -8, 1.0 / 3, 0, kNaN},
    {"antilog(10,400)", builtinAntilog, 10, 400, 0, kInf},
};

TEST(Exponential, LogAndAntilogTakeTheBaseFirst)
{
    // A base of 0 is refused with 1027, but a base of 1 is not: ln 5 / 0 gives infinity and 0 / 0
    // gives not-a-number, both with status 0.
    run(kLogAntilog, 1e-15);
    ErrorCode status = ErrorCode::kOk;
    // One value below 1, one moderate and one large, so that the logarithm is negative, small and
    // large in turn.
    for (double x : {0.3, 7.0, 1e10}) {
        SCOPED_TRACE(x);
        const double logarithm = builtinLog(3.5, x, status);
        // Looser than the table above, because raising to a power magnifies the logarithm's
        // rounding error by ln x. At x = 1e10 that factor is about 23, so an error of 1.1e-16
        // grows to about 2.5e-15.
        EXPECT_NEAR(builtinAntilog(3.5, logarithm, status), x, 1e-14 * x);
    }
}

// x^(1/n) with 1/n a double. References: mpmath; relative tolerance 1e-15.
const CaseRealInt kNthroot[] = {
    {"nthroot(27,3)", builtinNthroot, 27, 3, 0, 3},
    {"nthroot(16,-2)", builtinNthroot, 16, -2, 0, 0.25},
    {"nthroot(-8,1)", builtinNthroot, -8, 1, 0, -8},
    {"nthroot(-8,-1)", builtinNthroot, -8, -1, 0, -0.125},
    {"nthroot(-8,3)", builtinNthroot, -8, 3, 0, kNaN},
    {"nthroot(2,INT32_MAX)", builtinNthroot, 2, kIntMax, 0, 1.0000000003227718},
    {"nthroot(2,INT32_MIN)", builtinNthroot, 2, kIntMin, 0, 0.9999999996772282},
    {"nthroot(5,0)", builtinNthroot, 5, 0, 1027, 0},
    {"nthroot(0,0)", builtinNthroot, 0, 0, 1027, 0},
};

TEST(Exponential, Nthroot)
{
    // A negative x works only when 1/n is a whole number: n = 1 and n = -1 succeed, while n = 3
    // gives the exponent 0.333... and so not-a-number, with status 0. Only n = 0 is refused, even
    // when x is 0.
    run(kNthroot, 1e-15);
}

// Exact results.
const Case1 kOthersOneArgument[] = {
    {"abs(-3)", builtinAbs, -3, 0, 3},
    {"abs(-0)", builtinAbs, -0.0, 0, 0},
    {"sgn(0)", builtinSgn, 0, 0, 1},
    {"sgn(-0)", builtinSgn, -0.0, 0, 1},
    {"sgn(-5e-324)", builtinSgn, -5e-324, 0, -1},
    {"sgn(7)", builtinSgn, 7, 0, 1},
    {"int(-2.7)", builtinInt, -2.7, 0, -2},
    {"int(2.7)", builtinInt, 2.7, 0, 2},
    {"int(-0.5)", builtinInt, -0.5, 0, -0.0},
    {"frac(-2.7)", builtinFrac, -2.7, 0, -2.7 + 2.0},  // exact difference
    {"frac(2.25)", builtinFrac, 2.25, 0, 0.25},
    {"frac(-3)", builtinFrac, -3, 0, -0.0},
    {"ceil(-2.7)", builtinCeil, -2.7, 0, -2},
    {"ceil(2.1)", builtinCeil, 2.1, 0, 3},
    {"floor(-2.7)", builtinFloor, -2.7, 0, -3},
    {"floor(2.9)", builtinFloor, 2.9, 0, 2},
};

TEST(Others, SignAndIntegerParts)
{
    // Exact comparison also fixes the signs of zeros: int(-0.5) and frac(-3) keep the minus sign,
    // abs(-0) drops it, and sgn counts -0 as positive.
    run(kOthersOneArgument, 0.0);
}

// Rounding follows its scaling steps exactly, so the expected values are exact.
const CaseRealInt kRound[] = {
    {"round(2.5,0)", builtinRound, 2.5, 0, 0, 3},
    {"round(-2.5,0)", builtinRound, -2.5, 0, 0, -3},
    {"round(2.45,1)", builtinRound, 2.45, 1, 0, 2.5},
    {"round(-0.04,1)", builtinRound, -0.04, 1, 0, -0.0},
    {"round(0.125,2)", builtinRound, 0.125, 2, 0, 0.13},
    {"round(1.23456789,4)", builtinRound, 1.23456789, 4, 0, 1.2346},
    {"round(2.4999,0)", builtinRound, 2.4999, 0, 0, 2},
    // The product (a + 5) * 0.1 rounds up to 3 where a division by 10 would stay below it.
    {"round(2.4999999999999996,0)", builtinRound, 2.4999999999999996, 0, 0, 3},
    {"round(0.1234567890123456,15)", builtinRound, 0.1234567890123456, 15, 0, 0.123456789012346},
    {"round(1,16)", builtinRound, 1, 16, 1028, 0},
    {"round(1,-1)", builtinRound, 1, -1, 1028, 0},
    {"round(1,INT32_MIN)", builtinRound, 1, kIntMin, 1028, 0},
    {"round(1,INT32_MAX)", builtinRound, 1, kIntMax, 1028, 0},
};

TEST(Others, RoundHalvesAwayFromZero)
{
    // Decimal places from 0 to 15 are accepted; 16, -1 and both integer extremes give 1028. With
    // no tolerance, a reordering of the scaling steps that changes a last bit would fail here.
    run(kRound, 0.0);
}

TEST(Others, MinAndMaxPreferTheFirstArgument)
{
    // A local row type, because each pair of arguments is checked against both functions, which
    // the shared row types cannot express.
    struct Case {
        double a;
        double b;
        double min;
        double max;
    };
    // The rows match the rules a <= b ? a : b and a >= b ? a : b. Equal values, -0 and 0 included,
    // give the first argument. Comparisons with not-a-number are false, so then the second is
    // returned: (NaN, 1) gives 1 but (1, NaN) gives NaN.
    const Case cases[] = {
        {2, 2, 2, 2},          {1, 3, 1, 3},    {3, 1, 1, 3},          {-0.0, 0.0, -0.0, -0.0},
        {0.0, -0.0, 0.0, 0.0}, {kNaN, 1, 1, 1}, {1, kNaN, kNaN, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        ErrorCode status = ErrorCode::kSyntaxError;
        const double min = builtinMin(c.a, c.b, status);
        checkOutcome(min, status, 0, c.min, 0.0);
        // Reset, because the success reported by builtinMin would otherwise hide a builtinMax that
        // never sets its status.
        status = ErrorCode::kSyntaxError;
        const double max = builtinMax(c.a, c.b, status);
        checkOutcome(max, status, 0, c.max, 0.0);
    }
}

// fmod semantics (the sign of a); exact results.
const Case2 kMod[] = {
    {"mod(-7,3)", builtinMod, -7, 3, 0, -1},        {"mod(7,-3)", builtinMod, 7, -3, 0, 1},
    {"mod(7.5,2)", builtinMod, 7.5, 2, 0, 1.5},     {"mod(-6,3)", builtinMod, -6, 3, 0, -0.0},
    {"mod(7,0)", builtinMod, 7, 0, 1027, 0},        {"mod(7,-0)", builtinMod, 7, -0.0, 1027, 0},
    {"mod(7,5e-324)", builtinMod, 7, 5e-324, 0, 0}, {"mod(inf,2)", builtinMod, kInf, 2, 0, kNaN},
};

TEST(Others, Mod)
{
    // Only an exact zero divisor is refused, so 5e-324 passes and gives 0. The result takes the
    // sign of a even when it is zero: mod(-6, 3) is -0.
    run(kMod, 0.0);
}

// First fractions of the generator for several seeds, from an independent Python implementation of
// the subtractive recurrence (modulus 10^9, 55 entries, four warm-up rounds).
TEST(Rand, SubtractiveGeneratorFirstFraction)
{
    struct Case {
        std::int32_t seed;
        double fraction;
    };
    // Seeds 1 and 29998 are the two ends of the range that the clock-seeded test below derives, so
    // both limits of the seeding are covered.
    const Case cases[] = {
        {1, 0.298227348},
        {2, 0.062530846},
        {12345, 0.8606066600000001},
        {29998, 0.110256854},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // Compared exactly, so the final scaling counts too: seed 12345 must give
        // 0.8606066600000001, not the neighbouring double 0.86060666.
        EXPECT_EQ(subtractiveFraction(c.seed), c.fraction);
    }
}

TEST(Rand, SeededByTheClockInSeconds)
{
    // Retried when the calendar second changes between the reference draw and the call.
    bool compared = false;
    // A change of second is rare within such a short stretch, so five attempts are ample, and the
    // loop ends at the first one that could be compared.
    for (int attempt = 0; attempt < 5 && !compared; ++attempt) {
        const std::time_t before = std::time(nullptr);
        // Repeats the seeding that builtinRand is expected to do from the clock. Both must use the
        // same whole second for the draws to agree.
        std::srand(static_cast<unsigned>(before));
        // The first draw after srand, reduced to 1..29998. Another std::rand call in between would
        // move the sequence on and give a different seed.
        const double u = subtractiveFraction(std::rand() % 29998 + 1);
        ErrorCode status = ErrorCode::kSyntaxError;
        const double first = builtinRand(2, 5, status);
        ASSERT_EQ(toInt(status), 0);
        // Must equal the first result, since every call seeds again from the same second. A
        // generator that kept its state between calls would give a new number here.
        const double second = builtinRand(2, 5, status);
        // Checked after both calls. If the second has changed, either call may have used another
        // seed, so the attempt is dropped before any value is compared.
        if (std::time(nullptr) != before) continue;
        compared = true;
        // Lower bound plus fraction times width, 5 - 2 = 3, with the same operations in the same
        // order, so exact equality is fair.
        EXPECT_EQ(first, 2 + u * 3);
        EXPECT_EQ(second, first);
    }
    // If all five attempts crossed a second, nothing was compared; without this line the test
    // would pass without having checked a value.
    EXPECT_TRUE(compared);
}

TEST(Rand, RangeAndRefusedBounds)
{
    ErrorCode status = ErrorCode::kSyntaxError;
    const double value = builtinRand(-1, 1, status);
    EXPECT_EQ(toInt(status), 0);
    EXPECT_GE(value, -1.0);
    // The generator counts in steps of 10^-9, so the largest fraction is 0.999999999 and the
    // result stays at or below 0.999999998, short of the upper bound.
    EXPECT_LE(value, -1 + 0.999999999 * 2);
    // Equal or reversed bounds give 1039, and 0 with -0 counts as equal. A not-a-number bound
    // makes the ordering test false, so it slips past the refusal and spreads into the result.
    const Case2 refused[] = {
        {"rand(1,1)", builtinRand, 1, 1, 1039, 0},
        {"rand(2,1)", builtinRand, 2, 1, 1039, 0},
        {"rand(0,-0)", builtinRand, 0, -0.0, 1039, 0},
        {"rand(NaN,1)", builtinRand, kNaN, 1, 0, kNaN},  // not refused; the evaluator reports it
    };
    run(refused, 0.0);
}

// Bessel functions of integer order, the real first. References: mpmath besselj/bessely at 40
// digits; relative tolerance 1e-13 (the platform routines' accuracy).
const CaseRealInt kBessel[] = {
    {"besselj(1,0)", builtinBesselj, 1, 0, 0, 0.7651976865579666},
    {"besselj(2.5,3)", builtinBesselj, 2.5, 3, 0, 0.21660039103911352},
    {"besselj(-2.5,3)", builtinBesselj, -2.5, 3, 0, -0.21660039103911352},
    {"besselj(10,-2)", builtinBesselj, 10, -2, 0, 0.2546303136851206},
    {"besselj(0,3)", builtinBesselj, 0, 3, 0, 0},
    {"besselj(1000,1024)", builtinBesselj, 1000, 1024, 0, 0.0007963353523310255},
    {"bessely(1,0)", builtinBessely, 1, 0, 0, 0.08825696421567696},
    {"bessely(2.5,3)", builtinBessely, 2.5, 3, 0, -0.756055496753671},
    {"bessely(10,-2)", builtinBessely, 10, -2, 0, -0.0058680824422086145},
    {"bessely(0,1)", builtinBessely, 0, 1, 0, -kInf},
    {"bessely(-1,0)", builtinBessely, -1, 0, 0, kNaN},
};

TEST(Bessel, IntegerOrders)
{
    // Negative orders follow J(-n) = (-1)^n J(n), so order -2 keeps the sign of order 2. A
    // negative x flips the sign of J for odd orders, but makes Y not-a-number with status 0.
    run(kBessel, 1e-13);
}

// Orders far beyond the argument give a signed zero (J below 1e-790 already at n = 1024,
// x = 128); -2^31, whose negation does not exist in 32 bits, is refused.
const CaseRealInt kBesselExtremeOrders[] = {
    {"besselj(128,1024)", builtinBesselj, 128, 1024, 0, 0},
    {"besselj(1,INT32_MAX)", builtinBesselj, 1, kIntMax, 0, 0},
    {"besselj(-1,INT32_MAX)", builtinBesselj, -1, kIntMax, 0, -0.0},  // odd order, x < 0
    {"besselj(1,-INT32_MAX)", builtinBesselj, 1, -kIntMax, 0, -0.0},  // (-1)^n J_n
    {"besselj(-1,-INT32_MAX)", builtinBesselj, -1, -kIntMax, 0, 0},
    {"besselj(1,INT32_MIN)", builtinBesselj, 1, kIntMin, 1026, 0},
    {"bessely(1,INT32_MIN)", builtinBessely, 1, kIntMin, 1026, 0},
    {"bessely(1,INT32_MAX)", builtinBessely, 1, kIntMax, 0, -kInf},
};

TEST(Bessel, ExtremeOrders)
{
    // Exact comparison is needed to see the signs of the zeros. 2^31 - 1 is odd, so a negative x
    // or a negative order each flips the sign: one of them gives -0, both together give 0 again.
    run(kBesselExtremeOrders, 0.0);
}

}  // namespace
}  // namespace zuzizi
