// Differential fuzzing of evaluation: two workspaces receive the same steps, one evaluating
// through compiled programs, the other through the evaluating parse, and must stay identical.
//
// Input: a sequence of steps chosen by its bytes: statements added, replaced, given a number or
// an initial value, deleted; packs copied, merged and inserted; user functions and constants
// declared, given a new body or value, deleted; host functions declared and deleted; settings
// changed; evaluations up to a statement, some stopped by a host function in the middle; direct
// calls of user functions. Expressions are generated from the bytes over every operator, built-ins
// of every kind, user and host functions, derivatives, integrals, inner assignments and stray
// characters. After every step both statuses, the value the step gives (an evaluation's target,
// a call's result, bit pattern), every statement's text and value, every symbol table (names,
// kinds and values, in order), the listings of functions and constants and the place of a
// failure (statement, offset, name at fault) must agree. Most steps name a statement the pack
// has and most bodies call only functions declared after them, so that few steps end before
// either side evaluates anything (with an unknown statement or a call cycle).
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/runtime.h"
#include "evaluation/driver.h"
#include "evaluation/parallel_series.h"
#include "evaluation/program.h"
#include "fuzz_support.h"
#include "workspace/dependency_check.h"
#include "workspace/host_functions.h"
#include "workspace/pack_transfer.h"
#include "workspace/statements.h"

namespace zuzizi::fuzz {
namespace {

constexpr std::int32_t kPackHandles[] = {1, 2, 3};
const char* const kNames[] = {"a", "b", "c", "x", "y", "w", "z2", "q_", "u"};
const char* const kNumbers[] = {"0",    "1",  "2",     "0.5", "3.25", "10",  "1E3",
                                "2E-3", "E2", "1E400", "7",   ".5",   "1.5", "100000",
                                "0.1",  "65", "1E15",  "4.5", "3",    "1E-5"};
const char* const kFunctions1[] = {"sin",   "cos", "exp",  "ln",  "sqrt",  "abs",
                                   "gamma", "int", "frac", "sgn", "atanh", "Si"};
const char* const kFunctions2[] = {"atan2", "max", "min", "mod", "log", "beta", "nthroot"};
const char* const kFunctionsRealInt[] = {"besselj", "round", "En"};
const char* const kFunctions3[] = {"betai"};
const char* const kOperators[] = {"+", "-", "*", "/", "\\", "%", "^", "E"};
const char kStray[] = "+-*/()=,;'$!E.";
const char* const kUserNames[] = {"f", "g", "h", "k", "u"};
// The callers' order: a body calls only the functions after its own (but for a few bodies).
int userRank(std::string_view name)
{
    return name == "f" ? 0 : name == "g" ? 1 : name == "h" ? 2 : name == "u" ? 3 : 4;
}

// The rand built-in draws from the clock; here both sides draw the same sequence.
std::uint64_t randState = 0;

double repeatableRand(double a, double b, ErrorCode& status)
{
    if (b <= a) return builtinFailure(ErrorCode::kRandBoundsInverted, status);
    randState = randState * 6364136223846793005u + 1442695040888963407u;
    double u = static_cast<double>(randState >> 11) * 0x1p-53;
    return builtinResult(a + u * (b - a), status);
}

// Host functions, the same on both sides: hp(x) fails with the host's own code 7 below -100;
// hs(x,y) asks the evaluation to stop at its stopAt-th call of the step (0: never).
int hostCalls = 0;
int stopAt = 0;

double hostPlain(const double* arguments, std::int32_t, void*, std::int32_t* status)
{
    if (arguments[0] < -100.0) *status = 7;
    return arguments[0] * 0.5 + 1.0;
}

double hostStopping(const double* arguments, std::int32_t, void*, std::int32_t*)
{
    if (++hostCalls == stopAt) stopFlag().store(1);
    return arguments[0] - arguments[1];
}

bool declareHost(Workspace& workspace, bool stopping, ErrorCode& status)
{
    HostBinding binding;
    binding.function = stopping ? hostStopping : hostPlain;
    binding.parameterCount = stopping ? 2 : 1;
    return declareHostFunction(workspace.packs, workspace.functionPacks, stopping ? "hs" : "hp",
                               binding, status) != nullptr;
}

class Generator {
public:
    explicit Generator(FuzzedDataProvider& data) : data_(data) {}

    // Bodies generated from now on call only the user functions of a rank of at least `rank`.
    void callFrom(int rank) { firstCallee_ = rank; }

    template <class T, std::size_t N>
    const T& pick(const T (&items)[N])
    {
        return items[data_.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
    }

    std::string expression(int depth)
    {
        if (depth >= 4 || data_.remaining_bytes() == 0) return leaf();
        switch (data_.ConsumeIntegralInRange(0, 19)) {
            case 0:
            case 1:
            case 2:
                return leaf();
            case 3:
                return "-" + expression(depth + 1);
            case 4:
                return "(" + expression(depth + 1) + ")";
            case 5:
                return expression(depth + 1) + "!";
            case 6:
            case 7:
            case 8:
                return expression(depth + 1) + pick(kOperators) + expression(depth + 1);
            case 9:
                return std::string(pick(kFunctions1)) + "(" + expression(depth + 1) + ")";
            case 10:
                return std::string(pick(kFunctions2)) + "(" + arguments(depth, 2) + ")";
            case 11:
                return std::string(data_.ConsumeBool() ? pick(kFunctionsRealInt)
                                                       : pick(kFunctions3)) +
                       "(" + arguments(depth, data_.ConsumeBool() ? 2 : 3) + ")";
            case 12:
                return userCall(depth);
            case 13:
                return calculus(depth);
            case 14:
                return "(" + std::string(pick(kNames)) + "=" + expression(depth + 1) + ")";
            case 15:
                // An implicit product: a number or a closing parenthesis before an operand.
                return leaf() + "(" + expression(depth + 1) + ")";
            case 16:
                return "rand(" + arguments(depth, 2) + ")";
            case 17:
                return expression(depth + 1) +
                       kStray[data_.ConsumeIntegralInRange<std::size_t>(0, sizeof kStray - 2)];
            case 18:
                return std::string(pick(kNumbers)) + pick(kNames);
            default:
                return "E" + expression(depth + 1);
        }
    }

    std::string arguments(int depth, int count)
    {
        std::string text = expression(depth + 1);
        for (int i = 1; i < count; ++i) text += "," + expression(depth + 1);
        return text;
    }

    std::string leaf()
    {
        switch (data_.ConsumeIntegralInRange(0, 4)) {
            case 0:
            case 1:
                return pick(kNumbers);
            case 2:
            case 3:
                return pick(kNames);
            default:
                return data_.ConsumeBool() || firstCallee_ > userRank("k") ? "PI" : "k";
        }
    }

    std::string userCall(int depth)
    {
        int choice = data_.ConsumeIntegralInRange(0, 5);
        if (choice < 4 && choice < firstCallee_) choice = 4 + choice % 2;
        switch (choice) {
            case 0:
                return "f(" + expression(depth + 1) + ")";
            case 1:
                return "g(" + arguments(depth, 2) + ")";
            case 2:
                return "h(" + arguments(depth, 3) + ")";
            case 3:
                return "u";
            case 4:
                return "hp(" + expression(depth + 1) + ")";
            default:
                return "hs(" + arguments(depth, 2) + ")";
        }
    }

    // Derivatives and integrals only at the outer levels, so that one input stays quick.
    std::string calculus(int depth)
    {
        if (depth > 1) return leaf();
        switch (data_.ConsumeIntegralInRange(0, 4)) {
            case 0:
                return std::string(pick(kFunctions1)) + "'(" + expression(depth + 1) + ")";
            case 1:
                return "f'(" + expression(depth + 1) + ")";
            case 2:
                return "g'(" + arguments(depth, 2) + ")";
            case 3:
                return "f$(" + arguments(depth, 2) + ")";
            default:
                return std::string(pick(kFunctions1)) + "$(" + arguments(depth, 2) + ")";
        }
    }

    double number()
    {
        static const double kValues[] = {
            0.0,   -0.0,  1.0,   -1.0,    0.5,     1.0 / 3.0, 1e15,
            1e-5,  1e300, 1e308, 123.456, -2.5e-7, 7.0,       1.7976931348623157e308,
            5e-324};
        if (data_.ConsumeBool()) return pick(kValues);
        return std::bit_cast<double>(data_.ConsumeIntegral<std::uint64_t>());
    }

    FuzzedDataProvider& data() { return data_; }

private:
    FuzzedDataProvider& data_;
    int firstCallee_ = 0;
};

void fail(const char* what)
{
    std::fprintf(stderr, "compiled and reference evaluation differ: %s\n", what);
    std::abort();
}

bool sameValue(const SymbolValue& a, const SymbolValue& b)
{
    if (a.index() != b.index()) return false;
    const double* x = std::get_if<double>(&a);
    if (x == nullptr) return a == b;
    return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(std::get<double>(b));
}

void comparePacks(const PackList& reference, const PackList& compiled)
{
    if (reference.size() != compiled.size()) fail("pack count");
    auto other = compiled.begin();
    for (const Pack& pack : reference) {
        const Pack& twin = *other++;
        if (pack.name != twin.name || pack.handle != twin.handle || pack.kind != twin.kind) {
            fail("pack identity");
        }
        if (pack.expressions.size() != twin.expressions.size()) fail("statement count");
        auto statement = twin.expressions.begin();
        for (const Expression& expression : pack.expressions) {
            if (expression.name != statement->name || expression.text != statement->text) {
                fail("statement text");
            }
            if (std::bit_cast<std::uint64_t>(expression.value) !=
                std::bit_cast<std::uint64_t>(statement->value)) {
                fail("statement value");
            }
            ++statement;
        }
        if (pack.symbols.size() != twin.symbols.size()) fail("symbol count");
        auto symbol = twin.symbols.begin();
        for (const Symbol& entry : pack.symbols) {
            if (entry.name != symbol->name || entry.kind != symbol->kind ||
                !sameValue(entry.value, symbol->value)) {
                fail("symbol");
            }
            ++symbol;
        }
    }
}

std::string listing(const Workspace& workspace, PackKind kind)
{
    std::size_t count = countPacks(workspace.functionPacks, kind);
    std::string heads(count * kListingSlotSize, '\0');
    std::vector<std::string> bodies(count, std::string(4096, '\0'));
    std::vector<char*> pointers;
    for (std::string& body : bodies) pointers.push_back(body.data());
    listUserFunctions(workspace.functionPacks, kind, heads.data(), pointers.data());
    std::string all = heads;
    for (const std::string& body : bodies) all += body.c_str() + std::string(";");
    return all;
}

struct Sides {
    Workspace reference;
    Workspace compiled;
};

void compareAll(const Sides& sides, ErrorCode referenceStatus, ErrorCode compiledStatus)
{
    if (referenceStatus != compiledStatus) {
        std::fprintf(stderr, "status %d against %d\n", toInt(referenceStatus),
                     toInt(compiledStatus));
        fail("status");
    }
    comparePacks(sides.reference.packs, sides.compiled.packs);
    comparePacks(sides.reference.functionPacks, sides.compiled.functionPacks);
    for (PackKind kind : {PackKind::kFunction, PackKind::kConstant}) {
        if (listing(sides.reference, kind) != listing(sides.compiled, kind)) fail("listing");
    }
}

// Runs `step` on each side, the reference one through the evaluating parse, and compares. Each
// side starts with the same random state, host-call count and no stop request.
template <class Step>
void onBoth(Sides& sides, Step&& step)
{
    ErrorCode referenceStatus = ErrorCode::kOk;
    ErrorCode compiledStatus = ErrorCode::kOk;
    useReferenceEvaluation(true);
    randState = 0;
    hostCalls = 0;
    stopFlag().store(0);
    (void)step(sides.reference, referenceStatus);
    useReferenceEvaluation(false);
    randState = 0;
    hostCalls = 0;
    stopFlag().store(0);
    (void)step(sides.compiled, compiledStatus);
    stopFlag().store(0);
    stopAt = 0;
    compareAll(sides, referenceStatus, compiledStatus);
}

void compareValues(double reference, double compiled, const char* what)
{
    if (std::bit_cast<std::uint64_t>(reference) != std::bit_cast<std::uint64_t>(compiled)) {
        fail(what);
    }
}

std::string statementText(Generator& generator)
{
    std::string text;
    int count = generator.data().ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ";";
        text += std::string(generator.pick(kNames)) + "=" + generator.expression(0);
    }
    return text;
}

std::string declaration(Generator& generator, std::string_view name)
{
    // Mostly bodies that call later functions only: a cycle ends a step before either side runs.
    generator.callFrom(generator.data().ConsumeIntegralInRange(0, 15) == 0 ? 0
                                                                           : userRank(name) + 1);
    static const char* const kHeads[] = {"(x)", "(x,y)", "(x,y,z)", "()"};
    std::string head = name == "f"   ? "(x)"
                       : name == "g" ? "(x,y)"
                       : name == "h" ? "(x,y,z)"
                                     : generator.pick(kHeads);
    if (name == "k" || name == "u") head = generator.data().ConsumeBool() ? "" : "()";
    std::string text = std::string(name) + head + "=" + generator.expression(1);
    generator.callFrom(0);
    return text;
}

void changeSettings(Generator& generator)
{
    FuzzedDataProvider& data = generator.data();
    Settings& settings = context().settings;
    switch (data.ConsumeIntegralInRange(0, 2)) {
        case 0:
            settings.angleMode = data.ConsumeBool() ? 1 : 0;
            break;
        case 1:
            (void)qvSetDerivativeMethod(data.ConsumeIntegralInRange(0, 3),
                                        data.ConsumeBool() ? 0.001 : 0.01,
                                        data.ConsumeIntegralInRange(1, 9));
            break;
        default:
            (void)qvSetIntegrationMethod(data.ConsumeIntegralInRange(0, 3), 1e-5,
                                         data.ConsumeIntegralInRange(1, kIntegrationStages),
                                         data.ConsumeIntegralInRange(1, 4));
            break;
    }
}

// Mostly a statement the pack has, so that most steps get past the lookup.
std::string existingStatement(Workspace& workspace, std::int32_t handle, FuzzedDataProvider& data)
{
    Pack* pack = findPack(workspace.packs, handle, "");
    if (pack == nullptr || pack->expressions.empty() || data.ConsumeIntegralInRange(0, 15) == 0) {
        return {};
    }
    std::size_t position = data.ConsumeIntegralInRange<std::size_t>(1, pack->expressions.size());
    return statementAt(*pack, position)->name;
}

// Mostly a pack that has statements.
std::int32_t packWithStatements(Workspace& workspace, Generator& generator)
{
    std::int32_t handle = generator.pick(kPackHandles);
    auto filled = [&](std::int32_t candidate) {
        Pack* pack = findPack(workspace.packs, candidate, "");
        return pack != nullptr && !pack->expressions.empty();
    };
    if (filled(handle) || generator.data().ConsumeIntegralInRange(0, 15) == 0) return handle;
    for (std::int32_t other : kPackHandles) {
        if (filled(other)) return other;
    }
    return handle;
}

void runStep(Sides& sides, Generator& generator)
{
    FuzzedDataProvider& data = generator.data();
    std::int32_t handle = packWithStatements(sides.reference, generator);
    std::string name = generator.pick(kNames);
    std::string existing = existingStatement(sides.reference, handle, data);
    int kind = data.ConsumeIntegralInRange(0, 17);
    // The steps on one statement mostly name one the pack has; without one, mostly an addition.
    bool onStatement = (kind >= 2 && kind <= 5) || kind >= 15;
    if (onStatement && existing.empty() && data.ConsumeIntegralInRange(0, 7) != 0) kind = 0;
    if (kind >= 2 && kind <= 5 && !existing.empty()) name = existing;
    switch (kind) {
        case 0:
        case 1: {
            std::string text = statementText(generator);
            return onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                return addStatements(w, handle, "", text, s);
            });
        }
        case 2: {
            std::string text = name + "=" + generator.expression(0);
            return onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                return replaceStatements(w, handle, "", text, s);
            });
        }
        case 3: {
            double value = generator.number();
            return onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                return setStatementNumber(w, handle, "", name, value, s);
            });
        }
        case 4: {
            double value = generator.number();
            return onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                return setInitialValue(w, handle, "", name, value, s);
            });
        }
        case 5:
            return onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                return deleteStatement(w, handle, "", name, s);
            });
        case 6: {
            std::int32_t other = generator.pick(kPackHandles);
            int kind = data.ConsumeIntegralInRange(0, 2);
            std::int32_t position = data.ConsumeIntegralInRange(0, 3);
            std::int32_t placement = data.ConsumeBool() ? -1 : 1;
            return onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                if (kind == 0) return copyPacks(w, handle, "", other, "", s);
                if (kind == 1) return mergePacks(w, handle, "", other, "", s);
                return insertPacks(w, handle, "", other, "", position, name, placement, s);
            });
        }
        case 7:
        case 8: {
            std::string function = generator.pick(kUserNames);
            std::string text = declaration(generator, function);
            PackKind kind =
                function == "k" || function == "u" ? PackKind::kConstant : PackKind::kFunction;
            if (kind == PackKind::kConstant && text.find('(') == function.size()) {
                kind = PackKind::kFunction;
            }
            return onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                return declareUserFunction(w.functionPacks, text, kind, s) != nullptr;
            });
        }
        case 9: {
            std::string function = generator.pick(kUserNames);
            std::string body = generator.expression(1);
            return onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                try {
                    return setUserFunctionBody(w.functionPacks, function, body, s);
                } catch (const std::bad_alloc&) {
                    std::abort();
                }
            });
        }
        case 10: {
            std::string function = generator.pick(kUserNames);
            double value = generator.number();
            return onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                return setUserConstantValue(w.functionPacks, function, value, s);
            });
        }
        case 11: {
            std::string function = generator.pick(kUserNames);
            return onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                return deleteUserFunction(w.functionPacks, function, s);
            });
        }
        case 12:
            changeSettings(generator);
            return onBoth(sides, [](Workspace&, ErrorCode&) { return true; });
        case 13: {
            bool stopping = data.ConsumeBool();
            bool remove = data.ConsumeBool();
            return onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                if (remove) return deleteHostFunction(w.functionPacks, stopping ? "hs" : "hp", s);
                return declareHost(w, stopping, s);
            });
        }
        case 14: {
            // A direct call of a user function: its result must agree bit for bit.
            std::string function = generator.pick(kUserNames);
            double arguments[3] = {generator.number(), generator.number(), generator.number()};
            std::size_t count = data.ConsumeIntegralInRange<std::size_t>(0, 3);
            stopAt = data.ConsumeIntegralInRange(0, 8);
            double results[2] = {0.0, 0.0};
            int side = 0;
            onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                // As every evaluation does first: calls in a cycle would only end where the
                // stack runs short, which differs between the two sides' frames.
                if (hasFunctionCycle(w.functionPacks, s)) return false;
                return callUserFunction(w.functionPacks, function,
                                        std::span<const double>(arguments, count), results[side++],
                                        s);
            });
            return compareValues(results[0], results[1], "call result");
        }
        default: {
            std::string target = existing.empty() ? name : existing;
            // Some evaluations are stopped by a host function in the middle.
            stopAt =
                data.ConsumeIntegralInRange(0, 3) == 0 ? data.ConsumeIntegralInRange(1, 40) : 0;
            // Half of the evaluations ask where a failure happened; the places must agree too.
            bool located = data.ConsumeBool();
            FailureLocation places[2];
            int side = 0;
            onBoth(sides, [&](Workspace& w, ErrorCode& s) {
                FailureLocation& where = places[side++];
                if (!located) return evaluateToStatement(w, handle, "", target, s);
                return evaluateToStatement(w, handle, "", target, where, s);
            });
            if (places[0].statement != places[1].statement ||
                places[0].offset != places[1].offset || places[0].name != places[1].name) {
                std::fprintf(stderr, "failure at %s+%d (%s) against %s+%d (%s)\n",
                             places[0].statement.c_str(), places[0].offset, places[0].name.c_str(),
                             places[1].statement.c_str(), places[1].offset, places[1].name.c_str());
                fail("failure report");
            }
            Pack* packs[2] = {findPack(sides.reference.packs, handle, ""),
                              findPack(sides.compiled.packs, handle, "")};
            if (packs[0] != nullptr && packs[1] != nullptr) {
                const Expression* values[2] = {findExpression(*packs[0], target),
                                               findExpression(*packs[1], target)};
                if ((values[0] == nullptr) != (values[1] == nullptr)) fail("target");
                if (values[0] != nullptr) {
                    compareValues(values[0]->value, values[1]->value, "target value");
                }
            }
            return;
        }
    }
}

// --- Series ------------------------------------------------------------------------------------

// One series of `values` on `workspace`, through the evaluating parse item by item when the
// reference evaluation is selected, else in the runner's loop on up to `threads` threads (two
// items a thread are enough to share it).
ErrorCode runSeriesOn(Workspace& workspace, std::int32_t handle, const std::string& target,
                      const std::string& variable, std::vector<double>& values,
                      std::int32_t threads, std::vector<double>& results,
                      std::vector<std::int32_t>& statuses)
{
    results.assign(values.size(), 0.0);
    statuses.assign(values.size(), 0);
    SeriesRequest request;
    request.packHandle = handle;
    request.pack = findPack(workspace.packs, handle, "");
    if (request.pack == nullptr) return ErrorCode::kPackNotFound;
    request.target = findExpression(*request.pack, target);
    request.variable = findExpression(*request.pack, variable);
    if (request.target == nullptr || request.variable == nullptr) {
        return ErrorCode::kStatementNotFound;
    }
    request.items = {values.data(), static_cast<std::int32_t>(values.size()), results.data(),
                     statuses.data()};
    request.threads = threads;
    request.stackSize = std::size_t{64} << 20;
    request.itemsPerThread = 2;
    return evaluateCheckedSeries(workspace, request);
}

void compareSeries(const std::vector<double> (&results)[2],
                   const std::vector<std::int32_t> (&statuses)[2])
{
    for (std::size_t i = 0; i < results[0].size(); ++i) {
        if (std::bit_cast<std::uint64_t>(results[0][i]) !=
            std::bit_cast<std::uint64_t>(results[1][i])) {
            fail("series result");
        }
    }
    if (statuses[0] != statuses[1]) fail("series status");
}

// The last step of a run: a series, first through the evaluating parse against the runner's loop
// (everything compared, as after any step), then the runner's loop in sequence against the same
// series shared over threads: results, statuses, host packs and listings, and the internal packs
// of the user functions too once an item has succeeded. (When every item fails, the threads may
// leave those with the arguments of another call than the last, which every call writes before
// it reads them.)
void runSeriesStep(Sides& sides, Generator& generator)
{
    FuzzedDataProvider& data = generator.data();
    const std::int32_t handle = generator.pick(kPackHandles);
    const std::string target = existingStatement(sides.reference, handle, data);
    const std::string variable = existingStatement(sides.reference, handle, data);
    if (target.empty() || variable.empty()) return;
    std::vector<double> values(data.ConsumeIntegralInRange<std::size_t>(1, 24));
    for (double& value : values) {
        value = generator.number();
        if (!std::isfinite(value)) value = 0.5;  // a series refuses them before its first item
    }
    const std::int32_t threads = data.ConsumeIntegralInRange(2, 4);
    std::vector<double> results[2];
    std::vector<std::int32_t> statuses[2];
    int side = 0;
    onBoth(sides, [&](Workspace& w, ErrorCode& s) {
        const int index = side++;
        s = runSeriesOn(w, handle, target, variable, values, 1, results[index], statuses[index]);
        return s == ErrorCode::kOk;
    });
    compareSeries(results, statuses);

    randState = 0;
    const ErrorCode sequential =
        runSeriesOn(sides.reference, handle, target, variable, values, 1, results[0], statuses[0]);
    randState = 0;
    const ErrorCode shared = runSeriesOn(sides.compiled, handle, target, variable, values, threads,
                                         results[1], statuses[1]);
    if (sequential != shared) fail("series status");
    compareSeries(results, statuses);
    comparePacks(sides.reference.packs, sides.compiled.packs);
    for (std::int32_t status : statuses[0]) {
        if (status != 0) continue;
        comparePacks(sides.reference.functionPacks, sides.compiled.functionPacks);
        break;
    }
    for (PackKind kind : {PackKind::kFunction, PackKind::kConstant}) {
        if (listing(sides.reference, kind) != listing(sides.compiled, kind)) fail("listing");
    }
}

void declarePacks(Workspace& workspace)
{
    for (std::int32_t handle : kPackHandles) {
        ErrorCode status = ErrorCode::kOk;
        if (createPack(workspace.packs, workspace.functionPacks, handle, "", PackKind::kHost,
                       status) == nullptr) {
            std::abort();
        }
    }
    for (bool stopping : {false, true}) {
        ErrorCode status = ErrorCode::kOk;
        if (!declareHost(workspace, stopping, status)) std::abort();
    }
}

}  // namespace
}  // namespace zuzizi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zuzizi;
    using namespace zuzizi::fuzz;
    startLibrary();
    static const bool randReplaced = [] {
        Symbol* rand = context().builtIns.find("rand");
        if (rand == nullptr) std::abort();
        rand->value = BuiltInFn2{repeatableRand};
        return true;
    }();
    (void)randReplaced;
    context().settings = modestSettings();

    FuzzedDataProvider provider(data, size);
    Generator generator(provider);
    Sides sides;
    declarePacks(sides.reference);
    declarePacks(sides.compiled);
    // Short sequences: many inputs a second, each from the same three empty packs.
    for (int step = 0; step < 24 && provider.remaining_bytes() > 0; ++step) {
        runStep(sides, generator);
    }
    // Half of the inputs end with a series, chosen by their bytes read once more from the start,
    // so that the steps before it stay those the input always selected.
    if (size % 2 == 0) {
        FuzzedDataProvider again(data, size);
        Generator seriesGenerator(again);
        runSeriesStep(sides, seriesGenerator);
    }
    useReferenceEvaluation(false);
    return 0;
}
