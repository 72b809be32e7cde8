// Programs: the runner, which performs a program's instructions as the computing parse would.
#include "evaluation/program.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "evaluation/function_calls.h"
#include "language/actions.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

// Runs in progress on this thread: a host pack's, and the user-function calls nested in it.
thread_local int runningPrograms = 0;

// Values and created variables up to these counts live in the runner's own frame.
constexpr std::size_t kFrameStack = 16;
constexpr std::size_t kFrameCreated = 4;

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
                                            FunctionPacks& functionPacks,
                                            const FunctionCalls& calls) noexcept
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
                return derivativeValue(calls, functionPacks, symbol, args, result);
            });
        default:
            return callStep(top, 2, [&](std::span<const double> args, double& result) {
                return integralValue(calls, functionPacks, symbol, args[0], args[1], result);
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

}  // namespace

bool runProgram(Program& program, Pack& pack, FunctionPacks& functionPacks,
                const FunctionCalls& calls, FailureReport* report,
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
            case Opcode::kDrop:
                --top;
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
                code = userFunctionValue(calls.callUser, functionPacks, *in.symbol,
                                         std::span<const double>(top, in.count), *top);
                ++top;
                break;
            case Opcode::kAdd:
                --top;
                code = sumValue(top[-1], top[0], top[-1]);
                break;
            case Opcode::kSubtract:
                --top;
                code = differenceValue(top[-1], top[0], top[-1]);
                break;
            case Opcode::kMultiply:
                --top;
                code = productValue(top[-1], top[0], top[-1]);
                break;
            case Opcode::kDivide:
            case Opcode::kIntegerDivide:
            case Opcode::kRemainder:
            case Opcode::kPower:
            case Opcode::kScale:
                --top;
                code = binaryStep(in.op, top[-1], top[0], top[-1]);
                break;
            default:
                code = callInstruction(in, top, functionPacks, calls);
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

int runningProgramCount() noexcept
{
    return runningPrograms;
}

}  // namespace zuzizi
