// Prints the library's status text of each code given, one a line, for the calculator's tests.
#include <zuzizi/zuzizi.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* text = qvGetStatusText(static_cast<int>(std::strtol(argv[i], nullptr, 10)));
        std::printf("%s\n", text != nullptr ? text : "");
    }
    return 0;
}
