// Fuzzes sequences of up to 64 export calls decoded from the input, checking the library's
// invariants after every call: the counts agree with the workspace and with full listings, every
// statement's value reads back through qvGetValue, a refused call (non-zero status) or a read-only
// call leaves the workspace, the settings and the listings exactly as they were, and each
// evaluation makes the callbacks it must.
//
// Input: a stream of bytes. Each call takes one byte for the export and then, per argument, one
// byte that picks a value from the tables below; a selector byte of 0xF0 or above takes a raw text
// from the input instead (a length byte, then that many bytes, cut at a NUL). A missing byte reads
// as 0. Evaluations run on the library's worker; one input may calculate for two seconds in all,
// after which each evaluation is stopped with qvStopEvaluation.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "api/worker.h"
#include "fuzz_support.h"

namespace zuzizi::fuzz {
namespace {

constexpr int kMaxCalls = 64;
constexpr std::uint8_t kRawSelector = 0xF0;

const std::string& longName()
{
    static const std::string name(129, 'n');
    return name;
}

// A pack identity; a null name is passed as a null pointer.
struct Identity {
    std::int32_t handle;
    const char* name;
};

const Identity kIdentities[] = {
    {0, "a"}, {0, "b"}, {1, nullptr}, {2, ""}, {0, ""}, {0, "sin"},
    {0, "1a"}, {0, "f"}, {0, "c"}, {-1, ""}, {7, "a"}, {0, "P_2"},
};

const char* const kTexts[] = {
    "a=1;b=a+2", "x=f(2)+g(1,2)", "y=c*2+k", "z=f'(1)", "w=f$(0,1)", "v=sin'(30)+cos$(0,90)",
    "a=1/0", "b=", "a=1;a=2", "q=(1", "r=()", "s=2E+3;t=E3", "u=a=3", "a=5", "b=a*b",
    "x=h+t(1,2,3)", "m=g'(1,2)", " a = 7 ; ", "n=gamma(0.5)+5!+7\\2+7%3", "p=zeta", "x=1.2.3",
    "y=12345678901234567890123456789012345678901234567890123456789012345", "e=2x", "a=x;x=2",
    "o=1E308*10", "d=f'(1)+g'(1,2)+h'(0)", "a=2;b=3;c=4", "j=rand(1,2)", "i=-(-(-1))^2",
    "l=ln(0)", "g=acosec(0.5)", "k=beta(-1,2)", "a=\r1", "z=c", "a=1;", ";a=1", "a==1", "",
};

const char* const kNames[] = {
    "a", "b", "x", "y", "z", "w", "q", "f", "g", "h", "c", "k", "t", "sin", "E", "", nullptr,
    "qvzUserFunctionValue", "a b", "d", "m", "u",
};

const char* const kDeclarations[] = {
    "f(x)=x^2", "g(x,y)=x*y+f(x)", "h()=2", "t(x,y,z)=x+y+z", "f(x)=g(x,1)", "g(x,y)=f(x)",
    "p(x,y,z,w)=1", "q(x)=x;y=2", "r(x,x)=x", "s(x)=", "(x)=1", "sin(x)=x", "u(x)=u(x)",
    "d(x)=f'(x)+f$(0,x)", "c=3", "k=c+1", "c=k", "E=2", "sin=1", "m=f(2)", "n=", "w=1/0",
    "v(a,b)=a$(0,1)", "h() = 3 + c", "e(x)=x'(1)", "f(x,)=1", "",
};

const char* const kBodies[] = {
    "x+1", "2", "g(x,x)", "c*2", "f(1)", "1;2", "", "(", "x'(1)", "k+1", "y", "t(1,2,3)", "h",
};

const double kNumbers[] = {
    0.0, -0.0, 1.5, -2.0, 1e300, INFINITY, -INFINITY, NAN, std::numeric_limits<double>::max(),
    2147483648.0, -2147483648.0, 1e-20, 2.2e-15, 0.5, 3.0, 9.0, 1e9, 4.9e-324,
};

const std::int32_t kIntegers[] = {
    0, 1, 2, 3, -1, 4, 5, 9, 100, std::numeric_limits<std::int32_t>::max(),
    std::numeric_limits<std::int32_t>::min(),
};

template <class T, std::size_t N>
constexpr std::size_t countOf(const T (&)[N])
{
    return N;
}

// The input as a stream of bytes; reading past its end gives 0.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    [[nodiscard]] bool empty() const { return size_ == 0; }

    std::uint8_t byte()
    {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }

    // A length byte, then that many bytes (as many as are left), cut at a NUL.
    std::string raw()
    {
        std::size_t length = byte();
        if (length > size_) length = size_;
        std::string text(reinterpret_cast<const char*>(data_), length);
        data_ += length;
        size_ -= length;
        return text.substr(0, text.find('\0'));
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A string argument: a table entry, possibly a null pointer, or a raw text from the input; the
// text lives in `storage`.
struct Text {
    std::string storage;
    const char* pointer = nullptr;
};

template <std::size_t N>
Text pickText(Reader& reader, const char* const (&table)[N])
{
    Text text;
    std::uint8_t selector = reader.byte();
    if (selector >= kRawSelector) {
        text.storage = reader.raw();
        text.pointer = text.storage.c_str();
    } else if (selector % (N + 1) == N) {
        text.pointer = longName().c_str();
    } else {
        text.pointer = table[selector % (N + 1)];
    }
    return text;
}

Identity pickIdentity(Reader& reader)
{
    return kIdentities[reader.byte() % countOf(kIdentities)];
}

double pickNumber(Reader& reader) { return kNumbers[reader.byte() % countOf(kNumbers)]; }

std::int32_t pickInteger(Reader& reader) { return kIntegers[reader.byte() % countOf(kIntegers)]; }

// --- Snapshot of everything a refused call must leave alone ---------------------------------------

void appendBits(std::string& out, const void* bytes, std::size_t size)
{
    out.append(static_cast<const char*>(bytes), size);
}

template <class T>
void appendValue(std::string& out, const T& value)
{
    appendBits(out, &value, sizeof value);
}

void appendText(std::string& out, const std::string& text)
{
    appendValue(out, text.size());
    out += text;
}

void appendPacks(std::string& out, const PackList& packs)
{
    appendValue(out, packs.size());
    for (const Pack& pack : packs) {
        appendValue(out, pack.kind);
        appendValue(out, pack.isNamed);
        appendValue(out, pack.handle);
        appendText(out, pack.name);
        appendValue(out, pack.expressions.size());
        for (const Expression& statement : pack.expressions) {
            appendText(out, statement.name);
            appendText(out, statement.text);
            appendValue(out, statement.value);
        }
        appendValue(out, pack.symbols.size());
        for (const Symbol& symbol : pack.symbols) {
            appendText(out, symbol.name);
            appendValue(out, symbol.kind);
            appendValue(out, symbol.value.index());
            if (const double* number = std::get_if<double>(&symbol.value)) {
                appendValue(out, *number);
            }
        }
    }
}

void appendSettings(std::string& out, const Settings& settings)
{
    appendValue(out, settings.angleMode);
    appendValue(out, settings.derivativeMethod);
    appendValue(out, settings.derivativeParameter);
    appendValue(out, settings.derivativeCount);
    appendValue(out, settings.integrationMethod);
    appendValue(out, settings.integrationTolerance);
    appendValue(out, settings.integrationCount);
    appendValue(out, settings.integrationExtra);
}

struct Snapshot {
    std::string workspace;
    std::string settings;
    bool operator==(const Snapshot&) const = default;
};

Snapshot takeSnapshot()
{
    Snapshot snapshot;
    const Workspace& workspace = *context().workspace;
    appendPacks(snapshot.workspace, workspace.packs);
    appendPacks(snapshot.workspace, workspace.functionPacks);
    for (const Symbol& symbol : workspace.functionPacks.symbols) {
        appendText(snapshot.workspace, symbol.name);
        appendValue(snapshot.workspace, symbol.kind);
    }
    appendSettings(snapshot.settings, context().settings);
    return snapshot;
}

// --- Invariants -------------------------------------------------------------------------------

// The counts agree with the workspace, the listings with its internal packs, and every statement
// of every host pack reads back through its pack's identity with the value it holds.
void checkInvariants()
{
    Workspace& workspace = *context().workspace;
    if (qvGetNumPacks() != static_cast<std::int32_t>(workspace.packs.size())) std::abort();
    checkListing(PackKind::kFunction);
    checkListing(PackKind::kConstant);
    for (const Pack& pack : workspace.packs) {
        const char* name = pack.isNamed ? pack.name.c_str() : "";
        for (const Expression& statement : pack.expressions) {
            double value = 0;
            if (qvGetValue(pack.handle, name, statement.name.c_str(), &value) != 0 ||
                std::memcmp(&value, &statement.value, sizeof value) != 0) {
                std::abort();
            }
        }
    }
}

// --- Evaluation -------------------------------------------------------------------------------

std::atomic<int> callbackCount{0};
std::atomic<std::int32_t> lastCallbackStatus{0};

void onEvaluated(std::int32_t status)
{
    lastCallbackStatus.store(status);
    callbackCount.fetch_add(1);
}

// True once the latest request has made its last callback.
bool latestWorkerFinished() { return !latestRequestRunning(context()); }

bool anyWorkerStarted()
{
    LibraryContext& ctx = context();
    std::lock_guard lock(ctx.workersMutex);
    return ctx.latestRequest != 0;
}

// The end of the calculation time of the current input.
std::chrono::steady_clock::time_point inputDeadline;

std::chrono::milliseconds timeLeft()
{
    auto left = inputDeadline - std::chrono::steady_clock::now();
    if (left.count() < 0) return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(left);
}

// Starts an evaluation and waits for its worker to end, stopping it once the input's time is up.
// Without a stop the worker reports exactly once and never with 3; with one, the stop reports 3
// and the worker at most once more.
// Waits for the request just started, `before` callbacks ago; true when it had to be stopped.
bool awaitRequest(int before)
{
    LibraryContext& ctx = context();
    (void)waitForLatestRequest(ctx, timeLeft());
    bool stopped = false;
    if (!latestWorkerFinished()) {
        qvStopEvaluation();
        stopped = true;
        // A worker outside the numerical loops does not see the stop: wait for it, however long.
        while (!latestWorkerFinished()) (void)waitForLatestRequest(ctx, std::chrono::seconds(1));
    }
    const int made = callbackCount.load() - before;
    if (!stopped && (made != 1 || lastCallbackStatus.load() == 3)) std::abort();
    if (stopped && (made < 1 || made > 2)) std::abort();
    checkStatus(lastCallbackStatus.load());
    return stopped;
}

std::int32_t evaluate(Identity identity, const char* statementName)
{
    const int before = callbackCount.load();
    std::int32_t status = qvEvaluateExpression(onEvaluated, identity.handle, identity.name,
                                               statementName);
    if (status == 0) (void)awaitRequest(before);
    return status;
}

// A series of up to four values (a negative count now and then). Each item holds a value and 0,
// or NaN and a failure; a series that could not start leaves the arrays as they were.
std::int32_t evaluateSeries(Reader& reader)
{
    Identity pack = pickIdentity(reader);
    Text target = pickText(reader, kNames);
    Text variable = pickText(reader, kNames);
    const std::int32_t count = static_cast<std::int32_t>(reader.byte() % 6) - 1;
    constexpr double kMarker = -12345.0;
    double values[4] = {};
    double results[4] = {kMarker, kMarker, kMarker, kMarker};
    std::int32_t statuses[4] = {-1, -1, -1, -1};
    for (std::int32_t i = 0; i < count; ++i) values[i] = pickNumber(reader);
    const int before = callbackCount.load();
    std::int32_t status = qvEvaluateSeries(onEvaluated, pack.handle, pack.name, target.pointer,
                                           variable.pointer, values, count, results, statuses);
    if (status != 0) {
        if (count >= 0 && status != 1) std::abort();
        return status;
    }
    const bool stopped = awaitRequest(before);
    const bool started = statuses[0] != -1;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!started) {
            if (statuses[i] != -1 || results[i] != kMarker) std::abort();
            continue;
        }
        checkStatus(statuses[i]);
        if ((statuses[i] == 0) == std::isnan(results[i])) std::abort();
        if (statuses[i] == 3 && !stopped) std::abort();
    }
    return status;
}

// A stop outside an evaluation reports 3 once when a worker was ever started and no stop is
// pending, and nothing otherwise.
void stopIdle()
{
    const bool reports = context().stop.load() == 0 && anyWorkerStarted();
    const int before = callbackCount.load();
    qvStopEvaluation();
    const int made = callbackCount.load() - before;
    if (made != (reports ? 1 : 0)) std::abort();
    if (reports && lastCallbackStatus.load() != 3) std::abort();
}

// --- Read-only calls --------------------------------------------------------------------------

// Reads the built-in catalogue into records whose name and description buffers have exactly the
// documented sizes, 10 and 24 bytes.
void readCatalogue()
{
    const std::int32_t functions = qvGetNumBuiltInFunctions();
    const std::int32_t constants = qvGetNumBuiltInConstants();
    if (functions < 0 || constants < 0) std::abort();
    auto texts = std::make_unique<std::unique_ptr<char[]>[]>(
        2 * static_cast<std::size_t>(functions + constants));
    std::size_t next = 0;
    auto buffer = [&](std::size_t size) {
        texts[next] = std::make_unique<char[]>(size);
        return texts[next++].get();
    };
    auto functionRecords = std::make_unique<BuiltInFunctionInfo[]>(functions);
    for (std::int32_t i = 0; i < functions; ++i) {
        functionRecords[i].name = buffer(10);
        functionRecords[i].description = buffer(24);
    }
    auto constantRecords = std::make_unique<BuiltInConstantInfo[]>(constants);
    for (std::int32_t i = 0; i < constants; ++i) {
        constantRecords[i].name = buffer(10);
        constantRecords[i].description = buffer(24);
    }
    qvGetBuiltInFunctions(functionRecords.get());
    qvGetBuiltInConstants(constantRecords.get());
    for (std::int32_t i = 0; i < functions; ++i) {
        if (std::memchr(functionRecords[i].name, '\0', 10) == nullptr ||
            std::memchr(functionRecords[i].description, '\0', 24) == nullptr) {
            std::abort();
        }
    }
}

// Converts a numeral into exact 65- and 33-byte buffers; the model of fuzz_convert checks the
// results, this program only that nothing else changes.
void convertNumeral(Reader& reader)
{
    Text numeral = pickText(reader, kNames);
    const std::int32_t from = reader.byte() % 18;
    const std::int32_t to = reader.byte() % 18;
    auto output = std::make_unique<char[]>(65);
    checkStatus(qvBaseNumConvers(numeral.pointer, from, output.get(), to, pickInteger(reader)));
    auto gray = std::make_unique<char[]>(33);
    checkStatus(qvGrayConversion(numeral.pointer, gray.get(), from, pickInteger(reader)));
}

// --- Calls ------------------------------------------------------------------------------------

// The settings exports take counts up to 2^31 - 1, and a derivative of that many samples asks for
// 16 GiB at once: sound (status 1 when it cannot be had), but beyond the fuzzer's memory limit.
// After each settings call, whose checks have then run on the full range, the stored counts are
// brought down to what an input can afford.
void boundCalculus()
{
    Settings& settings = context().settings;
    settings.derivativeCount = std::min(settings.derivativeCount, 40);
    for (std::int32_t& count : settings.integrationCount) count = std::min(count, 12);
    settings.integrationExtra = std::min(settings.integrationExtra, 8);
}

// Makes one call; `readOnly` tells that it may change nothing, whatever its status. A settings call
// refused for its count or extra stages still stores the method: it reports `settingsMayChange`.
std::int32_t call(Reader& reader, bool& readOnly, bool& settingsMayChange)
{
    readOnly = false;
    settingsMayChange = false;
    const std::uint8_t operation = reader.byte() % 33;
    switch (operation) {
        case 0: {
            Identity pack = pickIdentity(reader);
            return qvDeclarePack(pack.handle, pack.name);
        }
        case 1: {
            Identity pack = pickIdentity(reader);
            return qvDeletePack(pack.handle, pack.name);
        }
        case 2: return qvDeleteAllPacks();
        case 3:
        case 4: {
            Identity pack = pickIdentity(reader);
            Text text = pickText(reader, kTexts);
            return operation == 3 ? qvAddExpression(pack.handle, pack.name, text.pointer)
                                  : qvSetExpression(pack.handle, pack.name, text.pointer);
        }
        case 5:
        case 6: {
            Identity pack = pickIdentity(reader);
            Text name = pickText(reader, kNames);
            double value = pickNumber(reader);
            return operation == 5 ? qvSetExpressionCte(pack.handle, pack.name, name.pointer, value)
                                  : qvSetInitValue(pack.handle, pack.name, name.pointer, value);
        }
        case 7: {
            Identity pack = pickIdentity(reader);
            Text name = pickText(reader, kNames);
            return qvDeleteExpression(pack.handle, pack.name, name.pointer);
        }
        case 8: {
            Identity pack = pickIdentity(reader);
            return qvDeleteAllExpressions(pack.handle, pack.name);
        }
        case 9: {
            readOnly = true;
            Identity pack = pickIdentity(reader);
            Text name = pickText(reader, kNames);
            double value = 0;
            return qvGetValue(pack.handle, pack.name, name.pointer,
                              (reader.byte() & 1) != 0 ? &value : nullptr);
        }
        case 10:
        case 11: {
            Identity source = pickIdentity(reader);
            Identity destination = pickIdentity(reader);
            return operation == 10 ? qvCopyPack(source.handle, source.name, destination.handle,
                                                destination.name)
                                   : qvMergePack(source.handle, source.name, destination.handle,
                                                 destination.name);
        }
        case 12: {
            Identity source = pickIdentity(reader);
            Identity destination = pickIdentity(reader);
            std::int32_t position = pickInteger(reader);
            Text anchor = pickText(reader, kNames);
            return qvInsertPack(source.handle, source.name, destination.handle, destination.name,
                                position, anchor.pointer, pickInteger(reader));
        }
        case 13: return qvDeclareFunction(pickText(reader, kDeclarations).pointer);
        case 14: {
            Text name = pickText(reader, kNames);
            return qvSetFunction(name.pointer, pickText(reader, kBodies).pointer);
        }
        case 15: return qvDeleteFunction(pickText(reader, kNames).pointer);
        case 16: return qvDeleteAllFunctions();
        case 17: return qvDeclareConstant(pickText(reader, kDeclarations).pointer);
        case 18: {
            Text name = pickText(reader, kNames);
            return qvSetConstant(name.pointer, pickNumber(reader));
        }
        case 19: {
            Text name = pickText(reader, kNames);
            return qvSetConstantExpression(name.pointer, pickText(reader, kBodies).pointer);
        }
        case 20: return qvDeleteConstant(pickText(reader, kNames).pointer);
        case 21: return qvDeleteAllConstants();
        case 22: {
            Identity pack = pickIdentity(reader);
            return evaluate(pack, pickText(reader, kNames).pointer);
        }
        case 23: return evaluateSeries(reader);
        case 24: return qvSetAngleMode(pickInteger(reader));
        case 25: {
            std::int32_t method = pickInteger(reader);
            double parameter = pickNumber(reader);
            std::int32_t status = qvSetDerivativeMethod(method, parameter, pickNumber(reader));
            settingsMayChange = status == 1304;
            boundCalculus();
            return status;
        }
        case 26: {
            std::int32_t method = pickInteger(reader);
            double tolerance = pickNumber(reader);
            std::int32_t count = pickInteger(reader);
            std::int32_t status = qvSetIntegrationMethod(method, tolerance, count,
                                                         pickInteger(reader));
            settingsMayChange = status == 1538;
            boundCalculus();
            return status;
        }
        case 27:
            readOnly = true;
            convertNumeral(reader);
            return 0;
        case 28:
            readOnly = true;
            readCatalogue();
            return 0;
        case 29:
            readOnly = true;
            stopIdle();
            return 0;
        case 30:
            readOnly = true;
            if (qvGetNumFunctions() < 0 || qvGetNumConstants() < 0) std::abort();
            return qvGetUserFunctions(nullptr, nullptr) | qvGetUserConstants(nullptr, nullptr);
        case 31: {
            // The checks evaluate nothing and change nothing, whatever they find; the place of the
            // latest failure and the body sizes are only read.
            readOnly = true;
            Identity pack = pickIdentity(reader);
            Text name = pickText(reader, kNames);
            char statement[QV_SLOT_SIZE];
            char culprit[QV_SLOT_SIZE];
            std::int32_t offset = 0;
            std::int32_t size = 0;
            (void)qvGetFailure(statement, &offset, culprit);
            (void)qvGetUserFunctionBodySize(name.pointer, &size);
            (void)qvCheckFunction(pickText(reader, kDeclarations).pointer);
            return qvCheckExpression(pack.handle, pack.name, pickText(reader, kTexts).pointer);
        }
        default: {
            // Three statements on one pack in one go, so that later calls find something.
            Identity pack = pickIdentity(reader);
            return qvAddExpression(pack.handle, pack.name, "a=1;b=a+f(2);c=b*k");
        }
    }
}

void run(const std::uint8_t* data, std::size_t size)
{
    startLibrary();
    resetWorkspace();
    inputDeadline = std::chrono::steady_clock::now() + kStopAfter;
    Reader reader(data, size);
    for (int calls = 0; calls < kMaxCalls && !reader.empty(); ++calls) {
        const Snapshot before = takeSnapshot();
        bool readOnly = false;
        bool settingsMayChange = false;
        const std::int32_t status = call(reader, readOnly, settingsMayChange);
        checkStatus(status);
        if (readOnly || status != 0) {
            const Snapshot after = takeSnapshot();
            if (after.workspace != before.workspace) std::abort();
            if (!settingsMayChange && after.settings != before.settings) std::abort();
        }
        checkInvariants();
    }
}

}  // namespace
}  // namespace zuzizi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zuzizi::fuzz::run(data, size);
    return 0;
}
