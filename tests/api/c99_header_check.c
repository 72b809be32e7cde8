/* Compiled as C99 with -pedantic-errors: the public header must stay plain C. */
#include <zuzizi/zuzizi.h>

static void onDone(int32_t status) { (void)status; }

int zuzizi_c99_header_check(void)
{
    BuiltInConstantInfo constant = {0, 0, 0.0, 0};
    BuiltInFunctionInfo function = {0, 0, 0};
    EvaluationCallback callback = onDone;
    (void)constant;
    (void)function;
    (void)callback;
    return QV_OK + QV_GRAY_NEGATIVE;
}
