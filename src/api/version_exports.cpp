// The version export: the figures this library was built with, from the generated version header.
#include "zuzizi/zuzizi.h"

static_assert(ZUZIZI_VERSION_NUMBER ==
                  ZUZIZI_VERSION_MAJOR * 10000 + ZUZIZI_VERSION_MINOR * 100 + ZUZIZI_VERSION_PATCH,
              "the version number is built from its three parts");

extern "C" QV_API int32_t qvGetVersion(int32_t* number, const char** text)
{
    if (number != nullptr) *number = ZUZIZI_VERSION_NUMBER;
    if (text != nullptr) *text = ZUZIZI_VERSION_STRING;
    return QV_OK;
}
