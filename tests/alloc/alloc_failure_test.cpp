// Exhausted memory at every allocation of every allocating export: status 1, nothing changed,
// nothing leaked, and the same call afterwards gives its usual result.
//
// Each scenario builds its workspace through the exports, then runs its call once with the
// allocations counted (the reference) and once more for every n from 1 on, in each of the two
// modes (only allocation n fails; allocation n and all later ones fail), until the call makes
// fewer than n allocations. Names and texts are longer than a short string holds inline, so that
// copying them allocates.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "alloc/countdown_allocator.h"
#include "api/context.h"
#include "api/platform.h"
#include "api/worker.h"
#include "support/workspace_dump.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// More allocations than any scenario makes: a countdown that gets this far has found a loop.
constexpr std::int64_t kMostAllocations = 20000;
constexpr std::chrono::milliseconds kWorkerWait{120000};

constexpr FailureMode kModes[] = {FailureMode::kOnce, FailureMode::kFromNth};

const char* modeName(FailureMode mode)
{
    return mode == FailureMode::kOnce ? "only allocation n fails" : "allocation n on fail";
}

std::string iterationTrace(FailureMode mode, std::int64_t n)
{
    return std::string(modeName(mode)) + ", n = " + std::to_string(n);
}

// The number of failed checks so far in the running test: a scenario stops at its first one.
int failedChecks()
{
    const ::testing::TestResult* result =
        ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i) {
        failed += result->GetTestPartResult(i).failed() ? 1 : 0;
    }
    return failed;
}

// Runs `inject` at every N in both modes until the call no longer fails or a check has failed;
// returns the number of points where it failed as expected.
template <class Inject>
std::int64_t injectAtEveryPoint(Inject inject)
{
    const int failuresBefore = failedChecks();
    std::int64_t points = 0;
    for (FailureMode mode : kModes) {
        for (std::int64_t n = 1; n <= kMostAllocations; ++n) {
            SCOPED_TRACE(iterationTrace(mode, n));
            if (!inject(mode, n)) break;
            ++points;
            if (failedChecks() != failuresBefore) break;
        }
    }
    return points;
}

void report(const char* scenario, std::int64_t allocations, std::int64_t points)
{
    std::printf("[ countdown ] %s: %lld allocations, %lld injection points\n", scenario,
                static_cast<long long>(allocations), static_cast<long long>(points));
    std::fflush(stdout);
}

// --- Workspaces ----------------------------------------------------------------------------------

constexpr const char* kPack = "Pack_with_a_long_name";
constexpr const char* kOtherPack = "Other_pack_with_long_name";
constexpr const char* kEmptyPack = "Empty_pack_with_long_name";

void expectOk(std::int32_t status)
{
    EXPECT_EQ(status, 0);
}

// Host functions the scenarios declare; the names are longer than a short string holds inline.
constexpr const char* kHostFunctionNames[] = {"host_function_long_name", "unused_host_function_long",
                                              "new_host_function_long"};

// x*y, or x^3-x for one argument: a host function of one or two parameters.
double hostProduct(const double* arguments, std::int32_t count, void*, std::int32_t*)
{
    return count == 2 ? arguments[0] * arguments[1] : arguments[0] * arguments[0] * arguments[0];
}

void resetLibrary()
{
    expectOk(qvDeleteAllPacks());
    expectOk(qvDeleteAllFunctions());
    expectOk(qvDeleteAllConstants());
    for (const char* name : kHostFunctionNames) (void)qvDeleteHostFunction(name);
    context().settings = Settings{};
    context().stop.store(0);
}

// Two user functions and a constant, a named pack of two statements, a handle pack and an empty
// pack.
void setupWorkspace()
{
    expectOk(qvDeclareFunction("f(x,y)=x*y+1"));
    expectOk(qvDeclareFunction("square_function_long(x)=x^2+x/3"));
    expectOk(qvDeclareConstant("c=2.5"));
    expectOk(qvDeclarePack(0, kPack));
    expectOk(qvAddExpression(0, kPack,
                             "first_long_statement=2;"
                             "second_long_statement=first_long_statement^2+sin(30)"));
    expectOk(qvDeclarePack(7, nullptr));
    expectOk(qvAddExpression(7, nullptr, "handle_pack_statement=1;y=f(2,3)"));
    expectOk(qvDeclarePack(0, kEmptyPack));
}

// setupWorkspace, and a pack whose statements share the first pack's names.
void setupMergeable()
{
    setupWorkspace();
    expectOk(qvDeclarePack(0, kOtherPack));
    expectOk(qvAddExpression(0, kOtherPack, "second_long_statement=first_long_statement*3+c"));
}

// setupWorkspace, and a pack whose statements have names of their own.
void setupInsertable()
{
    setupWorkspace();
    expectOk(qvDeclarePack(0, kOtherPack));
    expectOk(
        qvAddExpression(0, kOtherPack, "inserted_statement_one=f(1,2);inserted_statement_two=c*4"));
}

// setupWorkspace, and functions that call one another, none of them called by the rest.
void setupCallers()
{
    setupWorkspace();
    expectOk(qvDeclareFunction("caller_function_long(u)=f(u,u/3)+c+square_function_long(u)"));
    expectOk(qvDeclareConstant("unused_constant_long=c*f(1,2)"));
}

// setupWorkspace, a host function that a user function calls and one that none calls.
void setupHostFunctions()
{
    setupWorkspace();
    expectOk(qvDeclareHostFunction("host_function_long_name", 2, hostProduct, nullptr));
    expectOk(qvDeclareHostFunction("unused_host_function_long", 1, hostProduct, nullptr));
    expectOk(qvDeclareFunction("host_caller_long(u)=host_function_long_name(u,1/3)+c"));
}

// --- Evaluation callbacks ------------------------------------------------------------------------

std::atomic<int> callbacks{0};
std::atomic<std::int32_t> callbackStatus{-1};

void recordCallback(std::int32_t status)
{
    callbackStatus.store(status);
    callbacks.fetch_add(1);
}

struct Reported {
    std::int32_t started = -1;  // qvEvaluateExpression's own status
    int callbacks = 0;
    std::int32_t status = -1;
};

// Starts the evaluation and waits for its worker to make its last callback.
Reported evaluateAndWait(const char* packName, const char* target)
{
    callbacks.store(0);
    callbackStatus.store(-1);
    Reported reported;
    reported.started = qvEvaluateExpression(recordCallback, 0, packName, target);
    if (reported.started == 0) waitForLatestRequest(context(), kWorkerWait);
    reported.callbacks = callbacks.load();
    reported.status = callbackStatus.load();
    return reported;
}

// setupWorkspace, and one evaluation of the first pack that has run to its end.
void setupEvaluated()
{
    setupWorkspace();
    const Reported evaluated = evaluateAndWait(kPack, "second_long_statement");
    EXPECT_EQ(evaluated.callbacks, 1);
    EXPECT_EQ(evaluated.status, 0);
}

// --- Calls on the calling thread -----------------------------------------------------------------

struct CallScenario {
    const char* name;
    void (*setup)();
    std::int32_t (*call)();
    std::int32_t status;     // without injection
    std::int32_t exhausted;  // with an allocation failing: 1, or the export's own code for it
    // The call runs a dependency check for its message only: a failure there lets it go on.
    bool checkForMessageOnly;
};

struct ListingCheck {
    char heads[4 * QV_SLOT_SIZE];
    char bodies[4][64];
};

ListingCheck listing;

// The listing export's status, or 99 when the slots do not hold the expected text.
std::int32_t listFunctionsChecked()
{
    char* bodies[4] = {listing.bodies[0], listing.bodies[1], listing.bodies[2], listing.bodies[3]};
    std::int32_t status = qvGetUserFunctions(listing.heads, bodies);
    bool listed = std::string_view(listing.heads) == "f(x,y)" &&
                  std::string_view(listing.heads + QV_SLOT_SIZE) == "square_function_long(x)" &&
                  std::string_view(listing.bodies[1]) == "x^2+x/3";
    return listed ? status : 99;
}

std::int32_t listConstantsChecked()
{
    char* bodies[4] = {listing.bodies[0], listing.bodies[1], listing.bodies[2], listing.bodies[3]};
    std::int32_t status = qvGetUserConstants(listing.heads, bodies);
    bool listed =
        std::string_view(listing.heads) == "c" && std::string_view(listing.bodies[0]) == "2.5";
    return listed ? status : 99;
}

std::int32_t convertChecked()
{
    char base[65] = {};
    char gray[33] = {};
    std::int32_t status = qvBaseNumConvers(" -1 0", 10, base, 16, 16);
    if (status != 0) return status;
    status = qvGrayConversion("1011", gray, 2, 0);
    bool converted = std::string_view(base) == "FFF6" && std::string_view(gray) == "1110";
    return converted ? status : 99;
}

std::int32_t settingsChecked()
{
    std::int32_t status = qvSetAngleMode(0);
    if (status == 0) status = qvSetDerivativeMethod(2, 0.01, 5);
    if (status == 0) status = qvSetIntegrationMethod(2, 1e-7, 12, 4);
    return status;
}

std::int32_t readValuesChecked()
{
    double value = -1;
    std::int32_t status = qvGetValue(0, kPack, "second_long_statement", &value);
    if (status != 0) return status;
    const bool counted =
        qvGetNumPacks() == 3 && qvGetNumFunctions() == 2 && qvGetNumConstants() == 1 && value == 0;
    return counted ? status : 99;
}

std::int32_t deleteStatementsChecked()
{
    std::int32_t status = qvDeleteExpression(0, kPack, "first_long_statement");
    if (status == 0) status = qvDeleteAllExpressions(7, nullptr);
    if (status == 0) status = qvDeletePack(0, kEmptyPack);
    if (status == 0) status = qvDeleteAllPacks();
    return status;
}

// A stop after the evaluation has ended reports 3 at once.
std::int32_t stopChecked()
{
    callbacks.store(0);
    qvStopEvaluation();
    return callbacks.load() == 1 && callbackStatus.load() == 3 ? 0 : 99;
}

struct CatalogueCheck {
    char names[128][10];
    char descriptions[128][24];
    BuiltInConstantInfo constants[128];
    BuiltInFunctionInfo functions[128];
};

CatalogueCheck catalogue;

// The built-in catalogue and the status texts, read into fixed buffers.
std::int32_t catalogueChecked()
{
    for (int i = 0; i < 128; ++i) {
        catalogue.constants[i] = {0, catalogue.names[i], 0.0, catalogue.descriptions[i]};
        catalogue.functions[i] = {0, catalogue.names[i], catalogue.descriptions[i]};
    }
    qvGetBuiltInConstants(catalogue.constants);
    const bool constants = std::string_view(catalogue.names[0]) == "Apery";
    qvGetBuiltInFunctions(catalogue.functions);
    const bool functions = qvGetNumBuiltInFunctions() == 76 && catalogue.names[0][0] != '\0';
    const std::string_view text(qvGetStatusText(1));
    const bool texts = !text.empty() && text != qvGetStatusText(-12345);
    return constants && functions && texts ? 0 : 99;
}

// The workspace text of setupSaved, read back by the load scenario.
std::string savedText;

std::int32_t saveChecked()
{
    std::int32_t size = 0;
    std::int32_t status = qvSaveWorkspace(nullptr, 0, &size);
    if (status != 0) return status;
    savedText.assign(static_cast<std::size_t>(size), '\0');
    status = qvSaveWorkspace(savedText.data(), size, &size);
    if (status == 0) savedText.pop_back();
    return status;
}

// setupHostFunctions with changed settings, values from an evaluation, and its workspace text,
// kept in savedText; then a workspace of other packs, which a load replaces.
void setupSaved()
{
    setupHostFunctions();
    expectOk(qvSetIntegrationMethod(2, 1e-7, 12, 4));
    expectOk(qvAddExpression(7, nullptr, "host_statement_long=host_caller_long(y)"));
    expectOk(qvSetInitValue(0, kPack, "first_long_statement", 0.1));
    const Reported evaluated = evaluateAndWait(kPack, "second_long_statement");
    EXPECT_EQ(evaluated.status, 0);
    expectOk(saveChecked());
    expectOk(qvDeletePack(7, nullptr));
    expectOk(qvDeclarePack(0, "Pack_that_the_load_replaces"));
}

std::int32_t loadChecked()
{
    std::int32_t line = -1;
    char name[QV_SLOT_SIZE];
    return qvLoadWorkspace(savedText.c_str(), &line, name);
}

const CallScenario kCallScenarios[] = {
    {"qvDeclarePack by name", setupWorkspace,
     [] { return qvDeclarePack(0, "Another_pack_with_long_name"); }, 0, 1, false},
    {"qvDeclarePack by handle", setupWorkspace, [] { return qvDeclarePack(42, nullptr); }, 0, 1,
     false},
    {"qvAddExpression into an empty pack", setupWorkspace,
     [] {
         return qvAddExpression(0, kEmptyPack,
                                "first_long_statement = 2;\n"
                                "second_long_statement = f(first_long_statement, 3) + c;"
                                "third_long_statement=2E+5");
     },
     0, 1, false},
    {"qvAddExpression after existing statements", setupWorkspace,
     [] {
         return qvAddExpression(0, kPack,
                                "third_long_statement_name=1E+5;"
                                "fourth_long_statement=third_long_statement_name/2");
     },
     0, 1, false},
    {"qvAddExpression by handle", setupWorkspace,
     [] { return qvAddExpression(7, nullptr, "another_handle_statement=y*2"); }, 0, 1, false},
    {"qvSetExpression", setupWorkspace,
     [] {
         return qvSetExpression(0, kPack,
                                "second_long_statement=first_long_statement*3+cos(60);"
                                "first_long_statement=square_function_long(4)");
     },
     0, 1, false},
    {"qvSetExpressionCte", setupWorkspace,
     [] { return qvSetExpressionCte(0, kPack, "first_long_statement", 1.0 / 3.0); }, 0, 1, false},
    {"qvSetInitValue of a statement without a variable", setupWorkspace,
     [] { return qvSetInitValue(0, kPack, "second_long_statement", 4.5); }, 0, 1, false},
    {"qvCopyPack", setupWorkspace, [] { return qvCopyPack(0, kPack, 7, nullptr); }, 0, 1, false},
    {"qvCopyPack into an empty pack", setupWorkspace,
     [] { return qvCopyPack(7, nullptr, 0, kEmptyPack); }, 0, 1, false},
    // A merge reports every failure of its rebuild, exhausted memory included, as 263.
    {"qvMergePack", setupMergeable, [] { return qvMergePack(0, kOtherPack, 0, kPack); }, 0, 263,
     false},
    {"qvInsertPack before a position", setupInsertable,
     [] { return qvInsertPack(0, kOtherPack, 0, kPack, 2, nullptr, -1); }, 0, 1, false},
    {"qvInsertPack after an anchor", setupInsertable,
     [] { return qvInsertPack(0, kOtherPack, 0, kPack, 0, "first_long_statement", 1); }, 0, 1,
     false},
    {"qvInsertPack into an empty pack", setupInsertable,
     [] { return qvInsertPack(0, kOtherPack, 0, kEmptyPack, 1, nullptr, 1); }, 0, 1, false},
    {"qvDeclareFunction with three parameters", setupWorkspace,
     [] { return qvDeclareFunction("g_function_long_name(u,v,w) = u*v + w + f(u,v)"); }, 0, 1,
     false},
    {"qvDeclareFunction without parameters", setupWorkspace,
     [] { return qvDeclareFunction("h_without_parameters()=c*2+pi"); }, 0, 1, false},
    {"qvDeclareConstant", setupWorkspace,
     [] { return qvDeclareConstant("k_constant_long_name = c + 1/7"); }, 0, 1, false},
    {"qvSetFunction", setupWorkspace, [] { return qvSetFunction("f", "x^2+y^2+sqrt(x*y)"); }, 0, 1,
     false},
    {"qvSetConstantExpression", setupWorkspace,
     [] { return qvSetConstantExpression("c", "f(1,2)*3+0.125"); }, 0, 1, false},
    {"qvSetConstant", setupWorkspace, [] { return qvSetConstant("c", 1.0 / 7.0); }, 0, 1, false},
    {"qvDeleteFunction", setupCallers, [] { return qvDeleteFunction("caller_function_long"); }, 0,
     1, true},
    {"qvDeleteConstant", setupCallers, [] { return qvDeleteConstant("unused_constant_long"); }, 0,
     1, true},
    {"qvDeleteFunction of a function in use", setupCallers, [] { return qvDeleteFunction("f"); },
     1320, 1, true},
    {"qvDeclareHostFunction", setupWorkspace,
     [] { return qvDeclareHostFunction("new_host_function_long", 2, hostProduct, nullptr); }, 0,
     1, false},
    {"qvDeleteHostFunction", setupHostFunctions,
     [] { return qvDeleteHostFunction("unused_host_function_long"); }, 0, 1, false},
    {"qvDeleteHostFunction of a function in use", setupHostFunctions,
     [] { return qvDeleteHostFunction("host_function_long_name"); }, 1320, 1, false},
    {"qvDeclareFunction refused for a name in use", setupWorkspace,
     [] { return qvDeclareFunction("f(a)=a+1"); }, 256, 1, false},
    {"qvAddExpression refused for a shared name", setupWorkspace,
     [] { return qvAddExpression(0, kPack, "new_long_statement=1;first_long_statement=2"); }, 778,
     1, false},
    {"qvCheckExpression", setupWorkspace,
     [] {
         return qvCheckExpression(0, kPack,
                                  "new_long_statement=second_long_statement*f(1,2)+nosuch_name");
     },
     1035, 1, false},
    {"qvCheckFunction", setupWorkspace,
     [] { return qvCheckFunction("checked_function_long(u,v)=u*v+f(u,v)+c"); }, 0, 1, false},
    // These allocate nothing: armed from the first allocation on, they still succeed.
    {"qvGetUserFunctions", setupWorkspace, listFunctionsChecked, 0, 1, false},
    {"qvGetUserConstants", setupWorkspace, listConstantsChecked, 0, 1, false},
    {"qvBaseNumConvers and qvGrayConversion", setupWorkspace, convertChecked, 0, 1, false},
    {"setting exports", setupWorkspace, settingsChecked, 0, 1, false},
    {"qvGetValue and the counts", setupWorkspace, readValuesChecked, 0, 1, false},
    {"statement and pack deletion", setupWorkspace, deleteStatementsChecked, 0, 1, false},
    {"built-in catalogue and status texts", setupWorkspace, catalogueChecked, 0, 1, false},
    {"qvStopEvaluation", setupEvaluated, stopChecked, 0, 1, false},
    {"qvSaveWorkspace", setupSaved, saveChecked, 0, 1, false},
    {"qvLoadWorkspace", setupSaved, loadChecked, 0, 1, false},
    {"qvDeleteAllFunctions and qvDeleteAllConstants", setupWorkspace,
     [] { return qvDeleteAllFunctions() + qvDeleteAllConstants(); }, 0, 1, false},
};

// One run of the call with allocation `n` (and, in kFromNth, the later ones) failing; false once
// the call no longer reaches allocation n.
bool injectCall(const CallScenario& scenario, FailureMode mode, std::int64_t n,
                const std::string& reference)
{
    resetLibrary();
    scenario.setup();
    const std::string before = dumpLibraryWorkspace();
    const std::int64_t liveBefore = liveAllocations();
    armAllocationFailure(n, mode, ArmedThreads::kCaller);
    const std::int32_t status = scenario.call();
    const CountdownReport seen = disarmAllocationFailure();
    const std::int64_t liveAfter = liveAllocations();

    if (seen.failures == 0) {
        EXPECT_EQ(status, scenario.status);
        EXPECT_EQ(dumpLibraryWorkspace(), reference);
        return false;
    }
    if (status == scenario.exhausted) {
        EXPECT_EQ(dumpLibraryWorkspace(), before);
        EXPECT_EQ(liveAfter, liveBefore) << "blocks kept by a refused call";
    } else {
        // Only a check made for its message may run out of memory without effect on the result.
        EXPECT_TRUE(scenario.checkForMessageOnly) << "status " << status;
        EXPECT_EQ(status, scenario.status);
        EXPECT_EQ(dumpLibraryWorkspace(), reference);
        return true;
    }
    EXPECT_EQ(scenario.call(), scenario.status);
    EXPECT_EQ(dumpLibraryWorkspace(), reference);
    return true;
}

TEST(AllocationFailure, EveryAllocationOfAnExportFailsWithStatusOne)
{
    std::int64_t totalPoints = 0;
    for (const CallScenario& scenario : kCallScenarios) {
        SCOPED_TRACE(scenario.name);
        resetLibrary();
        scenario.setup();
        armAllocationCount(ArmedThreads::kCaller);
        EXPECT_EQ(scenario.call(), scenario.status);
        const CountdownReport counted = disarmAllocationFailure();
        const std::string reference = dumpLibraryWorkspace();

        const std::int64_t points = injectAtEveryPoint([&](FailureMode mode, std::int64_t n) {
            return injectCall(scenario, mode, n, reference);
        });
        report(scenario.name, counted.allocations, points);
        totalPoints += points;
    }
    resetLibrary();
    std::printf("[ countdown ] %zu call scenarios, %lld injection points\n",
                std::size(kCallScenarios), static_cast<long long>(totalPoints));
}

// --- Evaluations on the worker -------------------------------------------------------------------

struct EvaluationScenario {
    const char* name;
    void (*setup)();
    const char* text;     // the statements of the evaluated pack
    const char* target;   // evaluated through this statement
    std::int32_t status;  // without injection
};

void setupCalculus()
{
    setupWorkspace();
    expectOk(qvDeclareFunction("cube_function_long(x)=x^3-x"));
}

void setupPolynomialDerivative()
{
    setupCalculus();
    expectOk(qvSetDerivativeMethod(2, 0.001, 9));
}

void setupRomberg()
{
    setupCalculus();
    expectOk(qvSetIntegrationMethod(2, 1e-6, 10, 3));
}

void setupTrapezoid()
{
    setupCalculus();
    expectOk(qvSetIntegrationMethod(0, 1e-3, 12, 1));
}

void setupNested()
{
    setupCallers();
    expectOk(qvDeclareFunction("three_parameters_long(a,b,d)=caller_function_long(a)*b-d"));
}

void setupCycle()
{
    setupWorkspace();
    expectOk(qvDeclareFunction("first_in_cycle_long(x)=second_in_cycle_long(x)+1"));
    expectOk(qvDeclareFunction("second_in_cycle_long(x)=first_in_cycle_long(x)*f(x,2)"));
}

std::string deeplyNested(int levels)
{
    std::string text = "deeply_nested_statement=";
    for (int i = 0; i < levels; ++i) text += "(1+";
    text += "c";
    for (int i = 0; i < levels; ++i) text += ")";
    return text;
}

const std::string kDeepText = deeplyNested(1500);

const EvaluationScenario kEvaluationScenarios[] = {
    {"statements that create new variables", setupWorkspace,
     "first_new_variable=2;second_new_variable=first_new_variable^2+sin(30);"
     "third_new_variable=second_new_variable*first_new_variable",
     "third_new_variable", 0},
    {"nesting far past the first capacity of the parse stacks", setupWorkspace, kDeepText.c_str(),
     "deeply_nested_statement", 0},
    {"argument texts of user-function calls", setupWorkspace,
     "result_statement_long=f(1/3,2/7)+square_function_long(1/9)*c", "result_statement_long", 0},
    {"user functions calling user functions", setupNested,
     "nested_result_long=three_parameters_long(1/7,2/3,5/11)+unused_constant_long",
     "nested_result_long", 0},
    {"derivative by Ridders extrapolation", setupCalculus,
     "ridders_derivative=cube_function_long'(1/3)", "ridders_derivative", 0},
    {"mixed second derivative", setupCalculus, "mixed_derivative=f'(1/3,2/7)", "mixed_derivative",
     0},
    {"derivative of the interpolating polynomial", setupPolynomialDerivative,
     "polynomial_derivative=cube_function_long'(1/3)+sin'(30)", "polynomial_derivative", 0},
    {"Romberg integral", setupRomberg, "romberg_integral=cube_function_long$(0,1/3)",
     "romberg_integral", 0},
    {"trapezoid integral", setupTrapezoid, "trapezoid_integral=cube_function_long$(0,1)",
     "trapezoid_integral", 0},
    {"Simpson integral of a built-in", setupCalculus, "simpson_integral=sin$(0,90)*c",
     "simpson_integral", 0},
    {"integral of a user function that calls user functions", setupNested,
     "nested_integral_long=caller_function_long$(0,1)", "nested_integral_long", 0},
    {"host functions called directly, in a user function and an integral", setupHostFunctions,
     "host_result_long=host_function_long_name(1/3,3)+host_caller_long(2)+"
     "unused_host_function_long$(0,1)+unused_host_function_long'(1/3)",
     "host_result_long", 0},
    {"an evaluation refused for a cycle of user functions", setupCycle,
     "cycle_result_long=1+first_in_cycle_long(2)", "cycle_result_long", 781},
    {"an evaluation that fails of itself", setupWorkspace,
     "before_failure_long=f(1/3,3);division_by_zero=before_failure_long/0", "division_by_zero",
     1027},
};

void setupEvaluation(const EvaluationScenario& scenario)
{
    resetLibrary();
    scenario.setup();
    expectOk(qvAddExpression(0, kEmptyPack, scenario.text));
}

// One evaluation with the worker's allocation `n` (and, in kFromNth, the later ones) failing;
// false once the evaluation no longer reaches allocation n.
bool injectEvaluation(const EvaluationScenario& scenario, FailureMode mode, std::int64_t n,
                      const std::string& reference)
{
    resetLibrary();
    const std::int64_t liveBefore = liveAllocations();
    bool injected = false;
    {
        setupEvaluation(scenario);
        const std::string before = dumpLibraryWorkspace(DumpDetail::kDeclarations);
        armAllocationFailure(n, mode, ArmedThreads::kOthers);
        const Reported failed = evaluateAndWait(kEmptyPack, scenario.target);
        const CountdownReport seen = disarmAllocationFailure();
        EXPECT_EQ(failed.started, 0);
        EXPECT_EQ(failed.callbacks, 1);
        injected = seen.failures != 0;
        if (!injected) {
            EXPECT_EQ(failed.status, scenario.status);
            EXPECT_EQ(dumpLibraryWorkspace(), reference);
        } else {
            // Values and variables assigned before the failure stay; declarations do not change.
            EXPECT_EQ(failed.status, 1);
            EXPECT_EQ(dumpLibraryWorkspace(DumpDetail::kDeclarations), before);
            const Reported again = evaluateAndWait(kEmptyPack, scenario.target);
            EXPECT_EQ(again.callbacks, 1);
            EXPECT_EQ(again.status, scenario.status);
            EXPECT_EQ(dumpLibraryWorkspace(), reference);
        }
        resetLibrary();
    }
    // The worker of the latest evaluation is kept until the next one starts, as it was before.
    EXPECT_EQ(liveAllocations(), liveBefore) << "blocks kept after the workspace was emptied";
    return injected;
}

TEST(AllocationFailure, EveryAllocationOfAnEvaluationReportsStatusOneOnce)
{
    std::int64_t totalPoints = 0;
    for (const EvaluationScenario& scenario : kEvaluationScenarios) {
        SCOPED_TRACE(scenario.name);
        setupEvaluation(scenario);
        armAllocationCount(ArmedThreads::kOthers);
        const Reported counted = evaluateAndWait(kEmptyPack, scenario.target);
        const CountdownReport seen = disarmAllocationFailure();
        EXPECT_EQ(counted.started, 0);
        EXPECT_EQ(counted.callbacks, 1);
        EXPECT_EQ(counted.status, scenario.status);
        const std::string reference = dumpLibraryWorkspace();

        const std::int64_t points = injectAtEveryPoint([&](FailureMode mode, std::int64_t n) {
            return injectEvaluation(scenario, mode, n, reference);
        });
        report(scenario.name, seen.allocations, points);
        totalPoints += points;
    }
    resetLibrary();
    std::printf("[ countdown ] %zu evaluation scenarios, %lld injection points\n",
                std::size(kEvaluationScenarios), static_cast<long long>(totalPoints));
}

// --- Series on the worker ------------------------------------------------------------------------

constexpr const char* kSeriesText =
    "series_variable_long=0;"
    "series_result_long=f(series_variable_long,1/3)+square_function_long(series_variable_long)";
constexpr double kSeriesValues[] = {1.0 / 7, 2.5, -3.0};
constexpr std::size_t kSeriesItems = std::size(kSeriesValues);

struct SeriesOutcome {
    Reported reported;
    double results[kSeriesItems] = {};
    std::int32_t statuses[kSeriesItems] = {};
};

void setupSeries()
{
    resetLibrary();
    setupWorkspace();
    expectOk(qvAddExpression(0, kEmptyPack, kSeriesText));
}

SeriesOutcome runSeriesAndWait()
{
    SeriesOutcome outcome;
    callbacks.store(0);
    callbackStatus.store(-1);
    outcome.reported.started = qvEvaluateSeries(
        recordCallback, 0, kEmptyPack, "series_result_long", "series_variable_long",
        kSeriesValues, kSeriesItems, outcome.results, outcome.statuses);
    if (outcome.reported.started == 0) waitForLatestRequest(context(), kWorkerWait);
    outcome.reported.callbacks = callbacks.load();
    outcome.reported.status = callbackStatus.load();
    return outcome;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An item whose allocation fails holds NaN and 1, the others their usual values, and the series
// reports 0 once: it goes on past a failing item.
TEST(AllocationFailure, EveryAllocationOfASeriesFailsOnlyItsItem)
{
    setupSeries();
    armAllocationCount(ArmedThreads::kOthers);
    const SeriesOutcome reference = runSeriesAndWait();
    const CountdownReport counted = disarmAllocationFailure();
    ASSERT_EQ(reference.reported.callbacks, 1);
    ASSERT_EQ(reference.reported.status, 0);
    for (std::int32_t status : reference.statuses) ASSERT_EQ(status, 0);

    const std::int64_t points = injectAtEveryPoint([&](FailureMode mode, std::int64_t n) {
        setupSeries();
        armAllocationFailure(n, mode, ArmedThreads::kOthers);
        const SeriesOutcome failed = runSeriesAndWait();
        const CountdownReport seen = disarmAllocationFailure();
        EXPECT_EQ(failed.reported.started, 0);
        EXPECT_EQ(failed.reported.callbacks, 1);
        EXPECT_EQ(failed.reported.status, 0);
        int failedItems = 0;
        for (std::size_t i = 0; i < kSeriesItems; ++i) {
            SCOPED_TRACE(i);
            if (failed.statuses[i] == 1) {
                ++failedItems;
                EXPECT_TRUE(std::isnan(failed.results[i]));
            } else {
                EXPECT_EQ(failed.statuses[i], 0);
                EXPECT_TRUE(sameBits(failed.results[i], reference.results[i]));
            }
        }
        EXPECT_EQ(failedItems != 0, seen.failures != 0);
        if (seen.failures == 0) return false;
        const SeriesOutcome again = runSeriesAndWait();
        EXPECT_EQ(again.reported.status, 0);
        for (std::size_t i = 0; i < kSeriesItems; ++i) {
            EXPECT_TRUE(sameBits(again.results[i], reference.results[i])) << i;
        }
        return true;
    });
    report("series", counted.allocations, points);
    resetLibrary();
}

// A series shared over two threads: a failing allocation fails at most its own item (NaN and 1);
// one that keeps a thread from copying the packs only leaves its chunks to the other threads.
// Every other item and the next series give the reference values (the sanitizer builds look for
// leaks).
TEST(AllocationFailure, EveryAllocationOfASharedSeriesFailsAtMostItsItem)
{
    std::vector<double> values;
    for (int i = 0; i < 2100; ++i) values.push_back(0.25 * i - 7.0);
    const auto count = static_cast<std::int32_t>(values.size());
    std::vector<double> results(values.size());
    std::vector<std::int32_t> statuses(values.size());
    auto run = [&] {
        callbacks.store(0);
        callbackStatus.store(-1);
        std::fill(statuses.begin(), statuses.end(), -7);
        const std::int32_t started =
            qvEvaluateSeries(recordCallback, 0, kEmptyPack, "series_result_long",
                             "series_variable_long", values.data(), count, results.data(),
                             statuses.data());
        if (started == 0) waitForLatestRequest(context(), kWorkerWait);
        return started;
    };
    setupSeries();
    ASSERT_EQ(qvSetSeriesThreads(2), 0);
    ASSERT_EQ(run(), 0);
    const std::vector<double> reference = results;
    const std::vector<std::int32_t> referenceStatuses = statuses;
    const std::int64_t points = injectAtEveryPoint([&](FailureMode mode, std::int64_t n) {
        armAllocationFailure(n, mode, ArmedThreads::kOthers);
        EXPECT_EQ(run(), 0);
        const CountdownReport seen = disarmAllocationFailure();
        EXPECT_EQ(callbacks.load(), 1);
        EXPECT_EQ(callbackStatus.load(), 0);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const bool failed = statuses[i] == 1 && std::isnan(results[i]);
            const bool same =
                statuses[i] == referenceStatuses[i] && sameBits(results[i], reference[i]);
            if (!failed && !same) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
        if (seen.failures == 0) return false;
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(statuses, referenceStatuses);
        EXPECT_TRUE(std::equal(results.begin(), results.end(), reference.begin(), sameBits));
        return true;
    });
    report("shared series", 0, points);
    EXPECT_EQ(qvSetSeriesThreads(1), 0);
    resetLibrary();
}

// The allocations of starting an evaluation thread are made on the calling thread: when one fails,
// the export returns 1 with the busy flag down, no thread has started and no callback follows.
TEST(AllocationFailure, AFailedWorkerStartReturnsOneWithoutCallback)
{
    const EvaluationScenario& scenario = kEvaluationScenarios[0];
    static constexpr double kValues[] = {3.0};
    static double results[1];
    static std::int32_t statuses[1];
    struct Start {
        const char* name;
        std::int32_t (*start)(const char* target);
    };
    const Start starts[] = {
        {"evaluation",
         [](const char* target) {
             return qvEvaluateExpression(recordCallback, 0, kEmptyPack, target);
         }},
        {"series",
         [](const char* target) {
             return qvEvaluateSeries(recordCallback, 0, kEmptyPack, target, "first_new_variable",
                                     kValues, 1, results, statuses);
         }},
    };
    LibraryContext& ctx = context();
    std::int64_t points = 0;
    for (const Start& start : starts) {
        SCOPED_TRACE(start.name);
        for (FailureMode mode : kModes) {
            for (std::int64_t n = 1; n <= kMostAllocations; ++n) {
                SCOPED_TRACE(iterationTrace(mode, n));
                setupEvaluation(scenario);
                // Without a parked thread the request has to start one.
                stopAndJoinWorkers(ctx);
                const std::string before = dumpLibraryWorkspace();
                callbacks.store(0);
                statuses[0] = -1;
                armAllocationFailure(n, mode, ArmedThreads::kCaller);
                const std::int32_t started = start.start(scenario.target);
                const CountdownReport seen = disarmAllocationFailure();
                if (seen.failures == 0) {
                    EXPECT_EQ(started, 0);
                    waitForLatestRequest(ctx, kWorkerWait);
                    EXPECT_EQ(callbacks.load(), 1);
                    EXPECT_EQ(callbackStatus.load(), 0);
                    break;
                }
                ++points;
                EXPECT_EQ(started, 1);
                EXPECT_EQ(ctx.busy.load(), 0);
                EXPECT_EQ(ctx.latestRequest, 0u);
                EXPECT_TRUE(ctx.evaluationThreads.empty());
                EXPECT_EQ(callbacks.load(), 0);
                EXPECT_EQ(statuses[0], -1);
                EXPECT_EQ(dumpLibraryWorkspace(), before);
                const Reported again = evaluateAndWait(kEmptyPack, scenario.target);
                EXPECT_EQ(again.started, 0);
                EXPECT_EQ(again.callbacks, 1);
                EXPECT_EQ(again.status, 0);
            }
        }
    }
    report("worker start", points / 4, points);
    resetLibrary();
}

// Everything a file received, from its start.
std::string contentsOf(std::FILE* file)
{
    std::string contents;
    std::rewind(file);
    char buffer[256];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        contents.append(buffer, read);
    }
    return contents;
}

// Start-up without memory for the built-in table or the workspace writes its message and leaves
// no instance; the next start-up succeeds.
TEST(AllocationFailure, StartUpWithoutMemoryIsRefusedWithItsMessage)
{
    LibraryContext& ctx = context();
    std::int64_t points = 0;
    for (FailureMode mode : kModes) {
        for (std::int64_t n = 1; n <= kMostAllocations; ++n) {
            SCOPED_TRACE(iterationTrace(mode, n));
            const std::unique_ptr<std::FILE, int (*)(std::FILE*)> errors(std::tmpfile(),
                                                                         std::fclose);
            ASSERT_NE(errors, nullptr);
            shutDown();
            const std::int64_t liveBefore = liveAllocations();
            armAllocationFailure(n, mode, ArmedThreads::kCaller);
            const bool started = startUp(errors.get());
            const CountdownReport seen = disarmAllocationFailure();
            if (seen.failures == 0) {
                EXPECT_TRUE(started);
                break;
            }
            ++points;
            EXPECT_FALSE(started);
            EXPECT_EQ(ctx.workspace, nullptr);
            EXPECT_EQ(ctx.instanceCount, 0);
            EXPECT_TRUE(ctx.builtIns.empty());
            EXPECT_EQ(liveAllocations(), liveBefore);
            const std::string message = contentsOf(errors.get());
            EXPECT_EQ(message.rfind("Cannot Initialize QV-Zuzizi. Out Of Memory: ", 0), 0u)
                << message;
            ASSERT_TRUE(startUp(errors.get()));
            EXPECT_EQ(qvGetNumBuiltInFunctions(), 76);
        }
    }
    EXPECT_TRUE(ctx.workspace != nullptr && ctx.instanceCount == 1);
    report("start-up", points / 2, points);
}

// The size of the process's address space now, from the kernel's own account.
std::uint64_t addressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Thread creation itself fails when the address space has no room left for the worker's stack:
// the export returns 1 with the busy flag down and no callback follows.
TEST(AllocationFailure, AWorkerThatCannotBeCreatedReturnsOne)
{
    const EvaluationScenario& scenario = kEvaluationScenarios[0];
    LibraryContext& ctx = context();
    setupEvaluation(scenario);
    // The stacks of earlier threads leave the address space once those threads are joined.
    stopAndJoinWorkers(ctx);
    ASSERT_TRUE(ctx.evaluationThreads.empty());
    const std::string before = dumpLibraryWorkspace();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = addressSpaceInUse() + kWorkerStackSize / 4;
    ASSERT_LT(limited.rlim_cur, saved.rlim_cur);
    callbacks.store(0);

    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    const std::int32_t started =
        qvEvaluateExpression(recordCallback, 0, kEmptyPack, scenario.target);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    if (started == 0) waitForLatestRequest(ctx, kWorkerWait);

    EXPECT_EQ(started, 1);
    EXPECT_EQ(ctx.busy.load(), 0);
    EXPECT_EQ(ctx.latestRequest, 0u);
    EXPECT_TRUE(ctx.evaluationThreads.empty());
    EXPECT_EQ(callbacks.load(), 0);
    EXPECT_EQ(dumpLibraryWorkspace(), before);
    const Reported again = evaluateAndWait(kEmptyPack, scenario.target);
    EXPECT_EQ(again.started, 0);
    EXPECT_EQ(again.callbacks, 1);
    EXPECT_EQ(again.status, 0);
    resetLibrary();
}

}  // namespace
}  // namespace zuzizi
