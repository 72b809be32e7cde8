// The compiler of a pack's statements into a program (evaluation/program.h).
//
// It runs the grammar over the joined statement text exactly as an evaluation does, with a sink
// in place of the computing actions: each reduction becomes one instruction, in the order of the
// evaluating parse; each variable the lexer creates becomes an instruction at the point where the
// lexer creates it (the compilation itself leaves the symbol table as it found it); a lexical or
// syntax error becomes a final instruction that fails with its status, after the instructions of
// the reductions performed before it. A statement whose whole text is a number text
// (evaluation/number_literals.h) becomes a data slot that holds the value and status the parse
// gives for that text.
#pragma once

#include <string_view>

#include "base/error_code.h"
#include "evaluation/program.h"
#include "workspace/pack.h"

namespace zuzizi {

// Compiles the statements of `pack` from the first through the first one named `target` into
// `program`. Fails with kStatementNotFound when there is none. May throw std::bad_alloc.
[[nodiscard]] bool compileProgram(Pack& pack, FunctionPacks& functionPacks, std::string_view target,
                                  Program& program, ErrorCode& status);

}  // namespace zuzizi
