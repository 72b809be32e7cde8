// Moving statements between packs: copy, merge and insert, each built aside and swapped in whole.
#include "workspace/pack_transfer.h"

#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workspace/packs.h"

namespace zuzizi {
namespace {

bool fail(ErrorCode& status, ErrorCode code) noexcept
{
    status = code;
    return false;
}

// A pack built aside, with a hashed index of its statement names so that the duplicate check of
// each staged statement costs no scan of the statements staged before it.
class StagedPack {
public:
    // Starts empty with the identity and kind given, with room in its index for `count` names.
    bool start(const Pack& identity, std::size_t count, ErrorCode& status) noexcept
    {
        if (!initPack(pack_, identity.handle, identity.name, identity.kind, false, status)) {
            return false;
        }
        try {
            pack_.expressions.reserve(count);
        } catch (const std::bad_alloc&) {
            status = ErrorCode::kOutOfMemory;
            return false;
        }
        return true;
    }

    // Adds the statements of `from` at 1-based positions first to last, in order, with the checks
    // of addExpression. May throw std::bad_alloc, leaving the staged pack to be discarded.
    bool addRange(const Pack& from, std::size_t first, std::size_t last,
                  const PackList& functionPacks, ErrorCode& status)
    {
        std::size_t position = 1;
        for (const Expression& statement : from.expressions) {
            if (position >= first && position <= last && !add(statement, functionPacks, status)) {
                return false;
            }
            ++position;
        }
        status = ErrorCode::kOk;
        return true;
    }

    Pack& pack() noexcept { return pack_; }

    // Gives `destination` the staged statements and symbol table; its identity stays its own.
    // Every statement has just passed the checks against `functionPacks`.
    void commitTo(Pack& destination, const FunctionPacks& functionPacks) noexcept
    {
        destination.expressions.swap(pack_.expressions);
        destination.symbols = std::move(pack_.symbols);
        destination.userNamesCheckedAt = functionPacks.generation();
    }

private:
    // Every statement comes from a pack, where its name and text passed the rules when they
    // entered, and the callers never stage a name twice: of addExpression's checks, only the name
    // of a user function or constant declared since can fail.
    bool add(const Expression& statement, const PackList& functionPacks, ErrorCode& status)
    {
        if (findPack(functionPacks, 0, statement.name) != nullptr) {
            status = ErrorCode::kUserFunctionName;
            return false;
        }
        pack_.expressions.emplace_back(statement.name, statement.text, 0.0);
        return true;
    }

    Pack pack_;
};

// True when some statement of `source` names a statement of `destination`.
bool anyNameShared(const Pack& source, const Pack& destination) noexcept
{
    for (const Expression& statement : source.expressions) {
        if (destination.expressions.find(statement.name) != destination.expressions.end()) {
            return true;
        }
    }
    return false;
}

// True when a statement of `pack` carries the name of a user function or constant, so that adding
// it again would fail with kUserFunctionName. Only declarations can make that so: the pack
// remembers the declaration count at which it was last found clear, and only the names declared
// since are looked up in it, or all its statements when that is less work.
bool hasUserNamedStatement(Pack& pack, const FunctionPacks& functionPacks) noexcept
{
    const std::uint64_t now = functionPacks.generation();
    if (pack.userNamesCheckedAt == now || functionPacks.empty()) return false;
    std::span<const std::string> declared;
    bool incremental = functionPacks.declaredSince(pack.userNamesCheckedAt, declared) &&
                       declared.size() <= pack.expressions.size();
    if (incremental) {
        for (const std::string& name : declared) {
            if (pack.expressions.find(name) != pack.expressions.end() &&
                findPack(functionPacks, 0, name) != nullptr) {
                return true;
            }
        }
    } else {
        for (const Expression& statement : pack.expressions) {
            if (findPack(functionPacks, 0, statement.name) != nullptr) return true;
        }
    }
    pack.userNamesCheckedAt = now;
    return false;
}

// Every statement's value becomes 0. Only a statement that has a variable of its name can hold
// another value: every assignment and initial value goes to both.
void zeroValues(Pack& pack) noexcept
{
    for (const Symbol& symbol : pack.symbols) {
        if (symbol.kind != TokenKind::VAR) continue;
        auto statement = pack.expressions.find(symbol.name);
        if (statement != pack.expressions.end()) statement->value = 0.0;
    }
}

// Every statement's value becomes 0 and the pack loses its variables, as a pack rebuilt from its
// statements has none.
void dropValuesAndVariables(Pack& pack) noexcept
{
    zeroValues(pack);
    pack.symbols.clear();
}

struct PackPair {
    Pack* source = nullptr;
    Pack* destination = nullptr;
};

// Finds both packs of a host operation: kSourceNotFound, then kDestinationNotFound.
bool findPair(Workspace& workspace, std::int32_t sourceHandle, std::string_view sourceName,
              std::int32_t destinationHandle, std::string_view destinationName, PackPair& pair,
              ErrorCode& status) noexcept
{
    Pack* source = findPack(workspace.packs, sourceHandle, sourceName);
    if (source == nullptr) return fail(status, ErrorCode::kSourceNotFound);
    Pack* destination = findPack(workspace.packs, destinationHandle, destinationName);
    if (destination == nullptr) return fail(status, ErrorCode::kDestinationNotFound);
    pair = {source, destination};
    status = ErrorCode::kOk;
    return true;
}

}  // namespace

bool copyPackContents(const Pack& source, Pack& destination, const FunctionPacks& functionPacks,
                      ErrorCode& status) noexcept
{
    try {
        StagedPack staged;
        if (!staged.start(destination, statementCount(source), status) ||
            !staged.addRange(source, 1, statementCount(source), functionPacks, status) ||
            !staged.pack().symbols.copyFrom(source.symbols, status)) {
            return false;
        }
        staged.commitTo(destination, functionPacks);
    } catch (const std::bad_alloc&) {
        return fail(status, ErrorCode::kOutOfMemory);
    }
    status = ErrorCode::kOk;
    return true;
}

bool mergePackTexts(const Pack& source, Pack& destination, const FunctionPacks& functionPacks,
                    ErrorCode& status) noexcept
{
    if (hasUserNamedStatement(destination, functionPacks)) {
        return fail(status, ErrorCode::kUserFunctionName);
    }
    try {
        // The new texts are copied aside first, so that a failure changes nothing.
        std::vector<std::pair<Expression*, std::string>> texts;
        texts.reserve(source.expressions.size());
        for (const Expression& statement : source.expressions) {
            auto target = destination.expressions.find(statement.name);
            if (target == destination.expressions.end()) {
                return fail(status, ErrorCode::kStatementNotFound);
            }
            texts.emplace_back(&*target, statement.text);
        }
        for (auto& [target, text] : texts) {
            target->text.swap(text);
            target->revision = newRevision();
            target->numberKnown = false;
        }
    } catch (const std::bad_alloc&) {
        return fail(status, ErrorCode::kOutOfMemory);
    }
    zeroValues(destination);
    status = ErrorCode::kOk;
    return true;
}

bool appendPack(Pack& source, Pack& destination, const FunctionPacks& functionPacks,
                ErrorCode& status) noexcept
{
    if (anyNameShared(source, destination)) return fail(status, ErrorCode::kNameInBothPacks);
    if (hasUserNamedStatement(destination, functionPacks)) {
        return fail(status, ErrorCode::kUserFunctionName);
    }
    try {
        destination.expressions.splice(destination.expressions.end(), source.expressions);
    } catch (const std::bad_alloc&) {
        return fail(status, ErrorCode::kOutOfMemory);
    }
    dropValuesAndVariables(destination);
    status = ErrorCode::kOk;
    return true;
}

bool insertPackAt(const Pack& source, Pack& destination, const FunctionPacks& functionPacks,
                  std::size_t before, ErrorCode& status) noexcept
{
    if (anyNameShared(source, destination)) return fail(status, ErrorCode::kNameInBothPacks);
    std::size_t count = statementCount(destination);
    if (before == 0 || before > count + 1) return fail(status, ErrorCode::kPositionOutOfRange);
    // Of the checks a copy of every statement would pass again, only the name of a user function
    // or constant declared since can fail; the source's statements are copied aside and moved in.
    if (hasUserNamedStatement(destination, functionPacks)) {
        return fail(status, ErrorCode::kUserFunctionName);
    }
    try {
        StagedPack staged;
        if (!staged.start(source, statementCount(source), status) ||
            !staged.addRange(source, 1, statementCount(source), functionPacks, status)) {
            return false;
        }
        auto position = destination.expressions.begin();
        std::advance(position, before - 1);
        destination.expressions.splice(position, staged.pack().expressions);
    } catch (const std::bad_alloc&) {
        return fail(status, ErrorCode::kOutOfMemory);
    }
    dropValuesAndVariables(destination);
    destination.userNamesCheckedAt = functionPacks.generation();
    status = ErrorCode::kOk;
    return true;
}

bool copyPacks(Workspace& workspace, std::int32_t sourceHandle, std::string_view sourceName,
               std::int32_t destinationHandle, std::string_view destinationName,
               ErrorCode& status) noexcept
{
    PackPair pair;
    if (!findPair(workspace, sourceHandle, sourceName, destinationHandle, destinationName, pair,
                  status)) {
        return false;
    }
    if (pair.source == pair.destination) return fail(status, ErrorCode::kSamePack);
    if (statementCount(*pair.source) == 0) return fail(status, ErrorCode::kSourceEmpty);
    return copyPackContents(*pair.source, *pair.destination, workspace.functionPacks, status);
}

bool mergePacks(Workspace& workspace, std::int32_t sourceHandle, std::string_view sourceName,
                std::int32_t destinationHandle, std::string_view destinationName,
                ErrorCode& status) noexcept
{
    PackPair pair;
    if (!findPair(workspace, sourceHandle, sourceName, destinationHandle, destinationName, pair,
                  status)) {
        return false;
    }
    if (statementCount(*pair.source) == 0) return fail(status, ErrorCode::kSourceEmpty);
    if (statementCount(*pair.destination) == 0) return fail(status, ErrorCode::kDestinationEmpty);
    if (pair.source == pair.destination) return fail(status, ErrorCode::kSamePack);
    if (!mergePackTexts(*pair.source, *pair.destination, workspace.functionPacks, status)) {
        return fail(status, ErrorCode::kMergeFailed);
    }
    return true;
}

bool insertPacks(Workspace& workspace, std::int32_t sourceHandle, std::string_view sourceName,
                 std::int32_t destinationHandle, std::string_view destinationName,
                 std::int32_t position, std::string_view anchorName, std::int32_t placement,
                 ErrorCode& status) noexcept
{
    PackPair pair;
    if (!findPair(workspace, sourceHandle, sourceName, destinationHandle, destinationName, pair,
                  status)) {
        return false;
    }
    Pack& source = *pair.source;
    Pack& destination = *pair.destination;
    if (statementCount(source) == 0) return fail(status, ErrorCode::kSourceEmpty);
    if (&source == &destination) return fail(status, ErrorCode::kSamePack);
    std::size_t count = statementCount(destination);
    if (count == 0) return copyPackContents(source, destination, workspace.functionPacks, status);

    std::size_t anchor = 0;
    if (position != 0) {
        if (position < 0 || static_cast<std::size_t>(position) > count) {
            return fail(status, ErrorCode::kPositionOutOfRange);
        }
        anchor = static_cast<std::size_t>(position);
    } else {
        anchor = statementPosition(destination, anchorName);
        if (anchor == 0) return fail(status, ErrorCode::kStatementNotFound);
    }
    std::size_t before = placement == -1 ? anchor : anchor + 1;
    return insertPackAt(source, destination, workspace.functionPacks, before, status);
}

}  // namespace zuzizi
