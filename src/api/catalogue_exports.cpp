// Exports of the built-in catalogue listing and the angle-mode setting.
#include <cstring>

#include "api/context.h"
#include "api/guard.h"
#include "builtins/catalogue.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// Copies the stored string with its NUL and nothing more; a null host buffer is skipped.
void copyString(char* buffer, const char* text) noexcept
{
    if (buffer != nullptr) std::memcpy(buffer, text, std::strlen(text) + 1);
}

template <class Entry>
BuiltInFunctionInfo* listFunctions(const Entry* table, BuiltInFunctionInfo* record) noexcept
{
    for (const Entry* entry = table; entry->name != nullptr; ++entry, ++record) {
        record->category = static_cast<std::int32_t>(entry->category);
        copyString(record->name, entry->name);
        copyString(record->description, entry->description);
    }
    return record;
}

}  // namespace
}  // namespace zuzizi

extern "C" {

// The catalogue is immutable, so these read it on any thread without looking at the busy flag.

QV_API int32_t qvGetNumBuiltInFunctions(void)
{
    using namespace zuzizi;
    return countEntries(kBuiltInFunctions1) + countEntries(kBuiltInFunctions2) +
           countEntries(kBuiltInFunctionsRealInt) + countEntries(kBuiltInFunctions3);
}

QV_API int32_t qvGetNumBuiltInConstants(void)
{
    return zuzizi::countEntries(zuzizi::kBuiltInConstants);
}

QV_API void qvGetBuiltInConstants(BuiltInConstantInfo* records)
{
    using namespace zuzizi;
    if (records == nullptr) return;
    for (const BuiltInConstantEntry* entry = kBuiltInConstants; entry->name != nullptr;
         ++entry, ++records) {
        records->category = static_cast<std::int32_t>(entry->category);
        copyString(records->name, entry->name);
        records->value = entry->value;
        copyString(records->description, entry->description);
    }
}

// One record per function: the one-argument table, then two arguments, real and integer, three.
QV_API void qvGetBuiltInFunctions(BuiltInFunctionInfo* records)
{
    using namespace zuzizi;
    if (records == nullptr) return;
    records = listFunctions(kBuiltInFunctions1, records);
    records = listFunctions(kBuiltInFunctions2, records);
    records = listFunctions(kBuiltInFunctionsRealInt, records);
    (void)listFunctions(kBuiltInFunctions3, records);
}

// Any value is stored as given: 1 selects degrees, every other value radians.
QV_API int32_t qvSetAngleMode(int32_t mode)
{
    return zuzizi::runGuarded([mode](zuzizi::Workspace&) {
        zuzizi::context().settings.angleMode = mode;
        return zuzizi::ErrorCode::kOk;
    });
}

}  // extern "C"
