// The compiled tier: each pack's programs, compiled again when the pack has changed, then run.
#include "evaluation/compiled_tier.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "evaluation/compiler.h"
#include "evaluation/number_literals.h"
#include "language/parser.h"
#include "workspace/packs.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

// Programs kept per pack: a host evaluates a few targets of a pack, a user function one.
constexpr std::size_t kProgramsPerPack = 4;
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

// A data slot whose statement now holds another text: read again (a number written as text is
// known without reading), or false when the new text is not a number text. Throws
// std::bad_alloc.
bool refreshSlot(DataSlot& slot, const Expression& statement)
{
    double value = statement.number;
    ErrorCode status = statement.numberStatus;
    if (!statement.numberKnown && !readNumberText(statement.text, value, status)) return false;
    slot.text.assign(statement.text);
    slot.value = value;
    slot.status = status;
    return true;
}

// True when the statement of a new revision still reads as `compiled` records it: the same name
// (its record may be a new one at a reused address) and text, or another number in a data slot,
// which is refreshed. Throws std::bad_alloc.
bool stillReads(Program& program, const CompiledStatement& compiled, const Expression& statement)
{
    std::string_view text = program.text;
    std::size_t nameLength = compiled.textStart - compiled.nameStart - 1;
    if (!sameText(text.substr(compiled.nameStart, nameLength), statement.name)) return false;
    if (compiled.slot < 0) {
        return sameText(text.substr(compiled.textStart, compiled.textLength), statement.text);
    }
    DataSlot& slot = program.slots[static_cast<std::size_t>(compiled.slot)];
    return sameText(slot.text, statement.text) || refreshSlot(slot, statement);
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
                                                 std::unique_ptr<Program>& spare, ErrorCode& status,
                                                 bool* parseFirst = nullptr)
{
    if (!pack.programs) pack.programs = std::make_shared<ProgramCache>();
    ProgramCache& cache = *pack.programs;
    Program* program = findProgram(cache, target);
    if (program != nullptr && programMatches(*program, pack, functionPacks)) return program;
    // The pack's very first evaluation only, while no body exists: bodies are compiled near the
    // top of the stack before a program calls them (prepareCallees), which a parse would not do.
    if (parseFirst != nullptr && cache.programs.empty() && cache.parsedTarget.empty() &&
        pack.kind == PackKind::kHost && runningProgramCount() == 0 &&
        countPacks(functionPacks, PackKind::kFunction) == 0 &&
        countPacks(functionPacks, PackKind::kConstant) == 0) {
        cache.parsedTarget.assign(target);
        *parseFirst = true;
        status = ErrorCode::kOk;
        return nullptr;
    }
    auto fresh = std::make_unique<Program>();
    if (!compileProgram(pack, functionPacks, target, *fresh, status)) return nullptr;
    // The compilation reads the statements and leaves them as they are.
    for (CompiledStatement& compiled : fresh->statements) {
        compiled.revision = compiled.statement->revision;
    }
    return keep(cache, std::move(fresh), spare);
}

// Compiles, near the top of the stack, the programs of the user functions and constants that
// `program` may call: those its calls name and, transitively, those their bodies mention.
// Compiled inside nested calls instead, each would allocate under a deep call stack, which costs
// a thread sanitizer memory for every level; a declared function no program calls waits. A
// function that cannot be compiled here is compiled, and reports, when it is called. Throws
// std::bad_alloc.
void prepareCallees(const Program& program, FunctionPacks& functionPacks)
{
    std::vector<Pack*> pending;
    std::unordered_set<const Pack*> reached;
    auto reach = [&](std::string_view name) {
        Pack* callee = findPack(functionPacks, 0, name);
        if (callee != nullptr && callee->kind != PackKind::kHostFunction &&
            reached.insert(callee).second) {
            pending.push_back(callee);
        }
    };
    for (const Instruction& in : program.code) {
        if (in.op == Opcode::kUserFunction || in.op == Opcode::kDerivative ||
            in.op == Opcode::kIntegral) {
            reach(in.symbol->name);
        }
    }
    while (!pending.empty()) {
        Pack* function = pending.back();
        pending.pop_back();
        std::unique_ptr<Program> spare;
        ErrorCode ignored = ErrorCode::kOk;
        (void)currentProgram(*function, functionPacks, kResultName, spare, ignored);
        for (const Mention& mention : function->mentions) reach(mention.name);
    }
}

bool programMatches(Program& program, const Pack& pack, const FunctionPacks& functionPacks)
{
    if (pack.symbols.version() != program.symbolsVersion ||
        functionPacks.symbols.version() != program.functionsVersion) {
        return false;
    }
    // No statement anywhere has changed since the last check.
    const std::uint64_t latest = latestRevision();
    if (latest == program.checkedAt) return true;
    auto current = pack.expressions.begin();
    for (CompiledStatement& compiled : program.statements) {
        if (current == pack.expressions.end() || &*current != compiled.statement) return false;
        // Every new record and every change of text takes a new revision.
        if (current->revision != compiled.revision) {
            if (!stillReads(program, compiled, *current)) return false;
            compiled.revision = current->revision;
        }
        ++current;
    }
    program.checkedAt = latest;
    return true;
}

Program* prepareProgram(Pack& pack, FunctionPacks& functionPacks, std::string_view target,
                        std::unique_ptr<Program>& spare, ErrorCode& status, bool* parseFirst)
{
    const Program* before = pack.programs ? findProgram(*pack.programs, target) : nullptr;
    Program* program = currentProgram(pack, functionPacks, target, spare, status, parseFirst);
    // A compilation near the top prepares what the new program may call.
    if (program != nullptr && program != before && runningProgramCount() <= 1) {
        prepareCallees(*program, functionPacks);
    }
    return program;
}

bool evaluateByParse(Pack& pack, FunctionPacks& functionPacks, const FunctionCalls& calls,
                     std::string_view target, FailureReport* report, ErrorCode& status)
{
    std::string text;
    if (!buildStatementText(pack, target, text, status)) return false;
    if (report == nullptr) return parseAndEvaluate(calls, functionPacks, pack, text, status);
    return parseAndEvaluate(calls, functionPacks, pack, text, *report, status);
}

}  // namespace zuzizi
