// The C++ interface of zuzizi.hpp: pack lifetime, errors, blocking and asynchronous evaluation,
// host functions from callables.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.hpp"

namespace {

// Drives the Pack and HostFunction objects and the free functions of zuzizi.hpp, judging failures
// mostly by the code or text of the zuzizi::Error they throw. Packs, functions and settings live
// in one library shared by all objects, so the tests also read it through C calls such as
// qvGetNumPacks, and several undo their changes before they end. Leaving a scope is often the step
// under test, since destructors must stop or await evaluations and release callables. Where
// threads meet, a promise set inside a host function tells the test that the evaluation is really
// under way.
class CxxInterface : public EmptyWorkspace {};

// The sentence an Error of `code` starts with.
std::string sentenceOf(std::int32_t code)
{
    // Codes from 65536 up belong to host functions, so their sentence is built from the number;
    // lower ones have a text in the library.
    return code >= 65536 ? "host function status " + std::to_string(code) : qvGetStatusText(code);
}

// The code of the Error `operation` throws, or 0 when it throws none.
template <class Operation>
std::int32_t errorCode(Operation&& operation)
{
    try {
        operation();
    } catch (const zuzizi::Error& error) {
        // rfind from position 0 is a prefix test: the message must start with the sentence of its
        // code, and may go on with a detail. Exceptions of other types are not caught and fail the
        // test.
        EXPECT_EQ(std::string(error.what()).rfind(sentenceOf(error.code()), 0), 0u) << error.what();
        return error.code();
    }
    return 0;
}

// The text of the Error `operation` throws, or "" when it throws none.
template <class Operation>
std::string errorText(Operation&& operation)
{
    try {
        operation();
    } catch (const zuzizi::Error& error) {
        return error.what();
    }
    return "";
}

TEST_F(CxxInterface, PackLivesAsLongAsItsObject)
{
    {
        zuzizi::Pack named("P");
        zuzizi::Pack numbered(7);
        EXPECT_EQ(qvGetNumPacks(), 2);
        // A name or number already in use gives 256, and a name that starts with a digit gives 18.
        // These packs are never completed, so the count stays at 2.
        EXPECT_EQ(errorCode([] { zuzizi::Pack again("P"); }), 256);
        EXPECT_EQ(errorCode([] { zuzizi::Pack again(7); }), 256);
        EXPECT_EQ(errorCode([] { zuzizi::Pack bad("2P"); }), 18);
        // The move hands over the pack without creating one, so the count must not change.
        zuzizi::Pack moved(std::move(named));
        EXPECT_EQ(qvGetNumPacks(), 2);
        moved.add("a=2;b=a^2+sin(30)");
        moved.evaluate("b");
        // Angles are in degrees here, so sin(30) is 0.5 and b is 4 + 0.5.
        EXPECT_DOUBLE_EQ(moved.value("b"), 4.5);
        numbered.add("c=3").evaluate("c");
        EXPECT_DOUBLE_EQ(numbered.value("c"), 3.0);
    }
    // Both are gone, the moved-from object deleted nothing twice, and the names are free again.
    EXPECT_EQ(qvGetNumPacks(), 0);
    EXPECT_EQ(qvDeclarePack(0, "P"), 0);
}

TEST_F(CxxInterface, RefusalsAndFailedEvaluationsThrowTheirCode)
{
    zuzizi::Pack pack("P");
    pack.add("a=1;r=a/0");
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"empty right-hand side", [&] { pack.add("x="); }},
        {"unknown statement", [&] { (void)pack.value("x"); }},
        {"unknown target", [&] { pack.evaluate("x"); }},
        {"division by zero", [&] { pack.evaluate("r"); }},
        {"not a finite number", [&] { pack.set("a", std::numeric_limits<double>::infinity()); }},
        {"function declared twice", [] { zuzizi::declareFunction("f(x)=x"); }},
    };
    // Matched to `cases` by position, so a new case needs its code at the same index. 773 appears
    // twice because an unknown name is refused both when read and when evaluated.
    const std::int32_t codes[] = {770, 773, 773, 1027, 1025, 256};
    // Must come before the loop: it is what makes the last case a second declaration.
    zuzizi::declareFunction("f(x)=x");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(errorCode(cases[i].second), codes[i]);
    }
    EXPECT_DOUBLE_EQ(pack.value("a"), 1.0);  // assigned before the failure
}

TEST_F(CxxInterface, AsyncEvaluationAndTheBusyLibrary)
{
    // `entered` reports that gate is running and `release` lets it return. A promise can be set
    // only once, so gate may be called just once in this test.
    std::promise<void> entered;
    std::promise<void> release;
    // A shared_future can be copied, so the lambda keeps its own handle on the same release.
    std::shared_future<void> released = release.get_future().share();
    zuzizi::HostFunction gate("gate", [&entered, released]() {
        entered.set_value();
        released.wait();
        return 5.0;
    });
    zuzizi::Pack pack("P");
    pack.add("r=gate+1");
    std::future<int> status = pack.evaluateAsync("r");
    // From here the evaluation is certainly inside gate, so the refusals below do not depend on
    // timing.
    entered.get_future().wait();
    // While the evaluation runs every evaluation request and change is refused.
    EXPECT_EQ(errorCode([&] { (void)pack.evaluateAsync("r"); }), 2);
    EXPECT_EQ(errorCode([&] { pack.add("s=1"); }), 2);
    EXPECT_EQ(errorCode([] { (void)zuzizi::constantCount(); }), 2);
    // Must come before status.get(), which would otherwise wait for ever. The checks above do not
    // return early for the same reason: destroying the pack waits for its evaluation, and gate
    // would still be blocked.
    release.set_value();
    EXPECT_EQ(status.get(), 0);
    EXPECT_DOUBLE_EQ(pack.value("r"), 6.0);
}

TEST_F(CxxInterface, DestructorStopsItsEvaluationAndWaitsForIt)
{
    std::promise<void> entered;
    // Both counters are atomic because the host function runs on the evaluation's thread while the
    // test reads them on its own.
    std::atomic<int> calls{0};
    std::atomic<int> returned{0};
    zuzizi::HostFunction slow("slow", [&entered, &calls, &returned](double x) {
        // Only the first call sets the promise, as a second set_value would throw.
        if (calls++ == 0) entered.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ++returned;
        return x;
    });
    // Declared outside the block so that the result can still be read after the pack is gone.
    std::future<int> status;
    {
        zuzizi::Pack pack("P");
        std::string statements = "r0=slow(0)";
        // Thirty calls of 100 ms would take about three seconds, while the pack is destroyed
        // during the first ones, so a stop shows up as far fewer calls.
        for (int i = 1; i < 30; ++i) {
            statements += ";r" + std::to_string(i) + "=slow(" + std::to_string(i) + ")";
        }
        pack.add(statements);
        status = pack.evaluateAsync("r29");
        entered.get_future().wait();
    }
    // The destructor stopped the evaluation, which ended when the host function returned; the
    // pack went only once the evaluation that used it was over.
    EXPECT_EQ(status.get(), 3);
    // Equal counts mean that no call was still in progress or cut off halfway.
    EXPECT_EQ(returned.load(), calls.load());
    EXPECT_LT(calls.load(), 30);
    EXPECT_EQ(qvGetNumPacks(), 0);
}

TEST_F(CxxInterface, DestructorLeavesAnotherPacksEvaluationRunning)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    zuzizi::HostFunction gate("gate", [&entered, released]() {
        entered.set_value();
        released.wait();
        return 5.0;
    });
    zuzizi::Pack running("P");
    running.add("r=gate+1");
    // Held by pointer so that another thread can destroy it at a chosen moment.
    auto other = std::make_unique<zuzizi::Pack>("Q");
    std::future<int> status = running.evaluateAsync("r");
    entered.get_future().wait();
    // The destructor blocks until the running evaluation ends, so it needs its own thread: this
    // one has to set `release`.
    std::thread destroyer([&other] { other.reset(); });
    // The other pack's destructor waits without stopping; the evaluation then ends on its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
    destroyer.join();
    // Status 0, where a stopped evaluation gives 3, proves that the other pack's destructor did
    // not interrupt this one.
    EXPECT_EQ(status.get(), 0);
    EXPECT_DOUBLE_EQ(running.value("r"), 6.0);
}

TEST_F(CxxInterface, TimeoutStopsTheEvaluation)
{
    // The trapezoid method with the smallest tolerance needs about 2^38 calls of bump: only a stop
    // ends it early. Ignored, the stop would return after its 3.5 s wait, far above the bound
    // below; `giveUp` then fails bump so that the evaluation still ends.
    zuzizi::setIntegrationMethod(0, 2.220446049250313e-15, 40);
    // Atomic because the evaluation reads it in bump while this thread changes it.
    std::atomic<bool> giveUp{false};
    zuzizi::HostFunction bump("bump", [&giveUp](double x) {
        if (giveUp) throw zuzizi::Error(65540);
        return x * x * (3 - x);
    });
    zuzizi::Pack pack("P");
    pack.add("r=bump$(0,3)");
    const auto started = std::chrono::steady_clock::now();
    // 50 ms is the time limit, and an evaluation stopped by it reports 3.
    EXPECT_EQ(errorCode([&] { pack.evaluate("r", std::chrono::milliseconds(50)); }), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    // Makes bump throw, then waits until the pack count is no longer negative, which means the
    // library is free again. Only after that may the flag be cleared and the method reset, since
    // changes are refused during an evaluation.
    giveUp = true;
    while (qvGetNumPacks() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    giveUp = false;
    zuzizi::setIntegrationMethod(0, 1e-05, 20);
    // The next evaluation gets its own report.
    pack.set("r=bump(1)").evaluate("r", std::chrono::seconds(60));
    EXPECT_DOUBLE_EQ(pack.value("r"), 2.0);
}

TEST_F(CxxInterface, SeriesOfValuesAndStatuses)
{
    zuzizi::HostFunction inverse("inverse", [](double x) {
        if (x == 0) throw zuzizi::Error(65540);
        return 1 / x;
    });
    zuzizi::Pack pack("P");
    pack.add("x=0;r=x^2;s=inverse(x)");
    // Each value is assigned to x before r is evaluated, so 1, 2, 3 give 1, 4, 9.
    const zuzizi::Series squares = pack.series("r", "x", {1, 2, 3});
    EXPECT_EQ(squares.values, (std::vector<double>{1, 4, 9}));
    EXPECT_EQ(squares.statuses, (std::vector<std::int32_t>{0, 0, 0}));
    // A failing item holds NaN and its status; the series goes on.
    const zuzizi::Series inverses = pack.series("s", "x", {0, 4});
    // NaN compares unequal to everything, itself included, so it needs isnan.
    EXPECT_TRUE(std::isnan(inverses.values[0]));
    EXPECT_EQ(inverses.statuses, (std::vector<std::int32_t>{65540, 0}));
    EXPECT_EQ(inverses.values[1], 0.25);
    EXPECT_EQ(pack.value("x"), 4.0);  // the last value set
    EXPECT_TRUE(pack.series("r", "x", {}).values.empty());
    // A bad request throws for the whole call and is not recorded per item: 773 for a variable the
    // pack does not have, 1026 for a value that is not a number.
    EXPECT_EQ(errorCode([&] { (void)pack.series("r", "y", {1}); }), 773);
    EXPECT_EQ(errorCode([&] { (void)pack.series("r", "x", {1, std::nan("")}); }), 1026);
}

TEST_F(CxxInterface, HostFunctionsFromCallables)
{
    // Shared, so the count is the same whichever copy of the callable the library runs.
    auto calls = std::make_shared<int>(0);
    const double factor = 3.0;
    zuzizi::HostFunction none("k", [] { return 2.0; });
    zuzizi::HostFunction one("scale", [factor, calls](double x) {
        ++*calls;
        return factor * x;
    });
    zuzizi::HostFunction two("diff", [](double x, double y) { return x - y; });
    zuzizi::HostFunction three("mix", [](double x, double y, double z) { return x * y + z; });
    EXPECT_EQ(none.parameterCount(), 0);
    EXPECT_EQ(three.parameterCount(), 3);
    zuzizi::declareFunction("u(x)=scale(x)+k");
    zuzizi::Pack pack("P");
    pack.add("r=u(2)+diff(5,1)*mix(1,2,3)+scale'(1)");
    pack.evaluate("r");
    // u(2) is 3 * 2 + 2 = 8, diff(5,1) is 4, mix(1,2,3) is 5, and the derivative of scale is 3, so
    // the sum is 31. The tolerance allows for a derivative found numerically.
    EXPECT_NEAR(pack.value("r"), 8 + 4 * 5 + 3, 1e-9);
    // u(2) accounts for one call of scale; the rest come from the derivative.
    EXPECT_GT(*calls, 1);
    // deleteFunction does not reach host functions: the name gives 257, as an unknown one does.
    EXPECT_EQ(errorCode([&] { zuzizi::deleteFunction("scale"); }), 257);
    // Removes the last caller, so scale and k can be deleted when their objects go out of scope.
    zuzizi::deleteFunction("u");
}

TEST_F(CxxInterface, HostFunctionInUseOutlivesItsObject)
{
    auto state = std::make_shared<double>(4.0);
    // Observes the captured state without keeping it alive, so it expires exactly when the last
    // copy of the callable is destroyed.
    std::weak_ptr<double> observed = state;
    {
        zuzizi::HostFunction t("t", [state](double x) { return *state * x; });
        zuzizi::declareFunction("v(x)=t(x)");
    }
    // Drops the test's own reference; from here only the lambda's capture can keep the value.
    state.reset();
    // v still calls t, so the library kept it, and its callable with its captures.
    EXPECT_FALSE(observed.expired());
    // The object is gone but the name is still taken, so declaring it again gives 256.
    EXPECT_EQ(errorCode([] { zuzizi::HostFunction again("t", [](double x) { return x; }); }), 256);
    zuzizi::Pack pack("P");
    pack.add("r=v(2)").evaluate("r");
    EXPECT_DOUBLE_EQ(pack.value("r"), 8.0);
    // Once nothing calls it, it is deleted with its callable, and its name is free again.
    zuzizi::deleteFunction("v");
    EXPECT_TRUE(observed.expired());
    // 257 confirms that the library no longer knows the name, and the evaluation below then fails
    // with 1035.
    EXPECT_EQ(qvDeleteHostFunction("t"), 257);
    pack.set("r=t(2)");
    EXPECT_EQ(errorCode([&] { pack.evaluate("r"); }), 1035);
    zuzizi::HostFunction fresh("t", [](double x) { return -x; });
    pack.evaluate("r");
    EXPECT_DOUBLE_EQ(pack.value("r"), -2.0);
}

TEST_F(CxxInterface, HostFunctionNameFreedByEveryChangeOfItsCallers)
{
    struct Case {
        const char* what;
        const char* caller;  // declared as a function when it starts "w(", else as a constant
        std::function<void()> change;
        // True for changes made through the C++ functions. qvDeleteFunction removes the caller
        // too, but the callable stays until a HostFunction named t is created.
        bool freedAtOnce;  // else by the next HostFunction of the name
    };
    const Case cases[] = {
        {"new body", "w(x)=t(x)", [] { zuzizi::setFunction("w", "x"); }, true},
        {"constant made a number", "k=t(1)", [] { zuzizi::setConstant("k", 1.0); }, true},
        {"constant given a body", "k=t(1)", [] { zuzizi::setConstant("k", "2"); }, true},
        {"function deleted", "w(x)=t(x)", [] { zuzizi::deleteFunction("w"); }, true},
        {"constant deleted", "k=t(1)", [] { zuzizi::deleteConstant("k"); }, true},
        {"all functions deleted", "w(x)=t(x)", [] { zuzizi::deleteAllFunctions(); }, true},
        {"all constants deleted", "k=t(1)", [] { zuzizi::deleteAllConstants(); }, true},
        {"deleted through the C export", "w(x)=t(x)", [] { ASSERT_EQ(qvDeleteFunction("w"), 0); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto state = std::make_shared<double>(1.0);
        std::weak_ptr<double> observed = state;
        {
            zuzizi::HostFunction t("t", [state](double x) { return *state + x; });
            // The text up to the parenthesis tells a function from a constant, which have
            // different declaring calls.
            if (std::string(c.caller).rfind("w(", 0) == 0) {
                zuzizi::declareFunction(c.caller);
            } else {
                zuzizi::declareConstant(c.caller);
            }
            state.reset();
        }
        // The object has just been destroyed, so only the declared caller explains why the
        // callable is still alive. Without this the later checks would prove nothing.
        ASSERT_FALSE(observed.expired());
        c.change();
        EXPECT_EQ(observed.expired(), c.freedAtOnce);
        // Also shows that the name is free, as the constructor would throw 256 if anything still
        // called the old t.
        zuzizi::HostFunction next("t", [](double x) { return x; });
        EXPECT_TRUE(observed.expired());
        // Clears any caller that remains, such as w with its new body, so the next case can
        // declare the same names.
        zuzizi::deleteAllFunctions();
        zuzizi::deleteAllConstants();
    }
}

TEST_F(CxxInterface, ExceptionsOfCallablesBecomeStatuses)
{
    struct Case {
        const char* what;
        std::function<double(double)> body;
        std::int32_t status;
        const char* text;  // what() of the evaluation's Error
    };
    // Codes of its own and library codes pass through unchanged, except 3, which would look like a
    // stopped evaluation and becomes 65536. Other exceptions also give 65536, with the text of
    // what() as detail when there is one.
    const Case cases[] = {
        {"own code", [](double) -> double { throw zuzizi::Error(65541); }, 65541,
         "host function status 65541"},
        {"own code with a detail", [](double) -> double { throw zuzizi::Error(70000, "cold"); },
         70000, "host function status 70000: cold"},
        {"library code kept", [](double) -> double { throw zuzizi::Error(1027); }, 1027,
         "Division by zero."},
        {"stop code replaced", [](double) -> double { throw zuzizi::Error(3); }, 65536,
         "host function status 65536"},
        {"other exception", [](double) -> double { throw std::runtime_error("no sensor"); },
         65536, "host function status 65536: no sensor"},
        {"not an exception", [](double) -> double { throw 1; }, 65536,
         "host function status 65536"},
        {"no exception", [](double x) { return x; }, 0, ""},
    };
    // The table repeats this sentence, so a changed library text fails here first, with a clear
    // cause.
    ASSERT_STREQ(qvGetStatusText(1027), "Division by zero.");
    zuzizi::Pack pack("P");
    pack.add("r=h(1)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created anew for each case and destroyed at the end of it, which frees the name. The
        // pack's statement was added before any h existed, as names are looked up on evaluation.
        zuzizi::HostFunction h("h", c.body);
        EXPECT_EQ(errorCode([&] { pack.evaluate("r"); }), c.status);
        EXPECT_EQ(errorText([&] { pack.evaluate("r"); }), c.text);
    }
    {
        // The message belongs to the evaluation that met it.
        zuzizi::HostFunction h("h", [](double) -> double { throw std::runtime_error("once"); });
        EXPECT_EQ(errorText([&] { pack.evaluate("r"); }), "host function status 65536: once");
        pack.set("r=1/0");
        // The second failure must show its own text alone, with nothing left of "once".
        EXPECT_EQ(errorText([&] { pack.evaluate("r"); }), "Division by zero.");
        // Puts the call back, so that the evaluation after this block meets a name that no longer
        // exists.
        pack.set("r=h(1)");
    }
    // Once destroyed, the name is unknown again.
    EXPECT_EQ(errorCode([&] { pack.evaluate("r"); }), 1035);
    // The name of a built-in function cannot be taken and gives 16.
    EXPECT_EQ(errorCode([] { zuzizi::HostFunction h("sin", [](double x) { return x; }); }), 16);
}

TEST_F(CxxInterface, WrongArgumentCountsSayWhatTheFunctionTakes)
{
    zuzizi::declareFunction("g(x)=x");
    zuzizi::HostFunction none("k", [] { return 2.0; });
    zuzizi::Pack pack("P");
    // A declared function reports a wrong count with 1321 and a built-in one with 1038. The last
    // row also gives 1038, but the argument is incomplete and not miscounted, so no detail
    // follows.
    const std::pair<const char*, std::string> cases[] = {
        {"r=g(1,2)", sentenceOf(1321) + ": g takes 1 argument"},
        {"r=atan2(1)", sentenceOf(1038) + ": atan2 takes 2 arguments"},
        {"r=betai(1,2)", sentenceOf(1038) + ": betai takes 3 arguments"},
        {"r=g(1+)", sentenceOf(1038)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        pack.clear().add(c.first);
        // The whole text is compared, so a detail that should not be there fails as well.
        EXPECT_EQ(errorText([&] { pack.evaluate("r"); }), c.second);
    }
}

TEST_F(CxxInterface, StatementTextsReadBack)
{
    zuzizi::Pack pack("P");
    pack.add("a = 1 + 2 E+3; b = sin( a )");
    // Blanks are dropped, and so is the plus sign of the exponent: "2 E+3" reads back as "2E3".
    EXPECT_EQ(pack.text("a"), "1+2E3");
    EXPECT_EQ(pack.text("b"), "sin(a)");
    EXPECT_EQ(errorCode([&] { (void)pack.text("c"); }), 773);
}

TEST_F(CxxInterface, UserFunctionsConstantsAndSettings)
{
    zuzizi::declareFunction("f(x)=x^2");
    zuzizi::declareConstant("c=2");
    // Takes only the new body, where declareFunction takes the whole equation. The values below
    // depend on both replacements.
    zuzizi::setFunction("f", "x^3");
    zuzizi::setConstant("c", 3.0);
    EXPECT_EQ(zuzizi::functionCount(), 1);
    EXPECT_EQ(zuzizi::constantCount(), 1);
    zuzizi::setAngleMode(zuzizi::AngleMode::radians);
    zuzizi::Pack pack("P");
    pack.add("r=f(2)+c+sin(PI/2)");
    pack.evaluate("r");
    // The angle mode belongs to the library and not to the pack, so it is put back to degrees for
    // whatever runs next.
    zuzizi::setAngleMode(zuzizi::AngleMode::degrees);
    // f(2) is 8, c is 3 and sin(PI/2) is 1 in radians, 12 in all. The old definitions, x^2 and
    // c=2, would give 7.
    EXPECT_DOUBLE_EQ(pack.value("r"), 12.0);
    zuzizi::deleteConstant("c");
    EXPECT_EQ(errorCode([] { zuzizi::deleteFunction("c"); }), 257);
    EXPECT_EQ(errorCode([] { zuzizi::setDerivativeMethod(0, 0.0); }), 1305);
}

}  // namespace
