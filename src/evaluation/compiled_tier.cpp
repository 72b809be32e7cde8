// The compiled tier: each pack's programs, compiled again when the pack has changed, then run.
#include "evaluation/compiled_tier.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "evaluation/compiler.h"
#include "evaluation/number_literals.h"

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

Program* prepareProgram(Pack& pack, FunctionPacks& functionPacks, std::string_view target,
                        std::unique_ptr<Program>& spare, ErrorCode& status)
{
    const Program* before = pack.programs ? findProgram(*pack.programs, target) : nullptr;
    Program* program = currentProgram(pack, functionPacks, target, spare, status);
    // A compilation near the top marks a change worth preparing the functions for.
    if (program != nullptr && program != before && runningProgramCount() <= 1) {
        prepareFunctions(functionPacks);
    }
    return program;
}

}  // namespace zuzizi
