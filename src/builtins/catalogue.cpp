// Built-in tables (filled in as the function families land).
#include "builtins/catalogue.h"

namespace zuzizi {

const BuiltInConstantEntry kBuiltInConstants[] = {
    {BuiltInCategory::kOthers, nullptr, 0.0, nullptr},
};
const BuiltInFunctionEntry<BuiltInFn1> kBuiltInFunctions1[] = {
    {BuiltInCategory::kOthers, nullptr, nullptr, nullptr},
};
const BuiltInFunctionEntry<BuiltInFn2> kBuiltInFunctions2[] = {
    {BuiltInCategory::kOthers, nullptr, nullptr, nullptr},
};
const BuiltInFunctionEntry<BuiltInFnRealInt> kBuiltInFunctionsRealInt[] = {
    {BuiltInCategory::kOthers, nullptr, nullptr, nullptr},
};
const BuiltInFunctionEntry<BuiltInFn3> kBuiltInFunctions3[] = {
    {BuiltInCategory::kOthers, nullptr, nullptr, nullptr},
};

}  // namespace zuzizi
