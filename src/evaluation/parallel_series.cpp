// Series on one thread or several: the first item, the analysis, the copies and the merge.
#include "evaluation/parallel_series.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <variant>
#include <vector>

#include "base/runtime.h"
#include "evaluation/driver.h"
#include "evaluation/program.h"
#include "evaluation/series_analysis.h"
#include "workspace/number_text.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
// Threads take the items this many chunks per thread at a time, so that a thread slowed by the
// rest of the machine holds up no more than a chunk.
constexpr std::int32_t kChunksPerThread = 16;
// A host program that still creates a variable goes on in sequence, an item at a time, for at
// most this many items while it waits for one that gets past the creation.
constexpr int kSettlingItems = 16;
// At most this many failing items after the last one that succeeded are evaluated again.
constexpr std::int32_t kReplayedFailures = 64;

// Item `index` as a single evaluation request: the text of its value, then the whole evaluation.
ErrorCode evaluateByText(Workspace& workspace, const SeriesRequest& request,
                         std::int32_t index) noexcept
{
    NumberBuffer buffer;
    ErrorCode status = ErrorCode::kOk;
    const std::string_view text = formatNumber(request.items.values[index], buffer);
    if (!setExpressionText(*request.variable, text, status) ||
        !evaluateToStatement(workspace, request.packHandle, request.packName, request.target->name,
                             status)) {
        return status != ErrorCode::kOk ? status : ErrorCode::kOutOfMemory;
    }
    return ErrorCode::kOk;
}

// The items from `begin` up to `end` as single requests; false after a stop.
bool runByText(Workspace& workspace, const SeriesRequest& request, std::int32_t begin,
               std::int32_t end) noexcept
{
    const SeriesItems& items = request.items;
    for (std::int32_t index = begin; index < end; ++index) {
        if (stopRequested()) return false;
        const ErrorCode status = evaluateByText(workspace, request, index);
        items.results[index] = status == ErrorCode::kOk ? request.target->value : kNoValue;
        items.statuses[index] = toInt(status);
        if (status == ErrorCode::kStopped && stopRequested()) return false;
    }
    return true;
}

// --- Copies --------------------------------------------------------------------------------------

// What an evaluation of the series' pack reads and writes: the pack, and the internal packs of
// the user functions and constants with their symbol table. Not the call graph or the record of
// declarations: nothing evaluates a declaration here.
struct SeriesCopy {
    Pack pack;
    FunctionPacks functionPacks;
};

// Throws std::bad_alloc.
void copyPack(const Pack& source, Pack& copy)
{
    copy.kind = source.kind;
    copy.name = source.name;
    copy.handle = source.handle;
    copy.isNamed = source.isNamed;
    copy.serial = source.serial;
    copy.userNamesCheckedAt = source.userNamesCheckedAt;
    copy.host = source.host;
    copy.expressions.reserve(source.expressions.size());
    for (const Expression& statement : source.expressions) {
        copy.expressions.push_back(Expression{statement.name, statement.text, statement.value});
    }
    ErrorCode status = ErrorCode::kOk;
    if (!copy.symbols.copyFrom(source.symbols, status)) throw std::bad_alloc();
}

// Throws std::bad_alloc.
void copySeries(const Pack& pack, const FunctionPacks& functionPacks, SeriesCopy& copy)
{
    copyPack(pack, copy.pack);
    for (const Pack& function : functionPacks) {
        Pack internal;
        copyPack(function, internal);
        copy.functionPacks.push_back(std::move(internal));
    }
    ErrorCode status = ErrorCode::kOk;
    if (!copy.functionPacks.symbols.copyFrom(functionPacks.symbols, status)) {
        throw std::bad_alloc();
    }
}

// --- What the items leave behind -----------------------------------------------------------------

// A variable of the host pack that the target's program assigns, and the statement of its name
// that each assignment updates too, if there is one.
struct Location {
    Symbol* symbol = nullptr;
    Expression* statement = nullptr;
};

// The locations of `assigned` in `pack`, found by name (a copy holds the same names). Throws
// std::bad_alloc.
std::vector<Location> locate(Pack& pack, const std::vector<Symbol*>& assigned)
{
    std::vector<Location> locations;
    locations.reserve(assigned.size());
    for (const Symbol* symbol : assigned) {
        locations.push_back({pack.symbols.find(symbol->name), findExpression(pack, symbol->name)});
    }
    return locations;
}

double variableValue(const Symbol* symbol) noexcept
{
    const double* value = symbol != nullptr ? std::get_if<double>(&symbol->value) : nullptr;
    return value != nullptr ? *value : kNoValue;
}

// Every assigned value is finite (each operation checks its result), so NaN marks a location
// that no item of a chunk has assigned.
void markUnassigned(const std::vector<Location>& locations) noexcept
{
    for (const Location& location : locations) {
        if (location.symbol != nullptr) location.symbol->value = kNoValue;
        if (location.statement != nullptr) location.statement->value = kNoValue;
    }
}

// --- Threads -------------------------------------------------------------------------------------

struct Chunk {
    std::int32_t begin = 0;
    std::int32_t end = 0;
    std::int32_t next = -1;  // once taken: the first item not begun
    bool stopped = false;
};

// The items from `begin` on, cut into chunks, and what each chunk left: two values (variable,
// statement) per location, NaN where it assigned nothing.
class ParallelRun {
public:
    ParallelRun(Workspace& workspace, const SeriesRequest& request,
                const std::vector<Symbol*>& assigned, std::int32_t begin, int threads)
        : workspace_(workspace), request_(request), assigned_(assigned)
    {
        const std::int32_t count = request.items.count - begin;
        const std::int32_t pieces = std::max(1, threads * kChunksPerThread);
        const std::int32_t size =
            std::max(request.itemsPerThread / 8, (count + pieces - 1) / pieces);
        for (std::int32_t first = begin; first < request.items.count; first += size) {
            chunks.push_back({first, std::min(request.items.count, first + size)});
        }
        left.assign(chunks.size() * assigned.size() * 2, kNoValue);
    }

    // One thread's part: a copy of the packs, then chunks in the order they are taken, until
    // none is left or a stop ends one. A copy that cannot be made takes no chunk.
    void work() noexcept
    {
        try {
            SeriesCopy copy;
            copySeries(*request_.pack, workspace_.functionPacks, copy);
            Expression* target = findExpression(copy.pack, request_.target->name);
            Expression* variable = findExpression(copy.pack, request_.variable->name);
            const std::vector<Location> locations = locate(copy.pack, assigned_);
            SeriesRunner runner(copy.pack, copy.functionPacks, *target, *variable);
            while (!stopRequested()) {
                const std::size_t index = taken.fetch_add(1);
                if (index >= chunks.size()) return;
                Chunk& chunk = chunks[index];
                markUnassigned(locations);
                chunk.stopped =
                    !runner.runItems(request_.items, chunk.begin, chunk.end, chunk.next);
                record(index, locations);
                if (chunk.stopped) return;
            }
        } catch (const std::bad_alloc&) {
            // No copy: the other threads, or the caller afterwards, take the chunks.
        }
    }

    // The chunks no thread took: always the last ones, since they are taken in order.
    [[nodiscard]] std::size_t firstUntaken() const noexcept
    {
        return std::min(taken.load(), chunks.size());
    }

    // Writes into the workspace what the chunks left, the latest chunk that assigned a value
    // winning; the last item begun goes to `lastBegun`.
    void merge(std::int32_t& lastBegun) const noexcept
    {
        const std::size_t width = assigned_.size() * 2;
        for (std::size_t index = 0; index < firstUntaken(); ++index) {
            const Chunk& chunk = chunks[index];
            if (chunk.next > chunk.begin) lastBegun = std::max(lastBegun, chunk.next - 1);
            for (std::size_t i = 0; i < assigned_.size(); ++i) {
                const double variable = left[index * width + 2 * i];
                const double statement = left[index * width + 2 * i + 1];
                if (!std::isnan(variable)) assigned_[i]->value = variable;
                Expression* named = findExpression(*request_.pack, assigned_[i]->name);
                if (!std::isnan(statement) && named != nullptr) named->value = statement;
            }
        }
    }

    [[nodiscard]] bool anyStopped() const noexcept
    {
        return std::any_of(chunks.begin(), chunks.begin() + firstUntaken(),
                           [](const Chunk& chunk) { return chunk.stopped; });
    }

    std::vector<Chunk> chunks;
    std::atomic<std::size_t> taken{0};

private:
    void record(std::size_t index, const std::vector<Location>& locations) noexcept
    {
        const std::size_t width = locations.size() * 2;
        for (std::size_t i = 0; i < locations.size(); ++i) {
            left[index * width + 2 * i] = variableValue(locations[i].symbol);
            left[index * width + 2 * i + 1] =
                locations[i].statement != nullptr ? locations[i].statement->value : kNoValue;
        }
    }

    Workspace& workspace_;
    const SeriesRequest& request_;
    const std::vector<Symbol*>& assigned_;
    std::vector<double> left;
};

void* runHelper(void* run)
{
    static_cast<ParallelRun*>(run)->work();
    return nullptr;
}

// Starts up to `count` threads on `run`; fewer when the system refuses some. Throws
// std::bad_alloc.
std::vector<pthread_t> startHelpers(ParallelRun& run, int count, std::size_t stackSize)
{
    std::vector<pthread_t> helpers;
    helpers.reserve(static_cast<std::size_t>(count));
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return helpers;
    if (stackSize == 0 || pthread_attr_setstacksize(&attributes, stackSize) == 0) {
        for (int i = 0; i < count; ++i) {
            pthread_t helper{};
            if (pthread_create(&helper, &attributes, runHelper, &run) != 0) break;
            helpers.push_back(helper);
        }
    }
    pthread_attr_destroy(&attributes);
    return helpers;
}

// The threads leave the workspace's packs of user functions and constants as the first items
// left them. The last item that succeeded called every user function it reaches, so evaluating
// it and the items after it once more on the workspace leaves every pack as the series in
// sequence does; their results and statuses come out the same. After a longer run of failing
// items only the last item is evaluated again: the host pack is right already, and the internal
// packs of the functions then hold the arguments of that item's calls, and of earlier calls for a
// function it did not reach. False after a stop.
bool replayTail(const SeriesRequest& request, SeriesRunner& runner) noexcept
{
    const SeriesItems& items = request.items;
    const std::int32_t oldest = std::max(0, items.count - 1 - kReplayedFailures);
    std::int32_t first = items.count - 1;
    for (std::int32_t last = items.count - 1; last >= oldest; --last) {
        if (items.statuses[last] == toInt(ErrorCode::kOk)) {
            first = last;
            break;
        }
    }
    std::int32_t next = first;
    return runner.runItems(items, first, items.count, next);
}

// The items from `begin` on over `threads` threads. False after a stop. Throws std::bad_alloc
// before any item runs.
bool runParallel(Workspace& workspace, const SeriesRequest& request, SeriesRunner& runner,
                 const std::vector<Symbol*>& assigned, std::int32_t begin, int threads,
                 std::int32_t& lastBegun)
{
    ParallelRun run(workspace, request, assigned, begin, threads);
    std::vector<pthread_t> helpers = startHelpers(run, threads - 1, request.stackSize);
    run.work();
    for (pthread_t helper : helpers) pthread_join(helper, nullptr);
    run.merge(lastBegun);
    if (run.anyStopped()) return false;
    const std::size_t untaken = run.firstUntaken();
    if (untaken == run.chunks.size()) return replayTail(request, runner);
    // No thread could copy the packs, or a stop came between chunks.
    const std::int32_t first = run.chunks[untaken].begin;
    std::int32_t next = first;
    const bool finished = runner.runItems(request.items, first, request.items.count, next);
    if (next > first) lastBegun = std::max(lastBegun, next - 1);
    return finished;
}

int threadsFor(const SeriesRequest& request, std::int32_t items) noexcept
{
    const std::int32_t share = std::max(request.itemsPerThread, 1);
    return static_cast<int>(std::clamp(items / share, 1, std::max(request.threads, 1)));
}

// The items from `done` on: in parallel once the analysis allows it, in sequence otherwise. False
// after a stop.
bool runRest(Workspace& workspace, const SeriesRequest& request, SeriesRunner& runner,
             std::int32_t done, std::int32_t& lastBegun) noexcept
{
    const SeriesItems& items = request.items;
    std::int32_t next = done;
    for (int settling = 0; request.threads > 1; ++settling) {
        const int threads = threadsFor(request, items.count - done);
        if (threads <= 1) break;
        runner.release();
        SeriesAnalysis analysis;
        try {
            analysis = analyseSeries(*request.pack, workspace.functionPacks, request.target->name);
            if (analysis.plan == SeriesPlan::kParallel) {
                return runParallel(workspace, request, runner, analysis.assigned, done, threads,
                                   lastBegun);
            }
        } catch (const std::bad_alloc&) {
            // The analysis, or the parallel run's own records before any item ran: in sequence.
            break;
        }
        if (analysis.plan == SeriesPlan::kSequential || settling == kSettlingItems) break;
        const bool finished = runner.runItems(items, done, done + 1, next);
        lastBegun = next - 1;
        done = next;
        if (!finished) return false;
    }
    const bool finished = runner.runItems(items, done, items.count, next);
    lastBegun = std::max(lastBegun, next - 1);
    return finished;
}

}  // namespace

ErrorCode evaluateCheckedSeries(Workspace& workspace, const SeriesRequest& request) noexcept
{
    const SeriesItems& items = request.items;
    std::fill_n(items.results, items.count, kNoValue);
    std::fill_n(items.statuses, items.count, toInt(ErrorCode::kStopped));
    if (items.count == 0) return ErrorCode::kOk;
    // The first item as a single request: it compiles what needs compiling, and a cycle among the
    // user functions is reported for every item, as a single request reports it.
    if (!runByText(workspace, request, 0, 1)) return ErrorCode::kStopped;
    if (referenceEvaluationSelected() || items.statuses[0] == toInt(ErrorCode::kFunctionCycle)) {
        return runByText(workspace, request, 1, items.count) ? ErrorCode::kOk : ErrorCode::kStopped;
    }
    SeriesRunner runner(*request.pack, workspace.functionPacks, *request.target, *request.variable);
    std::int32_t lastBegun = 0;
    const bool finished = runRest(workspace, request, runner, 1, lastBegun);
    ErrorCode status = ErrorCode::kOk;
    if (lastBegun > 0 && !runner.settle(items.values[lastBegun], status)) {
        // The text of the last item could not be stored: that item fails as a single request
        // whose text cannot be set.
        items.results[lastBegun] = kNoValue;
        items.statuses[lastBegun] = toInt(status);
    }
    return finished ? ErrorCode::kOk : ErrorCode::kStopped;
}

}  // namespace zuzizi
