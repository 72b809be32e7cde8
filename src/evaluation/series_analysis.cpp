// The walk of a series' programs that tells whether its items may run apart from each other.
#include "evaluation/series_analysis.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "evaluation/compiled_tier.h"
#include "evaluation/program.h"
#include "workspace/packs.h"

namespace zuzizi {
namespace {

// rand reseeds the process's generator from the clock at every call.
bool isRand(const Symbol& symbol) noexcept
{
    return symbol.name == "rand" && builtInSymbols().find(symbol.name) == &symbol;
}

bool assigns(Opcode op) noexcept
{
    return op == Opcode::kAssign || op == Opcode::kStore || op == Opcode::kStoreSlot;
}

class Walk {
public:
    Walk(FunctionPacks& functionPacks, bool hostsNeedThreadSafety) noexcept
        : functionPacks_(functionPacks), hostsNeedThreadSafety_(hostsNeedThreadSafety)
    {
    }

    SeriesPlan plan = SeriesPlan::kParallel;

    // Walks one program in its order. `assigned`, for the host pack's program only, receives the
    // symbols it assigns.
    void program(const Program& program, std::vector<Symbol*>* assigned)
    {
        std::unordered_set<const Symbol*> written;
        for (const Instruction& in : program.code) {
            if (assigns(in.op)) written.insert(in.symbol);
        }
        std::unordered_set<const Symbol*> assignedSoFar;
        std::vector<bool> createdAssigned(program.names.size(), false);
        for (const Instruction& in : program.code) {
            if (plan == SeriesPlan::kSequential) return;
            step(in, written, assignedSoFar, createdAssigned, assigned);
        }
    }

private:
    void worsen(SeriesPlan worse) noexcept
    {
        if (worse > plan) plan = worse;
    }

    void step(const Instruction& in, const std::unordered_set<const Symbol*>& written,
              std::unordered_set<const Symbol*>& assignedSoFar, std::vector<bool>& createdAssigned,
              std::vector<Symbol*>* assigned)
    {
        switch (in.op) {
            case Opcode::kVariable:
                // A variable the run assigns somewhere, read before this run has assigned it,
                // holds what the previous item left.
                if (written.count(in.symbol) != 0 && assignedSoFar.count(in.symbol) == 0) {
                    worsen(SeriesPlan::kSequential);
                }
                return;
            case Opcode::kCreated:
                if (!createdAssigned[static_cast<std::size_t>(in.index)]) {
                    worsen(SeriesPlan::kSequential);
                }
                return;
            case Opcode::kCreate:
            case Opcode::kRevive:
                // In a function's own pack the new variable is private to each thread; in the
                // host pack it is part of what the series leaves behind.
                if (assigned != nullptr) worsen(SeriesPlan::kSettling);
                return;
            case Opcode::kAssign:
            case Opcode::kStore:
            case Opcode::kStoreSlot:
                if (assignedSoFar.insert(in.symbol).second && assigned != nullptr) {
                    assigned->push_back(in.symbol);
                }
                return;
            case Opcode::kAssignCreated:
            case Opcode::kStoreCreated:
                createdAssigned[static_cast<std::size_t>(in.index)] = true;
                return;
            case Opcode::kBuiltIn1:
            case Opcode::kBuiltIn2:
            case Opcode::kBuiltInRealInt:
            case Opcode::kBuiltIn3:
                if (isRand(*in.symbol)) worsen(SeriesPlan::kSequential);
                return;
            case Opcode::kUserFunction:
            case Opcode::kDerivative:
            case Opcode::kIntegral:
                reach(*in.symbol);
                return;
            default:
                return;
        }
    }

    // A call, derivative or integral of `symbol`: a built-in, a host function or a user function.
    void reach(const Symbol& symbol)
    {
        if (symbol.kind != TokenKind::UFUNC0 && symbol.kind != TokenKind::UFUNC1 &&
            symbol.kind != TokenKind::UFUNC2 && symbol.kind != TokenKind::UFUNC3) {
            if (isRand(symbol)) worsen(SeriesPlan::kSequential);
            return;
        }
        Pack* function = findPack(functionPacks_, 0, symbol.name);
        if (function == nullptr) return;  // every item fails the same way
        if (function->kind == PackKind::kHostFunction) {
            if (hostsNeedThreadSafety_ && !function->host.threadSafe) {
                worsen(SeriesPlan::kSequential);
            }
            return;
        }
        auto [visit, first] = walked_.try_emplace(function, false);
        if (!first) {
            // A function reached again while its own walk is in progress calls itself.
            if (!visit->second) worsen(SeriesPlan::kSequential);
            return;
        }
        std::unique_ptr<Program> spare;
        ErrorCode status = ErrorCode::kOk;
        Program* body = prepareProgram(*function, functionPacks_, kResultName, spare, status);
        if (body == nullptr) {
            worsen(SeriesPlan::kSequential);
            return;
        }
        program(*body, nullptr);
        walked_[function] = true;
    }

    FunctionPacks& functionPacks_;
    bool hostsNeedThreadSafety_;
    std::unordered_map<const Pack*, bool> walked_;  // true once walked, false while walking
};

}  // namespace

namespace {

SeriesAnalysis analyse(Pack& pack, FunctionPacks& functionPacks, std::string_view target,
                       bool hostsNeedThreadSafety)
{
    SeriesAnalysis analysis;
    std::unique_ptr<Program> spare;
    ErrorCode status = ErrorCode::kOk;
    Program* program = prepareProgram(pack, functionPacks, target, spare, status);
    if (program == nullptr) return analysis;
    Walk walk(functionPacks, hostsNeedThreadSafety);
    walk.program(*program, &analysis.assigned);
    analysis.plan = walk.plan;
    return analysis;
}

}  // namespace

SeriesAnalysis analyseSeries(Pack& pack, FunctionPacks& functionPacks, std::string_view target)
{
    return analyse(pack, functionPacks, target, true);
}

SeriesAnalysis analyseSeriesApart(Pack& pack, FunctionPacks& functionPacks, std::string_view target)
{
    return analyse(pack, functionPacks, target, false);
}

}  // namespace zuzizi
