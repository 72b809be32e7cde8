// User functions and user constants as internal packs, and their symbols in every pack.
#include "workspace/user_functions.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "workspace/dependency_check.h"
#include "workspace/number_text.h"
#include "workspace/pack_transfer.h"
#include "workspace/packs.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

// ORDER: index = parameter count.
constexpr TokenKind kKindByParameterCount[] = {TokenKind::UFUNC0, TokenKind::UFUNC1,
                                               TokenKind::UFUNC2, TokenKind::UFUNC3};

// The body of a user function or constant: the text of its result statement.
std::string_view bodyOf(const Pack& pack) noexcept
{
    // The result views the pack's own text, so it must not be used after that text changes or the
    // pack is deleted. A pack without a result statement gives an empty view.
    auto body = pack.expressions.find(kResultName);
    return body == pack.expressions.end() ? std::string_view() : std::string_view(body->text);
}

// Enters the symbol of a new user function or constant, refusing a name that an internal pack
// already uses for a statement. A host pack with a variable of that name keeps seeing its variable.
bool registerFunctionName(FunctionPacks& functionPacks, std::string_view name, TokenKind kind,
                          ErrorCode& status)
{
    // This test comes before the insertion, so a name refused here never reaches the symbol table
    // and needs no removal.
    if (functionPacks.isStatementName(name)) {
        status = ErrorCode::kUserFunctionName;
        return false;
    }
    if (functionPacks.symbols.insert(name, kind, std::monostate{}, status) == nullptr) {
        return false;
    }
    status = ErrorCode::kOk;
    return true;
}

// What a declaration enters besides its pack, taken back in reverse order when it fails.
class DeclarationUndo {
public:
    explicit DeclarationUndo(FunctionPacks& functionPacks) noexcept : functionPacks_(functionPacks)
    {
    }
    DeclarationUndo(const DeclarationUndo&) = delete;
    DeclarationUndo& operator=(const DeclarationUndo&) = delete;

    // Each of these is called right after its step has succeeded. A failure or exception between
    // two steps therefore takes back exactly the steps that were finished.
    void symbolEntered(const Pack& pack) noexcept { symbol_ = &pack; }
    void namesCounted(const Pack& pack) noexcept { names_ = &pack; }
    void declarationRecorded() noexcept { recorded_ = true; }

    // Takes back what was entered, then unlinks the pack.
    void undo(Pack& pack) noexcept
    {
        // The order matters: symbol_ and names_ point to the pack being undone, and its name and
        // statements are still read here, so deletePack has to come last.
        forgetMentions(functionPacks_, pack);
        if (recorded_) functionPacks_.forgetLatestDeclaration();
        if (names_ != nullptr) functionPacks_.removeStatementNames(*names_);
        ErrorCode ignored = ErrorCode::kOk;
        if (symbol_ != nullptr) (void)functionPacks_.symbols.remove(symbol_->name, ignored);
        deletePack(functionPacks_, pack);
    }

private:
    FunctionPacks& functionPacks_;
    // Null means that the step was not reached. If parsing the statements fails, undo skips the
    // symbol, the names and the record.
    const Pack* symbol_ = nullptr;
    const Pack* names_ = nullptr;
    bool recorded_ = false;
};

// Fills the internal pack of a new declaration: its statements, its symbol, its statement names
// and the mentions of its body.
bool completeDeclaration(FunctionPacks& functionPacks, Pack& pack, const FunctionText& built,
                         DeclarationUndo& undo, ErrorCode& status)
{
    if (!parseStatementText(pack, functionPacks, built.text, status)) return false;
    // A valid declaration holds one statement per parameter plus the result. For f(x,y)=x*y that
    // is 2 + 1 = 3; with the body x*y;z=1 there are 4 statements, and 4 > 3 is refused.
    if (pack.expressions.size() > static_cast<std::size_t>(built.parameterCount) + 1) {
        status = ErrorCode::kTooManyParameters;
        return false;
    }
    if (!registerFunctionName(functionPacks, pack.name, built.kind, status)) return false;
    undo.symbolEntered(pack);
    functionPacks.addStatementNames(pack);
    undo.namesCounted(pack);
    // The serial comes from the declaration record, so the record is made only after the name has
    // been accepted as a symbol.
    pack.serial = functionPacks.recordDeclaration(pack.name);
    undo.declarationRecorded();
    // Scanning and preparing come before the commit. A std::bad_alloc thrown here passes to
    // declareUserFunction, which catches it and undoes the three steps marked above.
    PreparedMentions mentions = prepareMentions(functionPacks, scanMentions(bodyOf(pack), pack));
    commitMentions(functionPacks, pack, mentions);
    noteCallsChanged(functionPacks, pack);
    return true;
}

// Removes a user function or constant with everything the workspace keeps of it. A host pack's
// variable of the same name is not the function's and stays.
void forgetFunction(FunctionPacks& functionPacks, Pack& pack) noexcept
{
    // The pack's name and statements are needed to find what belongs to it in the shared tables,
    // so the pack itself is deleted last.
    forgetMentions(functionPacks, pack);
    functionPacks.removeStatementNames(pack);
    ErrorCode ignored = ErrorCode::kOk;
    (void)functionPacks.symbols.remove(pack.name, ignored);
    deletePack(functionPacks, pack);
}

ErrorCode finiteStatus(double value) noexcept
{
    if (std::isnan(value)) return ErrorCode::kNotANumber;
    // An infinity is told apart by its sign, so minus infinity and plus infinity each get their
    // own code.
    if (std::isinf(value)) return value < 0 ? ErrorCode::kMinusInfinity : ErrorCode::kPlusInfinity;
    return ErrorCode::kOk;
}

// Writes a listing head into one slot: every character past the 131st is counted but not stored.
class SlotWriter {
public:
    explicit SlotWriter(char* slot) noexcept : slot_(slot) {}

    void append(std::string_view text) noexcept
    {
        for (char c : text) put(c);
    }

    // Turns the trailing comma of a parameter list into ")", or appends ")" after an empty one.
    void closeParameters() noexcept
    {
        // length_ also counts characters that were not stored, so the step back stays right in a
        // cut head. For "f(x,y," it moves from 6 to 5 and ")" overwrites the comma. If the comma
        // was the 132nd character, ")" lands on index 131 and is dropped like the comma was.
        if (last_ == ',') --length_;
        put(')');
    }

    void finish() noexcept
    {
        // The terminator goes after the last stored character, or at index 131, the last byte of
        // the slot, when the head was cut.
        if (slot_ != nullptr) slot_[length_ < kCapacity ? length_ : kCapacity] = '\0';
    }

private:
    static constexpr std::size_t kCapacity = kListingSlotSize - 1;

    void put(char c) noexcept
    {
        // With a null slot the writer still counts and remembers the last character but stores
        // nothing, so callers need no separate path.
        if (slot_ != nullptr && length_ < kCapacity) slot_[length_] = c;
        ++length_;
        last_ = c;
    }

    char* slot_;
    std::size_t length_ = 0;
    char last_ = '\0';
};

}  // namespace

bool parseFunctionHead(std::string_view declaration, FunctionHead& head, ErrorCode& status)
{
    std::string text(declaration);
    stripBlanks(text);
    if (text.empty()) {
        status = ErrorCode::kEmptyText;
        return false;
    }
    // The first occurrence of each character is taken, so parentheses and "=" inside the body do
    // not disturb the cut. In "f(x,y)=x*y+1" open is 1, close is 5 and equals is 6, which gives
    // the name "f", the parameters "x,y" and the body "x*y+1".
    const std::size_t open = text.find('(');
    const std::size_t close = text.find(')');
    const std::size_t equals = text.find('=');
    // Requiring "=" directly after the first ")" also refuses nested parentheses in the parameter
    // list: in "f((x))=x" close is 4 but equals is 6.
    const bool shaped = open != std::string::npos && open >= 1 && close != std::string::npos &&
                        close > open && equals != std::string::npos && equals == close + 1;
    if (!shaped) {
        status = ErrorCode::kBadDeclaration;
        return false;
    }
    // The name occupies the characters before "(", so the index of "(" is also its length.
    if (open > kMaxNameLength) {
        status = ErrorCode::kNameTooLong;
        return false;
    }
    if (equals + 1 == text.size() || text[equals + 1] == ';') {
        status = ErrorCode::kEmptyExpression;
        return false;
    }
    // head is filled only after the checks have passed, so a refused declaration leaves it
    // untouched.
    head.name = text.substr(0, open);
    head.parameters = text.substr(open + 1, close - open - 1);
    head.body = text.substr(equals + 1);
    status = ErrorCode::kOk;
    return true;
}

bool buildFunctionText(std::string_view parameters, std::string_view body, FunctionText& built,
                       ErrorCode& status)
{
    std::string text;
    std::int32_t count = 0;
    std::int32_t commas = 0;
    bool atParameterStart = true;
    // Each comma ends the current parameter with "=0;", and the last one is ended after the loop.
    // For "x,y" the loop builds "x=0;y" with count 2 and commas 1, then "=0;" follows, then the
    // result statement.
    for (char c : parameters) {
        if (c == ',') {
            if (atParameterStart) {
                status = ErrorCode::kEmptyParameter;
                return false;
            }
            text += "=0;";
            ++commas;
            atParameterStart = true;
            continue;
        }
        text += c;
        if (atParameterStart) ++count;
        atParameterStart = false;
    }
    // An empty list has count 0 and commas 0 and passes as a function without parameters. A
    // trailing comma as in "x," gives count 1 and commas 1, and 1 != 2 is refused; a leading or
    // doubled comma was already caught in the loop.
    if (count + commas > 0 && count != commas + 1) {
        status = ErrorCode::kEmptyParameter;
        return false;
    }
    // This limit also keeps count within the four entries of kKindByParameterCount, which it
    // indexes below.
    if (count > 3) {
        status = ErrorCode::kTooManyParameters;
        return false;
    }
    if (count > 0) text += "=0;";
    text += kResultName;
    text += '=';
    text += body;
    built.text = std::move(text);
    built.kind = kKindByParameterCount[count];
    built.parameterCount = count;
    status = ErrorCode::kOk;
    return true;
}

bool constantAsFunction(std::string_view declaration, std::string& function, ErrorCode& status)
{
    std::string text(declaration);
    stripBlanks(text);
    if (text.empty()) {
        status = ErrorCode::kEmptyText;
        return false;
    }
    const std::size_t equals = text.find('=');
    // Without "=" equals is npos and substr takes the whole text, so "c" becomes "c()=", which
    // parseFunctionHead refuses with kEmptyExpression. "c=2.5" becomes "c()=2.5".
    std::string rebuilt = text.substr(0, equals);
    rebuilt += "()=";
    if (equals != std::string::npos) rebuilt += text.substr(equals + 1);
    function = std::move(rebuilt);
    status = ErrorCode::kOk;
    return true;
}

Pack* declareUserFunction(FunctionPacks& functionPacks, std::string_view declaration,
                          PackKind kind, ErrorCode& status) noexcept
{
    // pack and undo live outside the try block because the cleanup after the catch needs them.
    // pack stays null until createPack has returned, so earlier failures have nothing to undo.
    Pack* pack = nullptr;
    DeclarationUndo undo(functionPacks);
    try {
        FunctionHead head;
        FunctionText built;
        if (!parseFunctionHead(declaration, head, status)) return nullptr;
        if (!buildFunctionText(head.parameters, head.body, built, status)) return nullptr;
        pack = createPack(functionPacks, functionPacks, 0, head.name, kind, status);
        if (pack == nullptr) return nullptr;
        if (completeDeclaration(functionPacks, *pack, built, undo, status)) return pack;
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
    }
    // A refused declaration leaves no trace.
    if (pack != nullptr) undo.undo(*pack);
    return nullptr;
}

bool setUserFunctionBody(FunctionPacks& functionPacks, std::string_view name,
                         std::string_view body, ErrorCode& status)
{
    Pack* pack = findPack(functionPacks, 0, name);
    if (pack == nullptr) {
        status = ErrorCode::kPackNotFound;
        return false;
    }
    std::string text(kResultName);
    text += '=';
    text += body;
    // The new body is parsed in a scratch pack, so a syntax error or a second statement is found
    // while the real pack is still unchanged.
    Pack scratch;
    if (!makeScratchPack(scratch, PackKind::kFunction, status)) return false;
    if (!parseStatementText(scratch, functionPacks, text, status)) return false;
    if (scratch.expressions.size() > 1) {
        status = ErrorCode::kBodyHasSeveralStatements;
        return false;
    }
    // The mentions are scanned against the real pack, which holds the parameters, since the
    // scratch pack has just the body. Preparing them before the merge means that running out of
    // memory here leaves the old body in place.
    PreparedMentions mentions =
        prepareMentions(functionPacks, scanMentions(scratch.expressions.front().text, *pack));
    if (!mergePackTexts(scratch, *pack, functionPacks, status)) {
        // The prepared mentions were never committed, so they are given back and the pack keeps
        // those of its old body.
        discardMentions(functionPacks, mentions);
        return false;
    }
    commitMentions(functionPacks, *pack, mentions);
    noteCallsChanged(functionPacks, *pack);
    return true;
}

bool setUserConstantValue(FunctionPacks& functionPacks, std::string_view name, double value,
                          ErrorCode& status) noexcept
{
    Pack* pack = findPack(functionPacks, 0, name);
    if (pack == nullptr) {
        status = ErrorCode::kPackNotFound;
        return false;
    }
    status = finiteStatus(value);
    if (status != ErrorCode::kOk) return false;
    Expression* body = findExpression(*pack, kResultName);
    if (body == nullptr) {
        status = ErrorCode::kStatementNotFound;
        return false;
    }
    // The formatted number has no blanks and no "+" after its exponent, so the lexer reads it back.
    NumberBuffer buffer;
    // A failure returns before the old mentions are dropped, so the old text and its mentions stay
    // together.
    if (!setExpressionText(*body, formatNumber(value, buffer), status)) return false;
    // A number mentions no name.
    forgetMentions(functionPacks, *pack);
    return true;
}

bool deleteUserFunction(FunctionPacks& functionPacks, std::string_view name,
                        ErrorCode& status) noexcept
{
    // Only the message of a cycle matters here; deletion goes on whatever the check finds.
    ErrorCode cycleStatus = ErrorCode::kOk;
    (void)hasFunctionCycle(functionPacks, cycleStatus);
    Pack* pack = findPack(functionPacks, 0, name);
    if (pack == nullptr) {
        status = ErrorCode::kPackNotFound;
        return false;
    }
    // The check needs the function still in place and sets the status itself; a refusal returns
    // before anything is removed.
    if (isUsedByOtherFunction(functionPacks, name, status)) return false;
    forgetFunction(functionPacks, *pack);
    functionPacks.releaseDeclarationsIfEmpty();
    status = ErrorCode::kOk;
    return true;
}

void deleteAllUserFunctions(FunctionPacks& functionPacks, PackKind kind) noexcept
{
    for (auto it = functionPacks.begin(); it != functionPacks.end();) {
        // The iterator moves on before the pack is deleted, because deletion would leave it
        // pointing to a removed element.
        Pack& pack = *it++;
        if (pack.kind == kind) forgetFunction(functionPacks, pack);
    }
    functionPacks.releaseDeclarationsIfEmpty();
}

void listUserFunctions(const FunctionPacks& functionPacks, PackKind kind, char* heads,
                       char* const* bodies) noexcept
{
    // index advances only for packs of the requested kind, so skipped packs leave no gap: the
    // third listed one starts at byte 132 * 2 = 264.
    std::size_t index = 0;
    for (const Pack& pack : functionPacks) {
        if (pack.kind != kind) continue;
        SlotWriter slot(heads != nullptr ? heads + kListingSlotSize * index : nullptr);
        char* bodyBuffer = bodies != nullptr ? bodies[index] : nullptr;
        slot.append(pack.name);
        if (kind == PackKind::kFunction) slot.append("(");
        for (const Expression& statement : pack.expressions) {
            if (statement.name == kResultName) {
                if (bodyBuffer != nullptr) {
                    // The extra byte copies the terminator. The copy is not bounded here, so the
                    // caller's buffer must hold the whole body.
                    std::memcpy(bodyBuffer, statement.text.c_str(), statement.text.size() + 1);
                }
            } else {
                // Statements other than the result are parameters. For f(x,y) the slot grows to
                // "f(x,y," and closeParameters then makes it "f(x,y)".
                slot.append(statement.name);
                slot.append(",");
            }
        }
        if (kind == PackKind::kFunction) slot.closeParameters();
        slot.finish();
        ++index;
    }
}

}  // namespace zuzizi
