// The one process-wide library state: instance slot, evaluation flags, request and settings.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/error_code.h"
#include "base/runtime.h"
#include "evaluation/series.h"
#include "language/failure_report.h"
#include "workspace/symbol_table.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {

struct Workspace;
struct EvaluationThread;  // one evaluation thread (api/worker.h)

// The latest evaluation request, copied from the host's arguments before it is handed to an
// evaluation thread and read by that thread only. A name longer than any pack or statement name is
// only marked: it is never cut short into a name that could match.
struct EvaluationRequest {
    std::int32_t packHandle = 0;
    std::array<char, 132> packName{};
    std::array<char, 132> statementName{};
    bool packNameTooLong = false;
    bool statementNameTooLong = false;
    // A series sets the statement `variableName` to each value before it evaluates.
    bool isSeries = false;
    std::array<char, 132> variableName{};
    bool variableNameTooLong = false;
    SeriesItems series;
    std::int32_t seriesThreads = 1;  // at most this many threads share the items of the series
};

// The outcome of the latest evaluation, written by its worker under the evaluation's claim and read
// by a reader once it is given back. Fixed slots: a failure leaves no block on the heap behind it.
struct LastFailure {
    ErrorCode status = ErrorCode::kOk;
    std::array<char, 132> statement{};  // NUL-terminated, cut to 131 characters
    std::int32_t offset = -1;
    std::array<char, 132> name{};
};

struct LibraryContext {
    // Who owns the workspace, driven by compare-exchange (tryClaim): kEvaluation, kChange, and
    // counts of readers and name readers. 0 when nobody does.
    std::atomic<std::int32_t> busy{0};
    std::atomic<std::int32_t>& stop = stopFlag();  // 1 after a stop request
    std::int32_t ownerThread = 0;       // kernel thread id of the loading thread, 0 when free
    std::int32_t instanceCount = 0;
    std::unique_ptr<Workspace> workspace;
    SymbolTable& builtIns = builtInSymbols();  // built-in constants and functions, from start-up
    Settings& settings = zuzizi::settings();

    std::atomic<EvaluationCallback> callback{nullptr};  // of the latest evaluation request
    EvaluationRequest request;
    std::atomic<std::int32_t> seriesThreads{1};  // set by qvSetSeriesThreads while idle
    LastFailure lastFailure;  // of the latest evaluation or qvCheckExpression
    // The warning of the latest qvCheckExpression: kOk or kNameReadAsSeveral, with the name.
    ErrorCode checkWarning = ErrorCode::kOk;
    std::array<char, 132> checkWarningName{};
    std::mutex workersMutex;  // guards the request number and the threads below
    std::condition_variable requestEnded;  // notified after a thread has finished a request
    std::uint64_t latestRequest = 0;       // number of the latest request handed over, 0 for none
    std::vector<std::shared_ptr<EvaluationThread>> evaluationThreads;  // started, not yet joined
};

// The single context of the process.
LibraryContext& context() noexcept;

// The ways of owning the workspace. An evaluation and a state-changing export own it alone; readers
// share it with each other; name readers (names and bodies, which an evaluation never writes) share
// it with readers and with an evaluation. Only a state-changing export excludes them.
enum class Claim : std::int32_t {
    kEvaluation = 1,
    kChange = 2,
    kRead = 1 << 2,        // one reader; bits 2 to 15 count them
    kNames = 1 << 16,      // one name reader; bits 16 to 30 count them
};

// Takes the workspace in the way `claim` says, or returns false at once when an owner excludes
// it; nobody waits for an owner.
[[nodiscard]] bool tryClaim(LibraryContext& ctx, Claim claim) noexcept;

// Gives back a claim that tryClaim granted.
void releaseClaim(LibraryContext& ctx, Claim claim) noexcept;


}  // namespace zuzizi
