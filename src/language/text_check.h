// Checks of statement texts and function declarations: a parse that computes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_code.h"
#include "language/failure_report.h"
#include "workspace/pack.h"

namespace zuzizi {

// What a check of a statement text tells besides its status.
struct CheckReport {
    // Where the parse failed, placed in the checked text's statements as an evaluation's failure
    // is placed in the pack's; empty and -1 when the text failed before its parse, or not at all.
    FailureLocation where;
    // The first statement name of the text that the lexer reads as more than one name (letters
    // and underscores, then digits: "x1y" reads as "x1" and "y"), or empty. Found whenever the
    // text's statements could be split, whatever the status.
    std::string splitName;
};

// The status an evaluation of `text`, a statement text "name=expression;...", would meet first
// in its own statements when they run after every statement of the host pack: kPackNotFound; the
// statement-text codes of qvAddExpression except kNameInBothPacks (the text may be new texts of
// the pack's own names); then the lexer and syntax-error codes of the parse, names resolved as the
// evaluation would resolve them (the pack's statement names and variables are known). Nothing is
// assigned, no built-in or user function is called, the pack is not touched. kOk when it parses.
[[nodiscard]] bool checkStatementText(Workspace& workspace, std::int32_t packHandle,
                                      std::string_view packName, std::string_view text,
                                      ErrorCode& status) noexcept;

// As checkStatementText; `report` receives the place of the failure and a split name.
[[nodiscard]] bool checkStatementText(Workspace& workspace, std::int32_t packHandle,
                                      std::string_view packName, std::string_view text,
                                      CheckReport& report, ErrorCode& status) noexcept;

// The same for the body of the function declaration `name(p1,p2,p3)=body`: the codes of the
// declaration's shape and of its parameter and body statements, in qvDeclareFunction's order
// (kIdentityTaken aside: the name may be that of a function to be given a new body), then those of
// the parse of the body with its parameters known. kOk when it parses.
[[nodiscard]] bool checkFunctionDeclaration(Workspace& workspace, std::string_view declaration,
                                            ErrorCode& status) noexcept;

}  // namespace zuzizi
