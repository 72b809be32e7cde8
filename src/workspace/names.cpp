// The name rule, by explicit ASCII ranges: the host's locale must not change what a name is.
#include "workspace/names.h"

#include "workspace/symbol_table.h"

namespace zuzizi {
namespace {

constexpr bool isNameStart(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

constexpr bool isNameCharacter(char c) noexcept
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

bool fail(ErrorCode& status, ErrorCode code) noexcept
{
    status = code;
    return false;
}

}  // namespace

bool validateName(std::string_view name, ErrorCode& status) noexcept
{
    if (name.empty()) return fail(status, ErrorCode::kEmptyName);
    if (name.size() > kMaxNameLength) return fail(status, ErrorCode::kNameTooLong);
    if (!isNameStart(name.front())) return fail(status, ErrorCode::kForbiddenCharacter);
    for (char c : name.substr(1)) {
        if (!isNameCharacter(c)) return fail(status, ErrorCode::kForbiddenCharacter);
    }
    if (isReservedName(name)) return fail(status, ErrorCode::kReservedName);
    status = ErrorCode::kOk;
    return true;
}

}  // namespace zuzizi
