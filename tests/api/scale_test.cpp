// Large workspaces through the public interface: long call chains, long packs and many
// declarations, each within the suite's ordinary time and a modest amount of memory.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <string>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

constexpr int kCount = 10000;

std::string numbered(const char* prefix, int index)
{
    std::string name(prefix);
    name += std::to_string(index);
    return name;
}

// Bytes the process holds from the allocator.
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

class Scale : public EmptyWorkspace {};

// A thread sanitizer's memory grows with the square of the nesting, some 3 GB for a descent to
// the depth guard: under it the chain is not called beyond 2 000 deep.
#if defined(__SANITIZE_THREAD__)
constexpr bool kDescendToTheGuard = false;
#else
constexpr bool kDescendToTheGuard = true;
#endif

// Each link is declared before the next exists and is called once it does. The depth guard admits
// 10 000 nested user-function calls at most: a call 10 001 deep fails with 1 whatever the stack,
// and 2 000 deep fits the worker's stack in every build.
TEST_F(Scale, LongChainDeclaresEvaluatesAndGuardsItsBottom)
{
    ASSERT_EQ(qvDeclareFunction("d0(x)=x"), 0);
    for (int i = 1; i <= kCount; ++i) {
        std::string declaration = numbered("d", i);
        declaration.append("(x)=").append(numbered("d", i - 1)).append("(x)+1");
        ASSERT_EQ(qvDeclareFunction(declaration.c_str()), 0) << i;
    }
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "short=d99(1);deep=d1999(1);over=d10000(1)"), 0);
    ASSERT_EQ(evaluateAndWait("P", "deep"), 0);
    double value = 0;
    ASSERT_EQ(qvGetValue(0, "P", "short", &value), 0);
    EXPECT_EQ(value, 100);
    ASSERT_EQ(qvGetValue(0, "P", "deep", &value), 0);
    EXPECT_EQ(value, 2000);
    if (kDescendToTheGuard) {
        ASSERT_EQ(qvSetInitValue(0, "P", "over", -1), 0);
        EXPECT_EQ(evaluateAndWait("P", "over"), 1);
        ASSERT_EQ(qvGetValue(0, "P", "over", &value), 0);
        EXPECT_EQ(value, -1);
    }
    EXPECT_EQ(qvDeleteFunction("d0"), 1320);
    EXPECT_EQ(qvDeleteFunction("d9999"), 1320);
    EXPECT_EQ(qvDeleteFunction("d10000"), 0);
    EXPECT_EQ(qvGetNumFunctions(), kCount);
}

TEST_F(Scale, LongPackEvaluatesAndReadsBack)
{
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    std::string text = "s0=1";
    for (int i = 1; i < kCount; ++i) {
        text.append(";").append(numbered("s", i)).append("=").append(numbered("s", i - 1));
        text.append("+2");
    }
    ASSERT_EQ(qvAddExpression(0, "P", text.c_str()), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "last=s9999*1"), 0);
    ASSERT_EQ(evaluateAndWait("P", "last"), 0);
    for (int i : {0, 1, 5000, kCount - 1}) {
        double value = 0;
        ASSERT_EQ(qvGetValue(0, "P", numbered("s", i).c_str(), &value), 0);
        EXPECT_EQ(value, 1 + 2 * i) << i;
    }
}

// Every declaration used to enter its name into the table of every other one.
TEST_F(Scale, ManyDeclarationsTakeLittleMemory)
{
    const double before = heapBytes();
    for (int i = 0; i < kCount; ++i) {
        std::string declaration = numbered("e", i);
        declaration.append("(x)=x+1");
        ASSERT_EQ(qvDeclareFunction(declaration.c_str()), 0) << i;
    }
    EXPECT_LT(heapBytes() - before, 64.0 * 1024 * 1024);
    ASSERT_EQ(qvDeclarePack(0, "P"), 0);
    ASSERT_EQ(qvAddExpression(0, "P", "r=e0(1)+e9999(2)"), 0);
    ASSERT_EQ(evaluateAndWait("P", "r"), 0);
    double value = 0;
    ASSERT_EQ(qvGetValue(0, "P", "r", &value), 0);
    EXPECT_EQ(value, 5);
}

}  // namespace
