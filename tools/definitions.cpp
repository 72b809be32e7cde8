// The user functions and constants the calculator has declared.
#include "definitions.h"

#include <zuzizi/zuzizi.h>

#include <algorithm>

#include "text.h"

namespace zuzizi::calc {
namespace {

// The parts of a declaration as the library cuts it: the head before the first "=", the body
// after it.
Definition describe(bool constant, std::string_view text)
{
    // Without "=" the position is npos: the whole text becomes the head and the body stays empty.
    // "f(x, y)=x+y" gives head "f(x,y)", name "f" and body "x+y".
    std::size_t equals = text.find('=');
    Definition definition;
    definition.constant = constant;
    definition.head = withoutBlanks(text.substr(0, equals));
    definition.name = definition.head.substr(0, definition.head.find('('));
    if (equals != std::string_view::npos) definition.body = std::string(text.substr(equals + 1));
    return definition;
}

}  // namespace

std::int32_t Definitions::define(bool constant, std::string_view text, DefinitionChange& change)
{
    std::string declaration(text);
    Definition fresh = describe(constant, text);
    std::int32_t status =
        constant ? qvDeclareConstant(declaration.c_str()) : qvDeclareFunction(declaration.c_str());
    if (status == QV_OK) {
        definitions_.push_back(fresh);
        change = DefinitionChange{false, Definition{}, fresh.name};
        return status;
    }
    // A new body is accepted only for the same kind and the same head, parameter names included:
    // "f(t)=t" does not replace "f(x)=x", and the first status is returned with `change`
    // untouched.
    Definition* old = find(fresh.name);
    if (status != QV_IDENTITY_TAKEN || old == nullptr || old->constant != constant ||
        old->head != fresh.head) {
        return status;
    }
    status = qvSetFunction(fresh.name.c_str(), fresh.body.c_str());
    if (status != QV_OK) return status;
    // The copy of the old definition must be taken before the next line overwrites its body, or
    // revert would restore the new one.
    change = DefinitionChange{true, *old, fresh.name};
    old->body = fresh.body;
    return status;
}

// Keeps the library and definitions_ in step. The order matters: after bodies A, B, C, undoing
// B-to-C and then A-to-B ends at A, while the reverse order would end at B.
void Definitions::revert(const DefinitionChange& change)
{
    if (change.redefined) {
        (void)qvSetFunction(change.name.c_str(), change.before.body.c_str());
        if (Definition* old = find(change.name)) old->body = change.before.body;
        return;
    }
    (void)qvDeleteFunction(change.name.c_str());
    std::erase_if(definitions_, [&](const Definition& d) { return d.name == change.name; });
}

// The pointer leads into definitions_ and is valid only until an element is added or erased.
Definition* Definitions::find(std::string_view name)
{
    for (Definition& definition : definitions_) {
        if (definition.name == name) return &definition;
    }
    return nullptr;
}

}  // namespace zuzizi::calc
