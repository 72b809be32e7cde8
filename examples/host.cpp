// A complete minimal C++ host: a host function that reads the host's own data, a user function
// that calls it, a pack evaluated through them (also its derivative and integral), a failing
// evaluation caught as an Error, and a host status passed back through the library.
#include <cstdio>
#include <map>
#include <string>
#include <zuzizi/zuzizi.hpp>

int main()
{
    // The host's data: a table of rates the expressions look up by index.
    const std::map<int, double> rates = {{1, 0.5}, {2, 1.5}};
    try {
        zuzizi::HostFunction rate("rate", [&rates](double index) {
            auto found = rates.find(static_cast<int>(index));
            // Host statuses start at kFirstHostStatus; the library never uses them.
            if (found == rates.end()) throw zuzizi::Error(zuzizi::kFirstHostStatus + 1);
            return found->second;
        });
        zuzizi::HostFunction cube("cube", [](double x) { return x * x * x; });
        zuzizi::declareFunction("cost(n, x) = rate(n) * x");
        zuzizi::Pack pack("example");
        pack.add("a = 2; c = cost(2, a); d = cube'(a); i = cube$(0, a)");
        pack.evaluate("i");
        for (const char* name : {"a", "c", "d", "i"}) {
            std::printf("%s = %.6G\n", name, pack.value(name));
        }
        pack.set("c = cost(3, a)");
        try {
            pack.evaluate("c");
        } catch (const zuzizi::Error& error) {
            std::printf("rate(3) gives status %d\n", static_cast<int>(error.code()));
        }
        zuzizi::deleteFunction("cost");  // rate is in use until cost is gone
    } catch (const zuzizi::Error& error) {
        std::fprintf(stderr, "host: status %d: %s\n", static_cast<int>(error.code()), error.what());
        return 1;
    }
    return 0;
}
