// Checks of statement texts and function declarations: a parse that computes nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error_code.h"
#include "workspace/pack.h"

namespace zuzizi {

// The status an evaluation of `text`, a statement text "name=expression;...", would meet first
// in its own statements when they run after every statement of the host pack: kPackNotFound; the
// statement-text codes of qvAddExpression except kNameInBothPacks (the text may be new texts of
// the pack's own names); then the lexer and syntax-error codes of the parse, names resolved as the
// evaluation would resolve them (the pack's statement names and variables are known). Nothing is
// assigned, no built-in or user function is called, the pack is not touched. kOk when it parses.
[[nodiscard]] bool checkStatementText(Workspace& workspace, std::int32_t packHandle,
                                      std::string_view packName, std::string_view text,
                                      ErrorCode& status) noexcept;

// The same for the body of the function declaration `name(p1,p2,p3)=body`: the codes of the
// declaration's shape and of its parameter and body statements, in qvDeclareFunction's order
// (kIdentityTaken aside: the name may be that of a function to be given a new body), then those of
// the parse of the body with its parameters known. kOk when it parses.
[[nodiscard]] bool checkFunctionDeclaration(Workspace& workspace, std::string_view declaration,
                                            ErrorCode& status) noexcept;

}  // namespace zuzizi
