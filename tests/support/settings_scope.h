// Restores the calculation settings and clears the evaluation flags when a test ends.
#pragma once

#include "api/context.h"

namespace zuzizi {

class SettingsScope {
public:
    SettingsScope() : saved_(context().settings) {}
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;
    ~SettingsScope()
    {
        context().settings = saved_;
        context().stop.store(0);
        context().busy.store(0);
    }

private:
    Settings saved_;
};

}  // namespace zuzizi
