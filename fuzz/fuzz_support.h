// Shared set-up of the fuzz programs: a started library with modest numerical settings.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "api/context.h"
#include "api/platform.h"
#include "workspace/pack.h"
#include "workspace/packs.h"
#include "workspace/user_functions.h"
#include "zuzizi/zuzizi.h"

namespace zuzizi::fuzz {

// Refinement stages per integral: enough to reach every branch of the three methods while one
// input stays fast even with a few integrals nested inside each other.
inline constexpr std::int32_t kIntegrationStages = 6;

// Starts the library once per process and applies the modest settings.
inline void startLibrary()
{
    static const bool started = [] {
        if (!startUp()) std::abort();
        for (std::int32_t method = 2; method >= 0; --method) {
            if (qvSetIntegrationMethod(method, 1e-5, kIntegrationStages, 4) != 0) std::abort();
        }
        if (qvSetDerivativeMethod(2, 0.001, 9) != 0) std::abort();
        if (qvSetDerivativeMethod(1, 0.0001, 0) != 0) std::abort();
        if (qvSetDerivativeMethod(0, 20.0, 0) != 0) std::abort();
        return true;
    }();
    (void)started;
}

// Removes every host pack, user function and user constant.
inline void resetWorkspace()
{
    Workspace& workspace = *context().workspace;
    deleteAllUserFunctions(workspace.packs, workspace.functionPacks, PackKind::kFunction);
    deleteAllUserFunctions(workspace.packs, workspace.functionPacks, PackKind::kConstant);
    while (!workspace.packs.empty()) deletePack(workspace.packs, workspace.packs.front());
    context().stop.store(0);
    context().busy.store(0);
}

// A status must be one of the catalogue's codes.
inline void checkStatus(std::int32_t status)
{
    static constexpr std::int32_t kCodes[] = {
        0,    1,    2,    3,    16,   17,   18,   256,  257,  258,  259,  260,  261,  262,
        263,  768,  769,  770,  771,  772,  773,  774,  775,  776,  777,  778,  780,  781,
        782,  1024, 1025, 1026, 1027, 1028, 1029, 1031, 1032, 1033, 1034, 1035, 1036, 1038,
        1039, 1280, 1281, 1282, 1284, 1285, 1286, 1287, 1288, 1289, 1290, 1291, 1292, 1301,
        1302, 1304, 1305, 1306, 1317, 1318, 1319, 1320, 1321, 1360, 1361, 1362, 1363, 1364,
        1365, 1366, 1536, 1537, 1538, 1539, 1540, 1541, 1542, 1543, 1544, 1545, 1616, 1617,
        1618, 1619, 1620, 1621, 1622, 1623, 1624,
    };
    for (std::int32_t code : kCodes) {
        if (code == status) return;
    }
    std::abort();
}

}  // namespace zuzizi::fuzz
