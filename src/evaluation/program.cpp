// Programs: the check that a pack still reads as compiled, the runner, and each pack's cache.
#include "evaluation/program.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "evaluation/compiler.h"
#include "language/actions.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

std::atomic<bool> referenceSelected{false};

// Runs in progress on this thread: a host pack's, and the user-function calls nested in it.
thread_local int runningPrograms = 0;

// Programs kept per pack: a host evaluates a few targets of a pack, a user function one.
constexpr std::size_t kProgramsPerPack = 4;
// Values and created variables up to these counts live in the runner's own frame.
constexpr std::size_t kFrameStack = 16;
constexpr std::size_t kFrameCreated = 4;

// Statement names and texts are short: a byte loop is quicker than a call of memcmp.
bool sameText(std::string_view stored, const std::string& current) noexcept
{
    if (stored.size() != current.size()) return false;
    const char* a = stored.data();
    const char* b = current.data();
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// A data slot whose statement now holds another text: read again, or false when the new text is
// not a number text. Throws std::bad_alloc.
bool refreshSlot(DataSlot& slot, const std::string& text)
{
    double value = 0.0;
    ErrorCode status = ErrorCode::kOk;
    if (!readNumberText(text, value, status)) return false;
    slot.text.assign(text);
    slot.value = value;
    slot.status = status;
    return true;
}

// Marks a program as running for the duration of one run.
class RunningMark {
public:
    explicit RunningMark(Program& program) noexcept : program_(program)
    {
        ++program_.running;
        ++runningPrograms;
    }
    ~RunningMark()
    {
        --program_.running;
        --runningPrograms;
    }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    Program& program_;
};

// Storage for the runner: in its frame when small enough, else on the heap.
template <class T, std::size_t N>
class Scratch {
public:
    [[nodiscard]] T* get(std::size_t size) noexcept
    {
        if (size <= N) return frame_;
        heap_.reset(new (std::nothrow) T[size]);
        return heap_.get();
    }

private:
    T frame_[N];
    std::unique_ptr<T[]> heap_;
};

void store(Pack& pack, Symbol& symbol, Expression* statement, double value) noexcept
{
    symbol.value = value;
    if (statement == nullptr) statement = findExpression(pack, symbol.name);
    if (statement != nullptr) statement->value = value;
}

// One step of a call: the arguments are the top `count` values, replaced by the result.
template <class Compute>
ErrorCode callStep(double*& top, std::size_t count, Compute&& compute) noexcept
{
    double* first = top - count;
    double result = 0.0;
    ErrorCode code = compute(std::span<const double>(first, count), result);
    *first = result;
    top = first + 1;
    return code;
}

// The steps that pop two values and push one.
ErrorCode binaryStep(Opcode op, double a, double b, double& result) noexcept
{
    switch (op) {
        case Opcode::kAdd:
            return sumValue(a, b, result);
        case Opcode::kSubtract:
            return differenceValue(a, b, result);
        case Opcode::kMultiply:
            return productValue(a, b, result);
        case Opcode::kDivide:
            return quotientValue(a, b, result);
        case Opcode::kIntegerDivide:
            return integerQuotientValue(a, b, result);
        case Opcode::kRemainder:
            return remainderValue(a, b, result);
        case Opcode::kPower:
            return powerValue(a, b, result);
        default:
            return scaledValue(a, b, result);
    }
}

// Out of line: the frames of nested calls stay small, and only the calls pay for theirs.
[[gnu::noinline]] ErrorCode callInstruction(const Instruction& in, double*& top,
                                            FunctionPacks& functionPacks) noexcept
{
    const Symbol& symbol = *in.symbol;
    switch (in.op) {
        case Opcode::kBuiltIn1:
            return callStep(top, 1, [&](std::span<const double> args, double& result) {
                return builtInValue(symbol, args[0], result);
            });
        case Opcode::kBuiltIn2:
            return callStep(top, 2, [&](std::span<const double> args, double& result) {
                return builtInValue(symbol, args[0], args[1], result);
            });
        case Opcode::kBuiltInRealInt:
            return callStep(top, 2, [&](std::span<const double> args, double& result) {
                return builtInRealIntValue(symbol, args[0], args[1], result);
            });
        case Opcode::kBuiltIn3:
            return callStep(top, 3, [&](std::span<const double> args, double& result) {
                return builtInValue(symbol, args[0], args[1], args[2], result);
            });
        case Opcode::kDerivative:
            return callStep(top, in.count, [&](std::span<const double> args, double& result) {
                return derivativeValue(functionPacks, symbol, args, result);
            });
        default:
            return callStep(top, 2, [&](std::span<const double> args, double& result) {
                return integralValue(functionPacks, symbol, args[0], args[1], result);
            });
    }
}

// What the parse's report holds after the failure of `in`: where the last token read began, and
// the name at fault, the callee's for a call.
void reportFailure(const Program& program, const Instruction& in, FailureReport& report,
                   ErrorCode& status) noexcept
{
    // The offsets are those of the compiled text; only the number texts of data slots may have
    // changed length since, and they move what comes after them.
    std::ptrdiff_t shift = 0;
    for (const CompiledStatement& statement : program.statements) {
        if (statement.slot < 0 || statement.textStart + statement.textLength > in.offset) continue;
        const DataSlot& slot = program.slots[static_cast<std::size_t>(statement.slot)];
        shift += static_cast<std::ptrdiff_t>(slot.text.size()) -
                 static_cast<std::ptrdiff_t>(statement.textLength);
    }
    report.offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(in.offset) + shift);
    std::string_view name;
    switch (in.op) {
        case Opcode::kUserFunction:
        case Opcode::kBuiltIn1:
        case Opcode::kBuiltIn2:
        case Opcode::kBuiltInRealInt:
        case Opcode::kBuiltIn3:
        case Opcode::kDerivative:
        case Opcode::kIntegral:
            name = in.symbol->name;
            break;
        case Opcode::kFail:
            name = program.failureName;
            break;
        default:
            break;
    }
    try {
        report.name.assign(name);
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;  // as every exhaustion during an evaluation
    }
}

// Inserts the variable the lexer creates at this point; a later run finds it already there.
Symbol* createVariable(Pack& pack, const std::string& name, ErrorCode& code) noexcept
{
    ErrorCode status = ErrorCode::kOk;
    Symbol* symbol = pack.symbols.insert(name, TokenKind::VAR, 0.0, status);
    if (symbol == nullptr && status == ErrorCode::kSymbolFound) symbol = pack.symbols.find(name);
    if (symbol == nullptr) code = ErrorCode::kOutOfMemory;
    return symbol;
}

// Turns the hidden symbol back into a variable, as the lexer does when it reads the name.
Symbol* reviveVariable(Pack& pack, Symbol& symbol) noexcept
{
    if (symbol.kind == TokenKind::HIDDEN) return &reviveVariable(pack.symbols, symbol, 0.0);
    return &symbol;
}

Program* findProgram(ProgramCache& cache, std::string_view target) noexcept
{
    for (auto& program : cache.programs) {
        if (program->target == target) return program.get();
    }
    return nullptr;
}

// Keeps `fresh` in the cache in place of the stale program for its target, or of the oldest one
// when the cache is full; a running program stays. Returns the program to run.
Program* keep(ProgramCache& cache, std::unique_ptr<Program> fresh, std::unique_ptr<Program>& spare)
{
    auto& programs = cache.programs;
    auto stale = std::find_if(programs.begin(), programs.end(), [&](const auto& program) {
        return program->target == fresh->target;
    });
    if (stale != programs.end()) {
        if ((*stale)->running > 0) {
            spare = std::move(fresh);
            return spare.get();
        }
        programs.erase(stale);
    } else if (programs.size() >= kProgramsPerPack) {
        auto idle = std::find_if(programs.begin(), programs.end(),
                                 [](const auto& program) { return program->running == 0; });
        if (idle == programs.end()) {
            spare = std::move(fresh);
            return spare.get();
        }
        programs.erase(idle);
    }
    programs.push_back(std::move(fresh));
    return programs.back().get();
}

}  // namespace

// The program for `target` that matches the pack, compiled now when there is none; nullptr with
// the status of the compilation. Out of line: user functions nest evaluations, and a compilation
// needs more stack than a run.
[[gnu::noinline]] static Program* currentProgram(Pack& pack, FunctionPacks& functionPacks,
                                                 std::string_view target,
                                                 std::unique_ptr<Program>& spare, ErrorCode& status)
{
    if (!pack.programs) pack.programs = std::make_shared<ProgramCache>();
    ProgramCache& cache = *pack.programs;
    Program* program = findProgram(cache, target);
    if (program != nullptr && programMatches(*program, pack, functionPacks)) return program;
    auto fresh = std::make_unique<Program>();
    if (!compileProgram(pack, functionPacks, target, *fresh, status)) return nullptr;
    return keep(cache, std::move(fresh), spare);
}

// Compiles the programs of the user functions and constants that need it, near the top of the
// stack: compiled inside nested calls instead, each would allocate under a deep call stack, which
// costs a thread sanitizer memory for every level. A function that cannot be compiled here is
// compiled, and reports, when it is called. Throws std::bad_alloc.
void prepareFunctions(FunctionPacks& functionPacks)
{
    for (Pack& function : functionPacks) {
        std::unique_ptr<Program> spare;
        ErrorCode ignored = ErrorCode::kOk;
        (void)currentProgram(function, functionPacks, kResultName, spare, ignored);
    }
}

bool programMatches(Program& program, const Pack& pack, const FunctionPacks& functionPacks)
{
    if (pack.symbols.version() != program.symbolsVersion ||
        functionPacks.symbols.version() != program.functionsVersion) {
        return false;
    }
    auto current = pack.expressions.begin();
    std::string_view text = program.text;
    // The address of a record can be reused by a new statement: the name is compared too.
    for (const CompiledStatement& compiled : program.statements) {
        if (current == pack.expressions.end() || &*current != compiled.statement) return false;
        std::size_t nameLength = compiled.textStart - compiled.nameStart - 1;
        if (!sameText(text.substr(compiled.nameStart, nameLength), current->name)) return false;
        if (compiled.slot < 0) {
            if (!sameText(text.substr(compiled.textStart, compiled.textLength), current->text)) {
                return false;
            }
        } else {
            DataSlot& slot = program.slots[static_cast<std::size_t>(compiled.slot)];
            if (!sameText(slot.text, current->text) && !refreshSlot(slot, current->text)) {
                return false;
            }
        }
        ++current;
    }
    return true;
}

bool runProgram(Program& program, Pack& pack, FunctionPacks& functionPacks, FailureReport* report,
                ErrorCode& status) noexcept
{
    Scratch<double, kFrameStack> stackStorage;
    Scratch<Symbol*, kFrameCreated> createdStorage;
    double* stack = stackStorage.get(program.stackDepth + 1);
    Symbol** created = createdStorage.get(program.names.size());
    if (stack == nullptr || created == nullptr) {
        status = ErrorCode::kOutOfMemory;
        return false;
    }
    RunningMark mark(program);
    double* top = stack;
    for (const Instruction& in : program.code) {
        ErrorCode code = ErrorCode::kOk;
        switch (in.op) {
            case Opcode::kNumber:
                *top++ = in.number;
                break;
            case Opcode::kSlot: {
                const DataSlot& slot = program.slots[static_cast<std::size_t>(in.index)];
                code = slot.status;
                *top++ = slot.value;
                break;
            }
            case Opcode::kConstant:
            case Opcode::kVariable:
                code = symbolValue(*in.symbol, *top++);
                break;
            case Opcode::kCreated:
                code = symbolValue(*created[in.index], *top++);
                break;
            case Opcode::kAssign:
                store(pack, *in.symbol, in.statement, top[-1]);
                break;
            case Opcode::kAssignCreated:
                store(pack, *created[in.index], in.statement, top[-1]);
                break;
            case Opcode::kNegate:
                code = negationValue(top[-1], top[-1]);
                break;
            case Opcode::kPowerOfTen:
                code = powerOfTenValue(top[-1], top[-1]);
                break;
            case Opcode::kFactorial:
                code = factorialValue(top[-1], top[-1]);
                break;
            case Opcode::kStore:
                store(pack, *in.symbol, in.statement, *--top);
                break;
            case Opcode::kStoreCreated:
                store(pack, *created[in.index], in.statement, *--top);
                break;
            case Opcode::kStoreSlot: {
                const DataSlot& slot = program.slots[static_cast<std::size_t>(in.index)];
                code = slot.status;
                if (code == ErrorCode::kOk) store(pack, *in.symbol, in.statement, slot.value);
                break;
            }
            case Opcode::kCreate:
                created[in.index] = createVariable(pack, program.names[in.index], code);
                break;
            case Opcode::kRevive:
                created[in.index] = reviveVariable(pack, *in.symbol);
                break;
            case Opcode::kFail:
                code = in.status;
                break;
            case Opcode::kUserFunction:
                // In this frame: nested user functions take as few frames per level as can be.
                top -= in.count;
                code = userFunctionValue(functionPacks, *in.symbol,
                                         std::span<const double>(top, in.count), *top);
                ++top;
                break;
            case Opcode::kAdd:
            case Opcode::kSubtract:
            case Opcode::kMultiply:
            case Opcode::kDivide:
            case Opcode::kIntegerDivide:
            case Opcode::kRemainder:
            case Opcode::kPower:
            case Opcode::kScale:
                --top;
                code = binaryStep(in.op, top[-1], top[0], top[-1]);
                break;
            default:
                code = callInstruction(in, top, functionPacks);
                break;
        }
        if (code != ErrorCode::kOk) {
            status = code;
            if (report != nullptr) reportFailure(program, in, *report, status);
            return false;
        }
    }
    status = ErrorCode::kOk;
    return true;
}

Program* prepareProgram(Pack& pack, FunctionPacks& functionPacks, std::string_view target,
                        std::unique_ptr<Program>& spare, ErrorCode& status)
{
    const Program* before = pack.programs ? findProgram(*pack.programs, target) : nullptr;
    Program* program = currentProgram(pack, functionPacks, target, spare, status);
    // A compilation near the top marks a change worth preparing the functions for.
    if (program != nullptr && program != before && runningPrograms <= 1) {
        prepareFunctions(functionPacks);
    }
    return program;
}

void useReferenceEvaluation(bool reference) noexcept
{
    referenceSelected.store(reference, std::memory_order_relaxed);
}

bool referenceEvaluationSelected() noexcept
{
    return referenceSelected.load(std::memory_order_relaxed);
}

}  // namespace zuzizi
