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

constexpr bool isUserKind(TokenKind kind) noexcept
{
    return kind == TokenKind::UFUNC0 || (kind >= TokenKind::UFUNC1 && kind <= TokenKind::UFUNC3);
}

// Removes the user symbol `name` from `table`. A variable that happens to share the name (a host
// statement evaluated before the function was declared) is not the function's and stays.
void removeUserSymbol(SymbolTable& table, std::string_view name) noexcept
{
    const Symbol* symbol = table.find(name);
    ErrorCode ignored = ErrorCode::kOk;
    if (symbol != nullptr && isUserKind(symbol->kind)) (void)table.remove(name, ignored);
}

void removeUserSymbolEverywhere(PackList& packs, PackList& functionPacks,
                                std::string_view name) noexcept
{
    for (Pack& pack : packs) removeUserSymbol(pack.symbols, name);
    for (Pack& pack : functionPacks) removeUserSymbol(pack.symbols, name);
}

// Inserts `name` into `table` and records the table when the symbol is new; a name already present
// is skipped. `inserted` has room reserved, so recording cannot fail.
bool insertUserSymbol(SymbolTable& table, std::string_view name, TokenKind kind,
                      std::vector<SymbolTable*>& inserted, ErrorCode& status) noexcept
{
    if (table.insert(name, kind, std::monostate{}, status) != nullptr) {
        inserted.push_back(&table);
    } else if (status != ErrorCode::kSymbolFound) {
        return false;
    }
    status = ErrorCode::kOk;
    return true;
}

// Enters the new name into the symbol table of every internal pack, then of every host pack,
// refusing a name that an internal pack already uses for a statement.
bool registerFunctionName(PackList& packs, PackList& functionPacks, std::string_view name,
                          TokenKind kind, std::vector<SymbolTable*>& inserted, ErrorCode& status)
{
    inserted.reserve(packs.size() + functionPacks.size());
    for (Pack& pack : functionPacks) {
        if (findExpression(pack, name) != nullptr) {
            status = ErrorCode::kUserFunctionName;
            return false;
        }
        if (!insertUserSymbol(pack.symbols, name, kind, inserted, status)) return false;
    }
    for (Pack& pack : packs) {
        if (!insertUserSymbol(pack.symbols, name, kind, inserted, status)) return false;
    }
    return true;
}

// Fills the internal pack of a new declaration: its statements, then its symbol everywhere.
bool completeDeclaration(PackList& packs, PackList& functionPacks, Pack& pack,
                         const FunctionText& built, std::vector<SymbolTable*>& inserted,
                         ErrorCode& status)
{
    if (!parseStatementText(pack, functionPacks, built.text, status)) return false;
    if (pack.expressions.size() > static_cast<std::size_t>(built.parameterCount) + 1) {
        status = ErrorCode::kTooManyParameters;
        return false;
    }
    return registerFunctionName(packs, functionPacks, pack.name, built.kind, inserted, status);
}

ErrorCode finiteStatus(double value) noexcept
{
    if (std::isnan(value)) return ErrorCode::kNotANumber;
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
        if (last_ == ',') --length_;
        put(')');
    }

    void finish() noexcept
    {
        if (slot_ != nullptr) slot_[length_ < kCapacity ? length_ : kCapacity] = '\0';
    }

private:
    static constexpr std::size_t kCapacity = kListingSlotSize - 1;

    void put(char c) noexcept
    {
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
    const std::size_t open = text.find('(');
    const std::size_t close = text.find(')');
    const std::size_t equals = text.find('=');
    const bool shaped = open != std::string::npos && open >= 1 && close != std::string::npos &&
                        close > open && equals != std::string::npos && equals == close + 1;
    if (!shaped) {
        status = ErrorCode::kBadDeclaration;
        return false;
    }
    if (open > kMaxNameLength) {
        status = ErrorCode::kNameTooLong;
        return false;
    }
    if (equals + 1 == text.size() || text[equals + 1] == ';') {
        status = ErrorCode::kEmptyExpression;
        return false;
    }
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
    if (count + commas > 0 && count != commas + 1) {
        status = ErrorCode::kEmptyParameter;
        return false;
    }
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
    std::string rebuilt = text.substr(0, equals);
    rebuilt += "()=";
    if (equals != std::string::npos) rebuilt += text.substr(equals + 1);
    function = std::move(rebuilt);
    status = ErrorCode::kOk;
    return true;
}

Pack* declareUserFunction(PackList& packs, PackList& functionPacks, std::string_view declaration,
                          PackKind kind, ErrorCode& status) noexcept
{
    Pack* pack = nullptr;
    std::vector<SymbolTable*> inserted;
    try {
        FunctionHead head;
        FunctionText built;
        if (!parseFunctionHead(declaration, head, status)) return nullptr;
        if (!buildFunctionText(head.parameters, head.body, built, status)) return nullptr;
        pack = createPack(functionPacks, functionPacks, 0, head.name, kind, status);
        if (pack == nullptr) return nullptr;
        if (completeDeclaration(packs, functionPacks, *pack, built, inserted, status)) {
            return pack;
        }
    } catch (const std::bad_alloc&) {
        status = ErrorCode::kOutOfMemory;
    }
    // A refused declaration leaves no trace: its symbols go first, while the name is still held by
    // the pack, then the pack itself.
    if (pack != nullptr) {
        for (SymbolTable* table : inserted) {
            ErrorCode ignored = ErrorCode::kOk;
            (void)table->remove(pack->name, ignored);
        }
        deletePack(functionPacks, *pack);
    }
    return nullptr;
}

bool setUserFunctionBody(PackList& functionPacks, std::string_view name, std::string_view body,
                         ErrorCode& status)
{
    Pack* pack = findPack(functionPacks, 0, name);
    if (pack == nullptr) {
        status = ErrorCode::kPackNotFound;
        return false;
    }
    std::string text(kResultName);
    text += '=';
    text += body;
    Pack scratch;
    if (!makeScratchPack(scratch, functionPacks, PackKind::kFunction, status)) return false;
    if (!parseStatementText(scratch, functionPacks, text, status)) return false;
    if (scratch.expressions.size() > 1) {
        status = ErrorCode::kBodyHasSeveralStatements;
        return false;
    }
    return mergePackTexts(scratch, *pack, functionPacks, status);
}

bool setUserConstantValue(PackList& functionPacks, std::string_view name, double value,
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
    return setExpressionText(*body, formatNumber(value, buffer), status);
}

bool deleteUserFunction(PackList& packs, PackList& functionPacks, std::string_view name,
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
    if (isUsedByOtherFunction(functionPacks, name, status)) return false;
    removeUserSymbolEverywhere(packs, functionPacks, pack->name);
    deletePack(functionPacks, *pack);
    status = ErrorCode::kOk;
    return true;
}

void deleteAllUserFunctions(PackList& packs, PackList& functionPacks, PackKind kind) noexcept
{
    for (const Pack& pack : functionPacks) {
        if (pack.kind == kind) removeUserSymbolEverywhere(packs, functionPacks, pack.name);
    }
    functionPacks.remove_if([kind](const Pack& pack) { return pack.kind == kind; });
}

void listUserFunctions(const PackList& functionPacks, PackKind kind, char* heads,
                       char* const* bodies) noexcept
{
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
                    std::memcpy(bodyBuffer, statement.text.c_str(), statement.text.size() + 1);
                }
            } else {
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
