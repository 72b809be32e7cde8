// The status texts and their export; the catalogue lives in status_texts.def.
#include "api/status_texts.h"

#include "base/error_code.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi {
namespace {

// Each catalogue line must carry the value of its public constant.
#define ZUZIZI_STATUS(code, name, text) static_assert((code) == (name), #name);
#include "api/status_texts.def"
#undef ZUZIZI_STATUS

}  // namespace

const char* statusText(std::int32_t code) noexcept
{
    switch (code) {
#define ZUZIZI_STATUS(value, name, text) \
    case (value): return text;
#include "api/status_texts.def"
#undef ZUZIZI_STATUS
    default: return "unknown status";
    }
}

}  // namespace zuzizi

extern "C" QV_API const char* qvGetStatusText(int32_t code) { return zuzizi::statusText(code); }
