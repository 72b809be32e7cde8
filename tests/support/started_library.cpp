// Starts the library for the internal test programs, which are not loaded through the shared object.
#include <gtest/gtest.h>

#include "api/platform.h"

namespace {

class StartedLibrary : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(zuzizi::startUp()); }
    void TearDown() override { zuzizi::shutDown(); }
};

const auto* const kStartedLibrary = ::testing::AddGlobalTestEnvironment(new StartedLibrary);

}  // namespace
