/* A C99 program built against the installed library with the flags pkg-config gives: converts
 * a numeral and counts the built-in catalogue, which needs no evaluation thread. */
#include <stdio.h>

#include <zuzizi/zuzizi.h>

int main(void)
{
    char binary[65];
    char gray[33];
    int32_t status = qvBaseNumConvers("FF", 16, binary, 2, 8);
    if (status != QV_OK) return 1;
    status = qvGrayConversion("1011", gray, 2, 0);
    if (status != QV_OK) return 1;
    printf("c consumer: FF = %s, gray(1011) = %s, %d functions, %d constants\n", binary, gray,
           (int)qvGetNumBuiltInFunctions(), (int)qvGetNumBuiltInConstants());
    return 0;
}
