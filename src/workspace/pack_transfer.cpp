// Moving statements between packs: copy, merge and insert, each built aside and swapped in whole.
#include "workspace/pack_transfer.h"

#include <new>
#include <utility>

#include "workspace/packs.h"
#include "workspace/statements.h"

namespace zuzizi {
namespace {

bool fail(ErrorCode& status, ErrorCode code) noexcept
{
    status = code;
    return false;
}

// Adds the statements of `from` at 1-based positions first to last (inclusive) to `to`.
bool addRange(const Pack& from, std::size_t first, std::size_t last, Pack& to,
              const PackList& functionPacks, ErrorCode& status) noexcept
{
    std::size_t position = 1;
    for (const Expression& statement : from.expressions) {
        if (position >= first && position <= last &&
            addExpression(to, functionPacks, statement.name, statement.text, status) == nullptr) {
            return false;
        }
        ++position;
    }
    status = ErrorCode::kOk;
    return true;
}

// True when some statement of `source` names a statement of `destination`.
bool anyNameShared(const Pack& source, const Pack& destination) noexcept
{
    for (const Expression& statement : source.expressions) {
        if (statementPosition(destination, statement.name) != 0) return true;
    }
    return false;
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

bool copyPackContents(const Pack& source, Pack& destination, const PackList& functionPacks,
                      ErrorCode& status) noexcept
{
    try {
        Pack staged;
        if (!initPack(staged, functionPacks, destination.handle, destination.name,
                      destination.kind, false, status) ||
            !addRange(source, 1, statementCount(source), staged, functionPacks, status) ||
            !staged.symbols.copyFrom(source.symbols, status)) {
            return false;
        }
        // The destination keeps its identity; only its contents are swapped in.
        destination.expressions.swap(staged.expressions);
        destination.symbols = std::move(staged.symbols);
    } catch (const std::bad_alloc&) {
        return fail(status, ErrorCode::kOutOfMemory);
    }
    status = ErrorCode::kOk;
    return true;
}

bool mergePackTexts(const Pack& source, Pack& destination, const PackList& functionPacks,
                    ErrorCode& status) noexcept
{
    Pack scratch;
    if (!makeScratchPack(scratch, functionPacks, destination.kind, status) ||
        !copyPackContents(destination, scratch, functionPacks, status)) {
        return false;
    }
    for (const Expression& statement : source.expressions) {
        Expression* target = findExpression(scratch, statement.name);
        if (target == nullptr) return fail(status, ErrorCode::kStatementNotFound);
        if (!setExpressionText(*target, statement.text, status)) return false;
    }
    return copyPackContents(scratch, destination, functionPacks, status);
}

bool insertPackAt(const Pack& source, Pack& destination, const PackList& functionPacks,
                  std::size_t before, ErrorCode& status) noexcept
{
    if (anyNameShared(source, destination)) return fail(status, ErrorCode::kNameInBothPacks);
    std::size_t count = statementCount(destination);
    if (before == 0 || before > count + 1) return fail(status, ErrorCode::kPositionOutOfRange);
    Pack scratch;
    return makeScratchPack(scratch, functionPacks, destination.kind, status) &&
           addRange(destination, 1, before - 1, scratch, functionPacks, status) &&
           addRange(source, 1, statementCount(source), scratch, functionPacks, status) &&
           addRange(destination, before, count, scratch, functionPacks, status) &&
           copyPackContents(scratch, destination, functionPacks, status);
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
