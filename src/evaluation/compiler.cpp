// The compiler: one recording parse of a pack's joined statements into a program.
#include "evaluation/compiler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "evaluation/number_literals.h"
#include "language/actions.h"
#include "language/lexer.h"
#include "language/parser.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

constexpr int kNumberToken = static_cast<int>(TokenKind::NUM);

// Room for one more element, growing geometrically.
template <class Vector>
void makeRoom(Vector& vector)
{
    if (vector.size() == vector.capacity())
        vector.reserve(vector.size() < 8 ? 8 : 2 * vector.size());
}

// Records the reductions of one parse into a program.
class ProgramBuilder final : public ReductionSink {
public:
    ProgramBuilder(Program& program, Pack& pack) : program_(program), pack_(pack) {}

    int readToken(ParseContext& ctx, TokenValue& value) noexcept override
    {
        pendingSlot_ = -1;
        // A data slot starts where its statement's text starts.
        const std::vector<CompiledStatement>& statements = program_.statements;
        while (nextSlot_ < statements.size() &&
               (statements[nextSlot_].slot < 0 ||
                statements[nextSlot_].textStart < ctx.lexer.position)) {
            ++nextSlot_;
        }
        if (nextSlot_ < statements.size() &&
            statements[nextSlot_].textStart == ctx.lexer.position) {
            return readSlot(ctx, value);
        }
        const SymbolTable& symbols = ctx.pack.symbols;
        std::uint64_t version = symbols.version();
        std::size_t size = symbols.size();
        int code = lexToken(ctx, value);
        lexicalFailure_ = code == kLexicalError;
        // The lexer changes the table only to make a variable: a new symbol, or a hidden one
        // turned back into a variable in place.
        if (symbols.version() != version &&
            !noteCreated(ctx, value.symbol,
                         symbols.size() > size ? Opcode::kCreate : Opcode::kRevive)) {
            return kLexicalError;
        }
        return code;
    }

    // Notes the symbols that hide a user function: the lexer may turn one into a variable.
    void noteHidden()
    {
        for (Symbol& symbol : const_cast<SymbolTable&>(pack_.symbols)) {
            if (symbol.kind == TokenKind::HIDDEN) hidden_.push_back(Hidden{&symbol, symbol.value});
        }
    }

    bool reduce(ParseContext& ctx, Reduction rule, Symbol* symbol, double literal,
                std::size_t count) noexcept override
    {
        try {
            emitReduction(ctx, rule, symbol, literal, count);
            return true;
        } catch (const std::bad_alloc&) {
            return outOfMemory(ctx);
        }
    }

    // Ends the program with the failure that ended the parse, if any; then takes back the
    // variables the lexer created, which the program creates again when it runs.
    void finish(ParseContext& ctx)
    {
        if (ctx.status != ErrorCode::kOk && !exhausted_) {
            Instruction fail{Opcode::kFail};
            fail.status = ctx.status;
            fail.offset = ctx.tokenStart;
            if (lexicalErrorNamesName(ctx.status) && lexicalFailure_) {
                program_.failureName.assign(nameAt(ctx.text, ctx.tokenStart));
            } else if (!lexicalFailure_) {
                program_.failureName.assign(ctx.syntaxErrorName);
            }
            program_.code.push_back(fail);
        }
        for (std::size_t i = created_.size(); i-- > 0;) {
            Symbol* symbol = created_[i];
            if (program_.code[createdAt_[i]].op == Opcode::kRevive) {
                restoreHidden(*symbol);
            } else {
                ErrorCode ignored = ErrorCode::kOk;
                (void)pack_.symbols.remove(symbol->name, ignored);
            }
        }
    }

    [[nodiscard]] bool exhausted() const noexcept { return exhausted_; }

private:
    struct Hidden {
        Symbol* symbol;
        SymbolValue value;
    };

    // The whole number text as one NUM token whose reduction is the slot; the lexer then stands
    // after it as it would after reading the text's last literal.
    int readSlot(ParseContext& ctx, TokenValue& value) noexcept
    {
        const CompiledStatement& start = program_.statements[nextSlot_++];
        ctx.tokenStart = start.textStart;
        ctx.lexer.position = start.textStart + start.textLength;
        ctx.lexer.previousClass = kNumberToken;
        ctx.lexer.pendingProduct = false;
        value.number = 0.0;
        ctx.lookahead = kNumberToken;
        pendingSlot_ = start.slot;
        slotStatement_ = static_cast<std::int32_t>(nextSlot_ - 1);
        return kNumberToken;
    }

    // Records the variable the lexer has just made; the compilation takes it back at its end.
    bool noteCreated(ParseContext& ctx, Symbol* symbol, Opcode op) noexcept
    {
        std::string name;
        try {
            // Every allocation first: once recorded, the variable is taken back by finish().
            name = symbol->name;
            makeRoom(program_.names);
            makeRoom(program_.code);
            makeRoom(created_);
            makeRoom(createdAt_);
            createdIndexes_.emplace(symbol, static_cast<std::int32_t>(created_.size()));
        } catch (const std::bad_alloc&) {
            if (op == Opcode::kRevive) {
                restoreHidden(*symbol);
            } else {
                ErrorCode ignored = ErrorCode::kOk;
                (void)pack_.symbols.remove(symbol->name, ignored);
            }
            return outOfMemory(ctx);
        }
        Instruction create{op};
        create.symbol = op == Opcode::kRevive ? symbol : nullptr;
        create.index = static_cast<std::int32_t>(created_.size());
        create.offset = ctx.tokenStart;
        created_.push_back(symbol);
        createdAt_.push_back(program_.code.size());
        program_.names.push_back(std::move(name));
        program_.code.push_back(create);
        return true;
    }

    void restoreHidden(Symbol& symbol) noexcept
    {
        for (const Hidden& hidden : hidden_) {
            if (hidden.symbol == &symbol) {
                symbol.kind = TokenKind::HIDDEN;
                symbol.value = hidden.value;
            }
        }
        pack_.symbols.markChanged();
    }

    bool outOfMemory(ParseContext& ctx) noexcept
    {
        exhausted_ = true;
        if (ctx.status == ErrorCode::kOk) ctx.status = ErrorCode::kOutOfMemory;
        return false;
    }

    std::int32_t createdIndex(const Symbol* symbol) const noexcept
    {
        auto found = createdIndexes_.find(symbol);
        return found != createdIndexes_.end() ? found->second : -1;
    }

    // The statement an assignment updates: one of the compiled statements is checked at every
    // run; any other is looked up when the assignment runs.
    Expression* compiledStatement(const Symbol* symbol)
    {
        if (compiledSet_.empty()) {
            compiledSet_.reserve(program_.statements.size());
            for (const CompiledStatement& statement : program_.statements) {
                compiledSet_.insert(statement.statement);
            }
        }
        Expression* statement = findExpression(pack_, symbol->name);
        return statement != nullptr && compiledSet_.count(statement) != 0 ? statement : nullptr;
    }

    void emit(ParseContext& ctx, Instruction instruction, std::ptrdiff_t depthChange)
    {
        instruction.offset = ctx.tokenStart;
        program_.code.push_back(instruction);
        depth_ += depthChange;
        if (depth_ > 0 && static_cast<std::size_t>(depth_) > program_.stackDepth) {
            program_.stackDepth = static_cast<std::size_t>(depth_);
        }
    }

    void emitOperand(ParseContext& ctx, Opcode op, Opcode createdOp, Symbol* symbol,
                     std::ptrdiff_t depthChange)
    {
        Instruction instruction{op};
        instruction.index = createdIndex(symbol);
        if (instruction.index >= 0) {
            instruction.op = createdOp;
        } else {
            instruction.symbol = symbol;
        }
        if (op == Opcode::kAssign) instruction.statement = compiledStatement(symbol);
        emit(ctx, instruction, depthChange);
    }

    void emitCall(ParseContext& ctx, Opcode op, Symbol* symbol, std::size_t count,
                  std::ptrdiff_t depthChange)
    {
        Instruction instruction{op};
        instruction.symbol = symbol;
        instruction.count = static_cast<std::uint8_t>(count);
        emit(ctx, instruction, depthChange);
    }

    void emitReduction(ParseContext& ctx, Reduction rule, Symbol* symbol, double literal,
                       std::size_t count)
    {
        const auto arity = static_cast<std::ptrdiff_t>(count);
        switch (rule) {
            case Reduction::kNumber: {
                Instruction instruction{pendingSlot_ >= 0 ? Opcode::kSlot : Opcode::kNumber};
                instruction.index = pendingSlot_;
                instruction.number = literal;
                emit(ctx, instruction, 1);
                if (pendingSlot_ >= 0) {
                    // A number text fails only in its scaling, which the parse reduces once it
                    // has read the ";" after the text.
                    const CompiledStatement& statement =
                        program_.statements[static_cast<std::size_t>(slotStatement_)];
                    program_.code.back().offset = statement.textStart + statement.textLength;
                }
                pendingSlot_ = -1;
                return;
            }
            case Reduction::kConstant:
                return emitCall(ctx, Opcode::kConstant, symbol, 0, 1);
            case Reduction::kVariable:
                return emitOperand(ctx, Opcode::kVariable, Opcode::kCreated, symbol, 1);
            case Reduction::kAssign:
                return emitOperand(ctx, Opcode::kAssign, Opcode::kAssignCreated, symbol, 0);
            case Reduction::kUserFunction:
                return emitCall(ctx, Opcode::kUserFunction, symbol, count, 1 - arity);
            case Reduction::kBuiltIn1:
                return emitCall(ctx, Opcode::kBuiltIn1, symbol, 1, 0);
            case Reduction::kBuiltIn2:
                return emitCall(ctx, Opcode::kBuiltIn2, symbol, 2, -1);
            case Reduction::kBuiltInRealInt:
                return emitCall(ctx, Opcode::kBuiltInRealInt, symbol, 2, -1);
            case Reduction::kBuiltIn3:
                return emitCall(ctx, Opcode::kBuiltIn3, symbol, 3, -2);
            case Reduction::kDerivative:
                return emitCall(ctx, Opcode::kDerivative, symbol, count, 1 - arity);
            case Reduction::kIntegral:
                return emitCall(ctx, Opcode::kIntegral, symbol, 2, -1);
            case Reduction::kGroup:
                // The inner value passed its check already; a group computes nothing.
                return;
            default:
                return emitArithmetic(ctx, rule);
        }
    }

    void emitArithmetic(ParseContext& ctx, Reduction rule)
    {
        switch (rule) {
            case Reduction::kAdd:
                return emit(ctx, Instruction{Opcode::kAdd}, -1);
            case Reduction::kSubtract:
                return emit(ctx, Instruction{Opcode::kSubtract}, -1);
            case Reduction::kMultiply:
                return emit(ctx, Instruction{Opcode::kMultiply}, -1);
            case Reduction::kDivide:
                return emit(ctx, Instruction{Opcode::kDivide}, -1);
            case Reduction::kIntegerDivide:
                return emit(ctx, Instruction{Opcode::kIntegerDivide}, -1);
            case Reduction::kRemainder:
                return emit(ctx, Instruction{Opcode::kRemainder}, -1);
            case Reduction::kNegate:
                return emit(ctx, Instruction{Opcode::kNegate}, 0);
            case Reduction::kPower:
                return emit(ctx, Instruction{Opcode::kPower}, -1);
            case Reduction::kScale:
                return emit(ctx, Instruction{Opcode::kScale}, -1);
            case Reduction::kPowerOfTen:
                return emit(ctx, Instruction{Opcode::kPowerOfTen}, 0);
            case Reduction::kFactorial:
                return emit(ctx, Instruction{Opcode::kFactorial}, 0);
            default:
                return emitDrop(ctx);
        }
    }

    // The end of a statement; an assignment just before it stores without keeping the value, and
    // a data slot just before that goes straight into the variable. A statement may end without
    // its own assignment: a name the lexer splits makes "x1y=3" the product x1*(y=3), whose value
    // is dropped as the parse drops it.
    void emitDrop(ParseContext& ctx)
    {
        std::vector<Instruction>& code = program_.code;
        depth_ -= 1;
        if (code.empty() ||
            (code.back().op != Opcode::kAssign && code.back().op != Opcode::kAssignCreated)) {
            return emit(ctx, Instruction{Opcode::kDrop}, 0);
        }
        Instruction& assign = code.back();
        assign.op = assign.op == Opcode::kAssign ? Opcode::kStore : Opcode::kStoreCreated;
        if (assign.op != Opcode::kStore || code.size() < 2) return;
        Instruction& slot = code[code.size() - 2];
        if (slot.op != Opcode::kSlot) return;
        slot.op = Opcode::kStoreSlot;
        slot.symbol = assign.symbol;
        slot.statement = assign.statement;
        code.pop_back();
    }

    Program& program_;
    Pack& pack_;
    std::size_t nextSlot_ = 0;
    std::int32_t pendingSlot_ = -1;
    std::int32_t slotStatement_ = -1;
    bool lexicalFailure_ = false;  // the parse ended at a token the lexer could not read
    std::vector<Symbol*> created_;
    std::vector<std::size_t> createdAt_;  // where each one's instruction is in the code
    std::unordered_map<const Symbol*, std::int32_t> createdIndexes_;
    std::unordered_set<const Expression*> compiledSet_;  // the compiled statements, when needed
    std::vector<Hidden> hidden_;
    std::ptrdiff_t depth_ = 0;
    bool exhausted_ = false;
};

// Notes every statement up to the target, where it lies in the joined text, and its data slot.
void describeStatements(Pack& pack, Program& program, std::string_view target)
{
    std::size_t count = 0;
    for (const Expression& statement : pack.expressions) {
        ++count;
        if (statement.name == target) break;
    }
    program.statements.reserve(count);
    program.slots.reserve(count);
    std::size_t cursor = 0;
    for (const Expression& statement : pack.expressions) {
        CompiledStatement compiled;
        compiled.statement = &statement;
        compiled.nameStart = static_cast<std::uint32_t>(cursor);
        compiled.textStart = static_cast<std::uint32_t>(cursor + statement.name.size() + 1);
        compiled.textLength = static_cast<std::uint32_t>(statement.text.size());
        DataSlot slot;
        if (readNumberText(statement.text, slot.value, slot.status)) {
            slot.statement = const_cast<Expression*>(&statement);
            slot.text = statement.text;
            compiled.slot = static_cast<std::int32_t>(program.slots.size());
            program.slots.push_back(std::move(slot));
        }
        program.statements.push_back(compiled);
        cursor = compiled.textStart + compiled.textLength + 1;
        if (statement.name == target) break;
    }
}

}  // namespace

bool compileProgram(Pack& pack, FunctionPacks& functionPacks, std::string_view target,
                    Program& program, ErrorCode& status)
{
    program = Program{};
    if (!buildStatementText(pack, target, program.text, status)) return false;
    describeStatements(pack, program, target);
    const CompiledStatement& last = program.statements.back();
    program.target = std::string_view(program.text).substr(last.nameStart, target.size());
    // Few allocations: under a thread sanitizer each one records the whole call stack, which
    // nested user functions make deep.
    program.code.reserve(program.text.size() / 2 + 8);
    ProgramBuilder builder(program, pack);
    builder.noteHidden();

    ParseContext ctx{functionPacks, pack, program.text};
    ctx.sink = &builder;
    ErrorCode parseStatus = ErrorCode::kOk;
    (void)parseStatements(ctx, parseStatus);
    if (ctx.status == ErrorCode::kOk) ctx.status = parseStatus;
    builder.finish(ctx);
    // Memory running out belongs to this compilation, not to the text: nothing is kept of it.
    if (builder.exhausted() || ctx.status == ErrorCode::kOutOfMemory) throw std::bad_alloc();
    program.symbolsVersion = pack.symbols.version();
    program.functionsVersion = functionPacks.symbols.version();
    status = ErrorCode::kOk;
    return true;
}

}  // namespace zuzizi
