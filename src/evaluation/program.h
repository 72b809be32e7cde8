// Compiled statements: a program over doubles and symbols, and its runner.
//
// A program is the record of one parse of a pack's joined statements up to a target: every
// reduction the evaluating parse would perform, in its order, as one instruction, with the
// variables the lexer would create at the points where it would create them, and the status of
// a lexical or syntax error as a final instruction. Running it calls the same value functions
// the parse calls, so every value, status, assignment and variable is the one the parse gives,
// bit for bit. A program stays in use while the pack reads as it was compiled: the same
// statements with the same names and texts, and the same versions of the pack's own symbol table
// and of the table of user functions and constants; a statement
// whose text is a number is a data slot, so writing another number into it keeps the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_code.h"
#include "language/actions.h"
#include "language/failure_report.h"
#include "workspace/pack.h"
#include "workspace/symbol_table.h"

namespace zuzizi {

// ORDER: one per Reduction of the grammar, then the steps of the lexer and of data slots.
enum class Opcode : std::uint8_t {
    kNumber,    // push the literal
    kSlot,      // push the value of a data slot, or fail with its status
    kConstant,  // push the symbol's value, checked
    kVariable,  // push the variable's value, checked
    kCreated,   // push the value of a variable this program created, checked
    kAssign,    // store into the symbol and its statement, keep the value
    kAssignCreated,
    kUserFunction,  // call with `count` arguments
    kBuiltIn1,
    kBuiltIn2,
    kBuiltInRealInt,
    kBuiltIn3,
    kDerivative,  // at `count` points
    kIntegral,
    kAdd,
    kSubtract,
    kMultiply,
    kDivide,
    kIntegerDivide,
    kRemainder,
    kNegate,
    kPower,
    kScale,
    kPowerOfTen,
    kFactorial,
    kDrop,          // the end of a statement
    kStore,         // kAssign then kDrop
    kStoreCreated,  // kAssignCreated then kDrop
    kStoreSlot,     // kSlot, kAssign, kDrop: a statement whose text is a number
    kCreate,        // the lexer's new variable `index`, named `names[index]`
    kRevive,        // the lexer's variable `index` made of the hidden `symbol` in place
    kFail,          // a lexical or syntax error: end with `status`
};

struct Instruction {
    Opcode op;
    std::uint8_t count = 0;   // arguments of a call or points of a derivative
    std::int32_t index = -1;  // data slot or created variable
    std::size_t offset = 0;   // where the last token read began, as a failure report gives it
    ErrorCode status = ErrorCode::kOk;
    double number = 0.0;
    Symbol* symbol = nullptr;
    Expression* statement = nullptr;  // the statement an assignment updates, when known
};

// A statement whose text is a number: its value as the parse would read it from that text.
struct DataSlot {
    Expression* statement = nullptr;
    std::string text;  // the text the value was read from
    double value = 0.0;
    ErrorCode status = ErrorCode::kOk;
};

// One statement of the compiled prefix, and where its text lies in the joined text.
struct CompiledStatement {
    const Expression* statement = nullptr;
    std::uint32_t nameStart = 0;
    std::uint32_t textStart = 0;
    std::uint32_t textLength = 0;
    std::int32_t slot = -1;
    std::uint64_t revision = 0;  // the statement's revision the program last found it at
};

struct Program {
    std::string text;         // the joined statements it was compiled from
    std::string_view target;  // the name of the last statement, in `text`
    std::vector<CompiledStatement> statements;
    std::vector<DataSlot> slots;
    std::vector<Instruction> code;
    std::vector<std::string> names;      // of the variables the program creates, by index
    std::string failureName;             // the name at fault of a final kFail, if it has one
    std::uint64_t symbolsVersion = 0;    // of the pack's own table
    std::uint64_t functionsVersion = 0;  // of the table of user functions and constants
    std::size_t stackDepth = 0;          // the most values on the stack at once
    std::uint64_t checkedAt = 0;         // latestRevision() when the program last matched
    int running = 0;                     // runs in progress: a running program is never replaced
};

// The programs of one pack, most recently compiled last.
class ProgramCache {
public:
    std::vector<std::unique_ptr<Program>> programs;
    std::string parsedTarget;  // the target of the pack's first evaluation, run through the parse
};

// Runs `program` on `pack`: the effects and status of one evaluating parse of its text; on a
// failure `report`, when set, receives what the parse's report would.
// User functions, derivatives and integrals are called through `calls`.
[[nodiscard]] bool runProgram(Program& program, Pack& pack, FunctionPacks& functionPacks,
                              const FunctionCalls& calls, FailureReport* report,
                              ErrorCode& status) noexcept;

// The runs of programs in progress on this thread: a host pack's, and the user-function calls
// nested in it.
[[nodiscard]] int runningProgramCount() noexcept;

}  // namespace zuzizi
