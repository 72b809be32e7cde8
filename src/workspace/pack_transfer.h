// Moving statements between packs: copy, merge and insert, each built aside and swapped in whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error_code.h"
#include "workspace/pack.h"

namespace zuzizi {

// Makes `destination` a copy of `source`: every source statement is added again, in order, with
// all the checks of addExpression (so a statement whose name has since become a user function's
// fails with kUserFunctionName), each with value 0, and the destination's symbol table becomes a
// copy of the source's. The destination keeps its identity and kind. The first failing check, or
// kOutOfMemory, is the result, and the destination is then exactly as it was.
[[nodiscard]] bool copyPackContents(const Pack& source, Pack& destination,
                                    const FunctionPacks& functionPacks, ErrorCode& status) noexcept;

// Replaces the text of each destination statement that a source statement names by that source
// statement's text, keeping the destination's order and symbol table; every statement's value
// becomes 0. Fails with kUserFunctionName when a destination statement has since taken the name of
// a user function or constant (a copy of the destination would fail so), kStatementNotFound for a
// source name the destination lacks, or kOutOfMemory; the destination is then as it was.
[[nodiscard]] bool mergePackTexts(const Pack& source, Pack& destination,
                                  const FunctionPacks& functionPacks, ErrorCode& status) noexcept;

// Moves every statement of `source` to the end of `destination`, as insertPackAt at one past the
// last position would place copies of them: kNameInBothPacks, then kUserFunctionName when a
// destination statement has since taken the name of a user function or constant, or kOutOfMemory;
// both packs are then as they were. Every statement of `source` must have passed the checks of
// addExpression against `functionPacks`. Afterwards every statement's value is 0 and the
// destination has no variables. The work is proportional to the source alone.
[[nodiscard]] bool appendPack(Pack& source, Pack& destination, const FunctionPacks& functionPacks,
                              ErrorCode& status) noexcept;

// Places every source statement, in order, in front of the destination statement at 1-based
// position `before`; one past the last position appends. Fails with kNameInBothPacks when a name is
// in both packs, kPositionOutOfRange for `before` outside 1 to count + 1, or the status of the
// rebuild; the destination is then as it was. Afterwards every statement's value is 0 and the
// destination has no variables.
[[nodiscard]] bool insertPackAt(const Pack& source, Pack& destination,
                                const FunctionPacks& functionPacks, std::size_t before,
                                ErrorCode& status) noexcept;

// --- Host operations: the first pack is the source, the second the destination, both in
// `workspace.packs`. The source never changes; a refusal leaves the destination as it was.

// Checks in order: source not found (258), destination not found (259), the same pack (260), a
// source without statements (261); then copyPackContents and its status.
[[nodiscard]] bool copyPacks(Workspace& workspace, std::int32_t sourceHandle,
                             std::string_view sourceName, std::int32_t destinationHandle,
                             std::string_view destinationName, ErrorCode& status) noexcept;

// Checks in order: 258, 259, 261, a destination without statements (262), 260; then
// mergePackTexts, any failure of which is reported as kMergeFailed.
[[nodiscard]] bool mergePacks(Workspace& workspace, std::int32_t sourceHandle,
                              std::string_view sourceName, std::int32_t destinationHandle,
                              std::string_view destinationName, ErrorCode& status) noexcept;

// Checks in order: 258, 259, 261, 260. An empty destination becomes a copy of the source
// (copyPackContents), whatever the anchor. Otherwise the anchor is the statement at `position`
// (1 to count, else kPositionOutOfRange) or, when `position` is 0, the first statement named
// `anchorName` (else kStatementNotFound); the source goes before it when `placement` is -1 and
// after it otherwise (insertPackAt).
[[nodiscard]] bool insertPacks(Workspace& workspace, std::int32_t sourceHandle,
                               std::string_view sourceName, std::int32_t destinationHandle,
                               std::string_view destinationName, std::int32_t position,
                               std::string_view anchorName, std::int32_t placement,
                               ErrorCode& status) noexcept;

}  // namespace zuzizi
