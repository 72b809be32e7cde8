// Where an evaluation failed: what the first failure of a parse records, and its place in a pack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "workspace/pack.h"

namespace zuzizi {

// The offset of a failure that came before any text was read (or of no failure at all).
inline constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);

// What the first failure of one parse records, and only then: nothing is written while the parse
// succeeds. A parse whose context points at no report records nothing (nested parses of user
// functions, derivatives and integrals: their caller's call fails in turn and is recorded there).
struct FailureReport {
    // Index in the parsed text of the first character of the last token the lexer read (for a
    // lexer failure, of the token it could not read), or kNoOffset.
    std::size_t offset = kNoOffset;
    // The name at fault: the name the lexer could not resolve or use (1035, 1036, 1301, 1536,
    // 17), or the built-in or user function whose call, derivative or integral failed; else empty.
    std::string name;
};

// A failure placed in the evaluated pack: the statement whose text holds the offset, the offset
// within that statement's text (after "name="; -1 when unknown) and the name at fault.
struct FailureLocation {
    std::string statement;
    std::int32_t offset = -1;
    std::string name;
};

// Places `report`, a failure of the parse of buildStatementText(pack, target), in the statement
// whose "name=text;" holds its offset; an offset past the end belongs to the last statement. The
// offset within the text is clamped to 0..text size; a token of the statement's name (a name the
// lexer splits, "x1y") leaves it -1. Throws only std::bad_alloc.
void locateFailure(const Pack& pack, std::string_view target, const FailureReport& report,
                   FailureLocation& where);

}  // namespace zuzizi
