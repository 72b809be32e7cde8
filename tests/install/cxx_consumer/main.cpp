// Evaluates a pack with a user function through the installed library and prints the values.
#include <zuzizi/zuzizi.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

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

}  // namespace

int main()
{
    if (qvDeclareFunction("f(x,y) = x^2 + y") != 0 || qvDeclarePack(0, "P") != 0 ||
        qvAddExpression(0, "P", "a = 2; b = a^2 + sin(30); r = f(a, 1)") != 0) {
        return 1;
    }
    if (qvEvaluateExpression(onEvaluated, 0, "P", "r") != 0) return 1;
    {
        std::unique_lock<std::mutex> lock(doneMutex);
        doneSignal.wait(lock, [] { return finished; });
    }
    double b = 0.0;
    double r = 0.0;
    if (finalStatus != 0 || qvGetValue(0, "P", "b", &b) != 0 || qvGetValue(0, "P", "r", &r) != 0) {
        return 1;
    }
    std::printf("c++ consumer: b = %.15G, r = %.15G\n", b, r);
    return 0;
}
