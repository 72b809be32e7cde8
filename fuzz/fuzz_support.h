// Shared set-up of the fuzz programs: a started library with modest numerical settings, a reset
// between inputs and a watchdog that stops a long calculation.
#pragma once

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "api/context.h"
#include "api/platform.h"
#include "builtins/elementary.h"
#include "builtins/gamma_beta.h"
#include "workspace/pack.h"
#include "workspace/packs.h"
#include "workspace/user_functions.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi::fuzz {

// Refinement stages per integral: enough to reach every branch of the three methods while one
// input stays fast even with a few integrals nested inside each other.
inline constexpr std::int32_t kIntegrationStages = 6;

// The settings every input starts from, taken once the library has started.
inline Settings& modestSettings()
{
    static Settings settings;
    return settings;
}

// digamma of a whole or half-whole argument sums one term per unit of it: up to 2^31 terms, many
// seconds under the sanitizers, and out of reach of the stop flag. The fuzz programs replace it in
// the built-in table by this version, which refuses such arguments beyond kDigammaFuzzBound with
// the range codes and passes everything else on.
inline constexpr double kDigammaFuzzBound = 1e5;

inline double boundedDigamma(double x, ErrorCode& status)
{
    const double magnitude = std::fabs(x);
    const bool summed = magnitude == std::floor(magnitude) ||
                        magnitude + 0.5 == std::floor(magnitude + 0.5);
    if (summed && magnitude > kDigammaFuzzBound && magnitude <= 2147483647.0 &&
        !(x < 0 && x == std::floor(x))) {
        return builtinFailure(x > 0 ? ErrorCode::kDigammaTooLarge : ErrorCode::kDigammaTooSmall,
                              status);
    }
    return builtinDigamma(x, status);
}

// The platform's jn and yn run a recurrence of one step per order when the argument is beyond it:
// seconds for an order near 10^9, again out of reach of the stop flag. The fuzz programs refuse
// orders above kBesselFuzzBound there (as not a number) and pass everything else on.
inline constexpr double kBesselFuzzBound = 1e5;

inline bool slowBessel(double x, std::int32_t n)
{
    const double order = std::fabs(static_cast<double>(n));
    return order > kBesselFuzzBound && !(std::fabs(x) <= order / 8.0);
}

inline double boundedBesselj(double x, std::int32_t n, ErrorCode& status)
{
    if (slowBessel(x, n)) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinBesselj(x, n, status);
}

inline double boundedBessely(double x, std::int32_t n, ErrorCode& status)
{
    if (slowBessel(x, n)) return builtinFailure(ErrorCode::kNotANumber, status);
    return builtinBessely(x, n, status);
}

// Starts the library once per process and applies the modest settings.
inline void startLibrary()
{
    static const bool started = [] {
        if (!startUp()) std::abort();
        Symbol* digamma = context().builtIns.find("digamma");
        if (digamma == nullptr) std::abort();
        digamma->value = BuiltInFn1{boundedDigamma};
        Symbol* besselj = context().builtIns.find("besselj");
        Symbol* bessely = context().builtIns.find("bessely");
        if (besselj == nullptr || bessely == nullptr) std::abort();
        besselj->value = BuiltInFnRealInt{boundedBesselj};
        bessely->value = BuiltInFnRealInt{boundedBessely};
        for (std::int32_t method = 2; method >= 0; --method) {
            if (qvSetIntegrationMethod(method, 1e-5, kIntegrationStages, 4) != 0) std::abort();
        }
        if (qvSetDerivativeMethod(2, 0.001, 9) != 0) std::abort();
        if (qvSetDerivativeMethod(1, 0.0001, 0) != 0) std::abort();
        if (qvSetDerivativeMethod(0, 20.0, 0) != 0) std::abort();
        modestSettings() = context().settings;
        return true;
    }();
    (void)started;
}

// Removes every host pack, user function and user constant and restores the modest settings, so
// that no input sees what an earlier one left.
inline void resetWorkspace()
{
    Workspace& workspace = *context().workspace;
    deleteAllUserFunctions(workspace.functionPacks, PackKind::kFunction);
    deleteAllUserFunctions(workspace.functionPacks, PackKind::kConstant);
    workspace.functionPacks.clear();  // what is left are host functions
    while (!workspace.packs.empty()) deletePack(workspace.packs, workspace.packs.front());
    context().settings = modestSettings();
    context().stop.store(0);
    context().busy.store(0);
}

// How long one input may calculate before the stop flag is raised.
inline constexpr std::chrono::seconds kStopAfter{2};

// A thread that raises the stop flag once an armed period has run out, so that an input whose
// derivatives and integrals would run for minutes ends with status 3 instead.
class Watchdog {
public:
    Watchdog() { std::thread([this] { watch(); }).detach(); }

    void arm()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        deadline_ = std::chrono::steady_clock::now() + kStopAfter;
        armed_ = true;
        wake_.notify_one();
    }

    // Ends the period; a stop it raised is cleared for the next input.
    void disarm()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = false;
        context().stop.store(0);
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (!armed_) {
                wake_.wait(lock);
            } else if (std::chrono::steady_clock::now() >= deadline_) {
                context().stop.store(1);
                armed_ = false;
            } else {
                wake_.wait_until(lock, deadline_);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point deadline_{};
    bool armed_ = false;
};

// Arms the process's watchdog for the life of the object. The watchdog lives as long as the
// process, so its detached thread never outlives it.
class BoundedTime {
public:
    BoundedTime() { watchdog().arm(); }
    ~BoundedTime() { watchdog().disarm(); }
    BoundedTime(const BoundedTime&) = delete;
    BoundedTime& operator=(const BoundedTime&) = delete;

private:
    static Watchdog& watchdog()
    {
        static Watchdog* dog = new Watchdog;
        return *dog;
    }
};

// A status must be one of the catalogue's codes.
inline void checkStatus(std::int32_t status)
{
    static constexpr std::int32_t kCodes[] = {
        0,    1,    2,    3,    16,   17,   18,   256,  257,  258,  259,  260,  261,  262,
        263,  768,  769,  770,  771,  772,  773,  774,  775,  776,  777,  778,  780,  781,
        782,  783,  1024, 1025, 1026, 1027, 1028, 1029, 1031, 1032, 1033, 1034, 1035, 1036, 1038,
        1039, 1280, 1281, 1282, 1284, 1285, 1286, 1287, 1288, 1289, 1290, 1291, 1292, 1301,
        1302, 1304, 1305, 1306, 1317, 1318, 1319, 1320, 1321, 1322, 1360, 1361, 1362, 1363,
        1364, 1365, 1366, 1536, 1537, 1538, 1539, 1540, 1541, 1542, 1543, 1544, 1545, 1616,
        1617, 1618, 1619, 1620, 1621, 1622, 1623, 1624, 1792, 1793, 1794, 1795, 1796,
    };
    for (std::int32_t code : kCodes) {
        if (code == status) return;
    }
    std::abort();
}

// What the listing must put in the slot of an internal pack: "f(x,y)", "g()" or "c", cut to
// kListingSlotSize - 1 characters.
inline std::string expectedHead(const Pack& pack)
{
    std::string head = pack.name;
    if (pack.kind == PackKind::kFunction) {
        head += '(';
        bool first = true;
        for (const Expression& statement : pack.expressions) {
            if (statement.name == kResultName) continue;
            if (!first) head += ',';
            head += statement.name;
            first = false;
        }
        head += ')';
    }
    return head.substr(0, kListingSlotSize - 1);
}

// Lists the user functions or constants through the exports into heap buffers of exactly the sizes
// a host computes: qvGetNumFunctions() or qvGetNumConstants() slots of QV_SLOT_SIZE bytes, and each
// body buffer as long as its body and terminator. The count must agree with the workspace, every
// slot must hold the head and every buffer the body of its function, in declaration order.
inline void checkListing(PackKind kind)
{
    const PackList& functionPacks = context().workspace->functionPacks;
    const bool functions = kind == PackKind::kFunction;
    const std::int32_t count = functions ? qvGetNumFunctions() : qvGetNumConstants();
    if (count < 0 || static_cast<std::size_t>(count) != countPacks(functionPacks, kind)) {
        std::abort();
    }
    const auto n = static_cast<std::size_t>(count);
    auto heads = std::make_unique<char[]>(n * QV_SLOT_SIZE);
    std::memset(heads.get(), 'q', n * QV_SLOT_SIZE);
    auto pointers = std::make_unique<char*[]>(n);
    auto bodies = std::make_unique<std::unique_ptr<char[]>[]>(n);
    std::size_t index = 0;
    for (const Pack& pack : functionPacks) {
        if (pack.kind != kind) continue;
        if (pack.expressions.empty()) std::abort();
        bodies[index] = std::make_unique<char[]>(pack.expressions.back().text.size() + 1);
        pointers[index] = bodies[index].get();
        ++index;
    }
    const std::int32_t status = functions ? qvGetUserFunctions(heads.get(), pointers.get())
                                          : qvGetUserConstants(heads.get(), pointers.get());
    if (status != 0) std::abort();
    index = 0;
    for (const Pack& pack : functionPacks) {
        if (pack.kind != kind) continue;
        const std::string head = expectedHead(pack);
        const std::string& body = pack.expressions.back().text;
        if (pack.expressions.back().name != kResultName) std::abort();
        if (std::memcmp(heads.get() + index * QV_SLOT_SIZE, head.c_str(), head.size() + 1) != 0 ||
            std::memcmp(pointers[index], body.c_str(), body.size() + 1) != 0) {
            std::abort();
        }
        ++index;
    }
}

}  // namespace zuzizi::fuzz
