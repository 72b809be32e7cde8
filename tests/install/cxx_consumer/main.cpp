// Evaluates a pack with a user function and a host function through the installed library: the C
// interface directly, then the header-only C++ interface; prints the values. First it checks that
// the CMake package, the header and the loaded library name the same version.
#include <zuzizi/zuzizi.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <zuzizi/zuzizi.hpp>

namespace {

std::mutex doneMutex;
std::condition_variable doneSignal;
bool finished = false;
int32_t finalStatus = -1;

void onEvaluated(int32_t status)
{
    std::lock_guard<std::mutex> lock(doneMutex);
    finalStatus = status;
    finished = true;
    doneSignal.notify_one();
}

// The C interface alone: b and r of "a = 2; b = a^2 + sin(30); r = f(a, 1)".
bool evaluateThroughC(double& b, double& r)
{
    if (qvDeclareFunction("f(x,y) = x^2 + y") != 0 || qvDeclarePack(0, "P") != 0 ||
        qvAddExpression(0, "P", "a = 2; b = a^2 + sin(30); r = f(a, 1)") != 0) {
        return false;
    }
    if (qvEvaluateExpression(onEvaluated, 0, "P", "r") != 0) return false;
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        doneSignal.wait(lock, [] { return finished; });
    }
    return finalStatus == 0 && qvGetValue(0, "P", "b", &b) == 0 && qvGetValue(0, "P", "r", &r) == 0;
}

}  // namespace

int main()
{
    int32_t number = -1;
    const char* text = "";
    if (qvGetVersion(&number, &text) != 0 || number != ZUZIZI_VERSION_NUMBER ||
        std::strcmp(text, ZUZIZI_VERSION_STRING) != 0 ||
        std::strcmp(ZUZIZI_PACKAGE_VERSION, ZUZIZI_VERSION_STRING) != 0) {
        std::printf("versions differ: package %s, header %s (%d), library %s (%d)\n",
                    ZUZIZI_PACKAGE_VERSION, ZUZIZI_VERSION_STRING, ZUZIZI_VERSION_NUMBER, text,
                    static_cast<int>(number));
        return 1;
    }
    double b = 0.0;
    double r = 0.0;
    if (!evaluateThroughC(b, r)) return 1;
    try {
        const double factor = 3.0;
        zuzizi::HostFunction triple("triple", [factor](double x) { return factor * x; });
        zuzizi::Pack pack("Q");
        pack.add("s = triple(f(2, 1))");
        pack.evaluate("s");
        std::printf("c++ consumer: b = %.15G, r = %.15G, s = %.15G\n", b, r, pack.value("s"));
    } catch (const zuzizi::Error& error) {
        std::printf("error %d: %s\n", static_cast<int>(error.code()), error.what());
        return 1;
    }
    return 0;
}
