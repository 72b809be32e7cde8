// The version query: the header's macros, the loaded library's answer and the CMake project
// version (ZUZIZI_PROJECT_VERSION, given by the build) all name the same release.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

struct Parts {
    int major = -1;
    int minor = -1;
    int patch = -1;
};

// Reads "major.minor.patch" with nothing after it; parts stay -1 on a malformed text.
Parts parse(const std::string& text)
{
    Parts parts;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d.%d.%d%c", &parts.major, &parts.minor, &parts.patch,
                    &rest) != 3) {
        return Parts();
    }
    return parts;
}

TEST(Version, HeaderLibraryAndProjectAgree)
{
    const Parts project = parse(ZUZIZI_PROJECT_VERSION);
    ASSERT_GE(project.major, 0) << ZUZIZI_PROJECT_VERSION;
    EXPECT_EQ(ZUZIZI_VERSION_MAJOR, project.major);
    EXPECT_EQ(ZUZIZI_VERSION_MINOR, project.minor);
    EXPECT_EQ(ZUZIZI_VERSION_PATCH, project.patch);
    EXPECT_EQ(ZUZIZI_VERSION_NUMBER, project.major * 10000 + project.minor * 100 + project.patch);
    EXPECT_STREQ(ZUZIZI_VERSION_STRING, ZUZIZI_PROJECT_VERSION);

    int32_t number = -1;
    const char* text = nullptr;
    EXPECT_EQ(qvGetVersion(&number, &text), 0);
    EXPECT_EQ(number, ZUZIZI_VERSION_NUMBER);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, ZUZIZI_PROJECT_VERSION);
}

TEST(Version, NullOutputsAreSkipped)
{
    int32_t number = -1;
    const char* text = nullptr;
    EXPECT_EQ(qvGetVersion(nullptr, nullptr), 0);
    EXPECT_EQ(qvGetVersion(&number, nullptr), 0);
    EXPECT_EQ(number, ZUZIZI_VERSION_NUMBER);
    EXPECT_EQ(qvGetVersion(nullptr, &text), 0);
    EXPECT_STREQ(text, ZUZIZI_VERSION_STRING);
}

// Answers the version number the library gives on the evaluation thread, or -1 when the query
// fails there.
double versionOnWorker(const double*, int32_t, void*, int32_t*)
{
    int32_t number = -1;
    return qvGetVersion(&number, nullptr) == 0 ? number : -1.0;
}

class VersionWhileBusy : public EmptyWorkspace {
protected:
    void TearDown() override
    {
        (void)qvDeleteHostFunction("version");
        EmptyWorkspace::TearDown();
    }
};

TEST_F(VersionWhileBusy, AnsweredDuringAnEvaluation)
{
    ASSERT_EQ(qvDeclareHostFunction("version", 0, versionOnWorker, nullptr), 0);
    ASSERT_EQ(evaluateInFreshPack("P", "r = version"), 0);
    double value = 0.0;
    ASSERT_EQ(qvGetValue(0, "P", "r", &value), 0);
    EXPECT_EQ(value, ZUZIZI_VERSION_NUMBER);
}

}  // namespace
