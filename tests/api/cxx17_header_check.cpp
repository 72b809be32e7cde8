// The C++ interface builds as C++17, strictly: it is the oldest standard it promises.
#include "zuzizi/zuzizi.hpp"

int zuzizi_cxx17_header_check()
{
    zuzizi::HostFunction twice("twice", [](double x) { return 2 * x; });
    return twice.parameterCount();
}
