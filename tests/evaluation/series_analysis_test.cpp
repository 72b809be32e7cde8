// The analysis of a series' programs: independent items, items that would see what an earlier one
// left, rand, host functions with and without the thread-safe flag, user functions, derivatives
// and integrals, and the variables a program still creates.
#include "evaluation/series_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluation/driver.h"
#include "workspace/host_functions.h"
#include "workspace/packs.h"
#include "workspace/statements.h"
#include "workspace/user_functions.h"

namespace zuzizi {
namespace {

double twice(const double* arguments, std::int32_t, void*, std::int32_t*)
{
    return 2 * arguments[0];
}

struct AnalysisCase {
    const char* text;
    const char* target;
    bool evaluateFirst;  // initial values, then up to the last statement: every variable exists
    SeriesPlan plan;
    std::vector<const char*> assigned;  // kParallel only
};

const AnalysisCase kCases[] = {
    {"x=1;y=x*2", "y", true, SeriesPlan::kParallel, {"x", "y"}},
    {"x=1;a=3;y=sin(x)*a;z=y+1", "z", true, SeriesPlan::kParallel, {"x", "a", "y", "z"}},
    // Only the prefix up to the target counts; what it reads but never assigns stays put.
    {"x=1;y=x*k;k=3", "y", true, SeriesPlan::kParallel, {"x", "y"}},
    {"x=1;y=x+n;n=y", "n", true, SeriesPlan::kSequential, {}},
    {"x=1;n=n+x", "n", true, SeriesPlan::kSequential, {}},
    {"x=1;y=x+rand(0,1)", "y", true, SeriesPlan::kSequential, {}},
    {"x=1;y=safe(x)", "y", true, SeriesPlan::kParallel, {"x", "y"}},
    {"x=1;y=plain(x)", "y", true, SeriesPlan::kSequential, {}},
    {"x=1;y=usesSafe(x)+c", "y", true, SeriesPlan::kParallel, {"x", "y"}},
    {"x=1;y=usesPlain(x)", "y", true, SeriesPlan::kSequential, {}},
    {"x=1;y=usesRand(x)", "y", true, SeriesPlan::kSequential, {}},
    {"x=1;y=plain'(x)", "y", true, SeriesPlan::kSequential, {}},
    {"x=1;y=usesSafe'(x)", "y", true, SeriesPlan::kParallel, {"x", "y"}},
    {"x=1;y=usesPlain$(0,x)", "y", true, SeriesPlan::kSequential, {}},
    {"x=1;y=sin$(0,x)", "y", true, SeriesPlan::kParallel, {"x", "y"}},
    {"x=1;y=rand'(x,2)", "y", true, SeriesPlan::kSequential, {}},
    // Never evaluated: the program still creates its variables.
    {"x=1;y=x*2", "y", false, SeriesPlan::kSettling, {}},
};

TEST(SeriesAnalysis, PlansFromThePrograms)
{
    Workspace workspace;
    ErrorCode status = ErrorCode::kOk;
    ASSERT_NE(declareHostFunction(workspace.packs, workspace.functionPacks, "safe",
                                  HostBinding{twice, nullptr, 1, true}, status),
              nullptr);
    ASSERT_NE(declareHostFunction(workspace.packs, workspace.functionPacks, "plain",
                                  HostBinding{twice, nullptr, 1}, status),
              nullptr);
    for (const char* declaration :
         {"usesSafe(u)=safe(u)+u", "usesPlain(u)=plain(u)*2", "usesRand(u)=u+rand(0,1)"}) {
        ASSERT_NE(
            declareUserFunction(workspace.functionPacks, declaration, PackKind::kFunction, status),
            nullptr)
            << declaration;
    }
    ASSERT_NE(declareUserFunction(workspace.functionPacks, "c()=usesSafe(2)", PackKind::kConstant,
                                  status),
              nullptr);
    for (const AnalysisCase& c : kCases) {
        SCOPED_TRACE(c.text);
        if (Pack* old = findPack(workspace.packs, 1, "")) deletePack(workspace.packs, *old);
        ASSERT_NE(
            createPack(workspace.packs, workspace.functionPacks, 1, "", PackKind::kHost, status),
            nullptr);
        ASSERT_TRUE(addStatements(workspace, 1, "", c.text, status));
        Pack& pack = *findPack(workspace.packs, 1, "");
        if (c.evaluateFirst) {
            for (const Expression& statement : pack.expressions) {
                ASSERT_TRUE(setInitialValue(workspace, 1, "", statement.name, 1.0, status));
            }
            const std::string last = pack.expressions.back().name;
            (void)evaluateToStatement(workspace, 1, "", last, status);  // rand may fail
        }
        const SeriesAnalysis analysis = analyseSeries(pack, workspace.functionPacks, c.target);
        EXPECT_EQ(static_cast<int>(analysis.plan), static_cast<int>(c.plan));
        if (c.plan != SeriesPlan::kParallel) continue;
        std::vector<std::string> names;
        for (const Symbol* symbol : analysis.assigned) names.push_back(symbol->name);
        EXPECT_EQ(names, std::vector<std::string>(c.assigned.begin(), c.assigned.end()));
    }
}

}  // namespace
}  // namespace zuzizi
