// A C++17 program built against the installed library with the flags pkg-config gives: a host
// function with a capture, a pack evaluated through the header-only interface, and an Error.
#include <cstdio>
#include <zuzizi/zuzizi.hpp>

int main()
{
    try {
        const double offset = 4.0;
        zuzizi::HostFunction shift("shift", [offset](double x) { return x + offset; });
        zuzizi::Pack pack("P");
        pack.add("a = 2; r = shift(a)*a; z = a/0");
        pack.evaluate("r");
        try {
            pack.evaluate("z");
        } catch (const zuzizi::Error& error) {
            std::printf("c++ pkg-config consumer: r = %.15G, error %d: %s\n", pack.value("r"),
                        static_cast<int>(error.code()), error.what());
            return 0;
        }
    } catch (const zuzizi::Error& error) {
        std::printf("unexpected error %d: %s\n", static_cast<int>(error.code()), error.what());
    }
    return 1;
}
