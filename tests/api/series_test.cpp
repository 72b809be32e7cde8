// Series evaluation through the public interface: per-item values and statuses, refusals before
// the first item, refusals of the call itself, and a stop in the middle.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double valueOf(const char* pack, const char* name)
{
    double value = kNaN;
    EXPECT_EQ(qvGetValue(0, pack, name, &value), 0) << name;
    return value;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The arrays of one series; results and statuses start as markers that no item writes.
struct Series {
    explicit Series(std::vector<double> input)
        : values(std::move(input)), results(values.size(), -7.0), statuses(values.size(), -7)
    {
    }
    int32_t start(const char* pack, const char* target, const char* variable)
    {
        return qvEvaluateSeries(recordStatus, 0, pack, target, variable, values.data(),
                                static_cast<int32_t>(values.size()), results.data(),
                                statuses.data());
    }
    std::vector<double> values;
    std::vector<double> results;
    std::vector<int32_t> statuses;
};

// Starts the series and waits for its one report.
int32_t runSeries(Series& series, const char* pack, const char* target, const char* variable)
{
    reports.clear();
    const int32_t started = series.start(pack, target, variable);
    EXPECT_EQ(started, 0);
    if (started != 0) return started;
    EXPECT_TRUE(reports.waitFor(1));
    std::vector<int32_t> statuses = reports.snapshot();
    EXPECT_EQ(statuses.size(), 1u);
    return statuses.empty() ? -1 : statuses.front();
}

class SeriesEvaluation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qvDeleteAllPacks(), 0);
        reports.clear();
    }
    void TearDown() override { EXPECT_EQ(qvDeleteAllPacks(), 0); }
};

// Each item equals what qvSetExpressionCte and an evaluation give on a copy of the pack, bit for
// bit: the variable goes through its number text (0.1+0.2 is written as 0.3), a failing item
// leaves NaN and its status, and the series goes on.
TEST_F(SeriesEvaluation, ItemsMatchSetThenEvaluate)
{
    const char* text = "x=0;y=x*3;r=sqrt(y)+1/x;z=r";
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    ASSERT_EQ(qvAddExpression(0, "S", text), 0);
    ASSERT_EQ(qvDeclarePack(0, "Ref"), 0);
    ASSERT_EQ(qvAddExpression(0, "Ref", text), 0);
    Series series({2.0, 0.0, -4.0, 0.1 + 0.2, 1e308, 1.0 / 3, 7.0});
    EXPECT_EQ(runSeries(series, "S", "r", "x"), 0);

    const std::vector<int32_t> expected = {0, 1027, 1026, 0, 1025, 0, 0};
    for (std::size_t i = 0; i < series.values.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(qvSetExpressionCte(0, "Ref", "x", series.values[i]), 0);
        const int32_t status = evaluateAndWait("Ref", "r");
        EXPECT_EQ(status, expected[i]);
        EXPECT_EQ(series.statuses[i], status);
        if (status == 0) {
            EXPECT_TRUE(sameBits(series.results[i], valueOf("Ref", "r"))) << series.results[i];
        } else {
            EXPECT_TRUE(std::isnan(series.results[i]));
        }
    }
    // The variable keeps the last value; statements past the target are not evaluated.
    EXPECT_EQ(valueOf("S", "x"), 7.0);
    EXPECT_EQ(valueOf("S", "z"), 0.0);
}

// A series that cannot start evaluates nothing and writes nothing; the first refusal in the order
// pack, target, variable, values is reported.
TEST_F(SeriesEvaluation, RefusedStartsEvaluateNothing)
{
    struct Case {
        const char* pack;
        const char* target;
        const char* variable;
        std::vector<double> values;
        int32_t status;
    };
    const std::string tooLong(129, 'x');
    const std::vector<Case> cases = {
        {"Missing", "nope", "nope", {kNaN}, 257},
        {tooLong.c_str(), "r", "x", {1.0}, 257},
        {"S", "nope", "nope", {kNaN}, 773},
        {"S", "r", "nope", {kNaN}, 773},
        {"S", tooLong.c_str(), "x", {1.0}, 773},
        {"S", "r", tooLong.c_str(), {1.0}, 773},
        {"S", "r", "x", {1.0, kNaN, kInf}, 1026},
        {"S", "r", "x", {1.0, kInf, kNaN}, 1025},
        {"S", "r", "x", {2.0, -kInf}, 1024},
    };
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    ASSERT_EQ(qvAddExpression(0, "S", "x=5;r=x+n;n=n+1"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Series series(c.values);
        EXPECT_EQ(runSeries(series, c.pack, c.target, c.variable), c.status);
        EXPECT_EQ(series.results, std::vector<double>(c.values.size(), -7.0));
        EXPECT_EQ(series.statuses, std::vector<int32_t>(c.values.size(), -7));
        EXPECT_EQ(valueOf("S", "x"), 0.0);  // never evaluated, never set
        EXPECT_EQ(valueOf("S", "r"), 0.0);
    }
}

// Refusals of the call itself come back at once and no callback follows; an empty series needs
// no arrays and reports 0.
TEST_F(SeriesEvaluation, ArgumentsAreCheckedBeforeTheRequest)
{
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    ASSERT_EQ(qvAddExpression(0, "S", "x=5;r=x+1"), 0);
    double value = 1.0;
    double result = 0.0;
    int32_t status = 0;
    struct Case {
        const char* name;
        const double* values;
        int32_t count;
        double* results;
        int32_t* statuses;
    };
    const Case refused[] = {
        {"negative count", &value, -1, &result, &status},
        {"no values", nullptr, 1, &result, &status},
        {"no results", &value, 1, nullptr, &status},
        {"no statuses", &value, 1, &result, nullptr},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qvEvaluateSeries(recordStatus, 0, "S", "r", "x", c.values, c.count, c.results,
                                   c.statuses),
                  783);
        // Nothing is running: an evaluation starts at once.
        EXPECT_EQ(evaluateAndWait("S", "r"), 0);
    }
    EXPECT_EQ(valueOf("S", "r"), 6.0);

    reports.clear();
    ASSERT_EQ(qvEvaluateSeries(recordStatus, 0, "S", "r", "x", nullptr, 0, nullptr, nullptr), 0);
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_EQ(reports.snapshot(), std::vector<int32_t>{0});
    EXPECT_EQ(valueOf("S", "x"), 5.0);
}

// A series shares the busy flag with evaluations, both ways.
TEST_F(SeriesEvaluation, BusyBothWays)
{
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    ASSERT_EQ(qvAddExpression(0, "S", "x=5;r=x+1"), 0);
    ASSERT_EQ(qvSetIntegrationMethod(0, 2.220446049250313e-15, 60, 5), 0);
    ASSERT_EQ(qvAddExpression(0, "S", "slow=sqrt$(0,x)"), 0);
    Series series({1.0, 2.0});
    ASSERT_EQ(series.start("S", "slow", "x"), 0);
    EXPECT_EQ(qvEvaluateExpression(recordStatus, 0, "S", "r"), 2);
    EXPECT_EQ(series.start("S", "r", "x"), 2);
    EXPECT_EQ(qvSetExpressionCte(0, "S", "x", 3.0), 2);
    qvStopEvaluation();
    ASSERT_EQ(qvSetIntegrationMethod(1, 1e-05, 20, 5), 0);

    ASSERT_EQ(qvDeclarePack(0, "Slow"), 0);
    std::string sum = "=1";
    for (int i = 0; i < 20000; ++i) sum += "+1";
    for (int i = 0; i < 40; ++i) {
        std::string statement = std::to_string(i);
        statement.insert(0, 1, 's');
        statement += sum;
        ASSERT_EQ(qvAddExpression(0, "Slow", statement.c_str()), 0);
    }
    reports.clear();
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "Slow", "s39"), 0);
    Series refused({1.0});
    EXPECT_EQ(refused.start("S", "r", "x"), 2);
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_EQ(refused.statuses, std::vector<int32_t>{-7});
}

// A stop ends the series: the callback receives 3 once, from the stop; the items done keep their
// results, every later one holds NaN and 3, and the next request runs as usual. The third item's
// integral never settles, so the series is still running when the stop comes.
TEST_F(SeriesEvaluation, StopInTheMiddle)
{
    ASSERT_EQ(qvSetIntegrationMethod(0, 2.220446049250313e-15, 60, 5), 0);
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    // An upper limit of 0 fails at once (limits not increasing); 1 integrates for ever.
    ASSERT_EQ(qvAddExpression(0, "S", "x=0;r=sqrt$(0,x)"), 0);
    Series series({0.0, 0.0, 1.0, 0.0, 0.0});
    reports.clear();
    ASSERT_EQ(series.start("S", "r", "x"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    qvStopEvaluation();
    EXPECT_EQ(reports.snapshot(), std::vector<int32_t>{3});
    for (std::size_t i = 0; i < series.values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(std::isnan(series.results[i]));
        // The first two are done unless the stop came before them.
        if (i >= 2 || series.statuses[i] != 3) {
            EXPECT_EQ(series.statuses[i], i < 2 ? 1544 : 3);
        }
    }

    ASSERT_EQ(qvSetIntegrationMethod(1, 1e-05, 20, 5), 0);
    Series again({1.0, 4.0});
    EXPECT_EQ(runSeries(again, "S", "r", "x"), 0);
    EXPECT_EQ(again.statuses, (std::vector<int32_t>{0, 0}));
    EXPECT_NEAR(again.results[1], 16.0 / 3, 1e-4);
}

// Plain arithmetic never polls the stop flag; a long series of it is still stopped between items.
TEST_F(SeriesEvaluation, StopBetweenItems)
{
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    ASSERT_EQ(qvAddExpression(0, "S", "x=0;r=x*x"), 0);
    std::vector<double> values(1000000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i);
    Series series(values);
    reports.clear();
    ASSERT_EQ(series.start("S", "r", "x"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    qvStopEvaluation();
    // Either the stop was seen between two items, or the whole series ended first and reported.
    std::vector<int32_t> seen = reports.snapshot();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 3);
    std::size_t done = 0;
    while (done < values.size() && series.statuses[done] == 0) ++done;
    EXPECT_EQ(seen.size(), done == values.size() ? 2u : 1u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i < done) {
            ASSERT_EQ(series.results[i], values[i] * values[i]) << i;
        } else {
            ASSERT_EQ(series.statuses[i], 3) << i;
            ASSERT_TRUE(std::isnan(series.results[i])) << i;
        }
    }
}

}  // namespace
