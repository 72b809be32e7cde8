// Series shared over several threads, through the public interface: bit-identical to the series in
// sequence on random packs (results, statuses and what the pack holds afterwards), the cases that
// stay on one thread, a stop that reaches every thread, and the thread-count and host-function
// flag exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/evaluation_reports.h"
#include "zuzizi/zuzizi.h"

namespace {

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The threads a host function was called from. With `meet` set, a call after the first
// kMeetAfter ones (the first items run alone) waits, 10 s at most, until a second thread has
// called too, so that a series that is shared out is seen to be so however slowly its threads
// start.
constexpr int kMeetAfter = 2000;

struct Probe {
    std::mutex mutex;
    std::condition_variable arrived;
    std::set<std::thread::id> threads;
    bool meet = false;
    bool gaveUp = false;
    int calls = 0;

    void reset(bool meetAnother)
    {
        std::lock_guard lock(mutex);
        threads.clear();
        meet = meetAnother;
        gaveUp = false;
        calls = 0;
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return threads.size();
    }
};

Probe safeProbe;
Probe unsafeProbe;

double probeCall(const double* arguments, int32_t, void* userData, int32_t*)
{
    Probe& probe = *static_cast<Probe*>(userData);
    std::unique_lock lock(probe.mutex);
    probe.threads.insert(std::this_thread::get_id());
    probe.arrived.notify_all();
    if (probe.meet && !probe.gaveUp && ++probe.calls > kMeetAfter &&
        !probe.arrived.wait_for(lock, std::chrono::seconds(10),
                                [&] { return probe.threads.size() >= 2; })) {
        probe.gaveUp = true;
    }
    return arguments[0] * 0.5 + 1.0;
}

double halfPlusOne(const double* arguments, int32_t, void*, int32_t*)
{
    return arguments[0] * 0.5 + 1.0;
}

double minusOne(const double* arguments, int32_t, void*, int32_t* status)
{
    if (arguments[0] > 1e100) *status = 65536;  // the host's own failure
    return arguments[0] - 1.0;
}

// The arrays of one series.
struct Series {
    std::vector<double> values;
    std::vector<double> results;
    std::vector<int32_t> statuses;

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
};

int32_t runSeries(Series& series, const char* pack, const char* target, const char* variable)
{
    reports.clear();
    const int32_t started = series.start(pack, target, variable);
    EXPECT_EQ(started, 0);
    if (started != 0) return started;
    EXPECT_TRUE(reports.waitFor(1));
    const std::vector<int32_t> seen = reports.snapshot();
    EXPECT_EQ(seen.size(), 1u);
    return seen.empty() ? -1 : seen.front();
}

class ParallelSeries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(qvDeleteAllPacks(), 0);
        ASSERT_EQ(qvDeleteAllFunctions(), 0);
        ASSERT_EQ(qvDeleteAllConstants(), 0);
        ASSERT_EQ(
            qvDeclareHostFunctionWithFlags("hp", 1, probeCall, &safeProbe, QV_HOST_THREAD_SAFE), 0);
        ASSERT_EQ(qvDeclareHostFunction("hq", 1, probeCall, &unsafeProbe), 0);
        ASSERT_EQ(
            qvDeclareHostFunctionWithFlags("hs", 1, halfPlusOne, nullptr, QV_HOST_THREAD_SAFE), 0);
        ASSERT_EQ(qvDeclareHostFunction("hu", 1, minusOne, nullptr), 0);
        reports.clear();
    }
    void TearDown() override
    {
        EXPECT_EQ(qvSetSeriesThreads(1), 0);
        EXPECT_EQ(qvDeleteAllPacks(), 0);
        EXPECT_EQ(qvDeleteAllFunctions(), 0);
        EXPECT_EQ(qvDeleteAllConstants(), 0);
        for (const char* name : {"hp", "hq", "hs", "hu"}) EXPECT_EQ(qvDeleteHostFunction(name), 0);
    }
};

// --- Random packs --------------------------------------------------------------------------------

class PackMaker {
public:
    explicit PackMaker(std::uint32_t seed) : random_(seed) {}

    // Statement names v0.. and the swept x, in a random order; texts over the names before them,
    // now and then a later one (read before this run assigns it), the built-ins, the user
    // functions f, g and constant c, the host functions hs (thread-safe) and hu (not).
    std::vector<std::string> statements(int count, int& sweptAt)
    {
        std::vector<std::string> names;
        sweptAt = pick(count);
        for (int i = 0, v = 0; i < count; ++i) {
            std::string name = "x";
            if (i != sweptAt) name = std::string("v").append(std::to_string(v++));
            names.push_back(name);
        }
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) {
            if (i == sweptAt) {
                texts.push_back("x=0");
                continue;
            }
            names_ = names;
            position_ = i;
            texts.push_back(names[i] + "=" + expression(3));
        }
        return texts;
    }

    std::vector<double> values(int count)
    {
        std::vector<double> out;
        std::uniform_real_distribution<double> spread(-4.0, 4.0);
        for (int i = 0; i < count; ++i) {
            const int kind = pick(20);
            if (kind == 0) {
                out.push_back(0.0);
            } else if (kind == 1) {
                out.push_back(1e200);
            } else if (kind == 2) {
                out.push_back(static_cast<double>(pick(9) - 4));
            } else {
                out.push_back(spread(random_));
            }
        }
        return out;
    }

    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

private:
    std::string leaf()
    {
        static const char* const kLiterals[] = {"2", "0.5", "3", "1E-3", "7", "PI"};
        const int kind = pick(10);
        if (kind < 3) return kLiterals[pick(6)];
        if (kind == 3) return "c";
        if (kind >= 4 && kind <= 5 && position_ + 1 < static_cast<int>(names_.size())) {
            return names_[static_cast<std::size_t>(
                position_ + 1 + pick(static_cast<int>(names_.size()) - position_ - 1))];
        }
        if (position_ == 0) return "x";
        return names_[static_cast<std::size_t>(pick(position_))];
    }

    std::string expression(int depth)
    {
        if (depth == 0 || pick(4) == 0) return leaf();
        static const char* const kOperators[] = {"+", "-", "*", "/", "^"};
        static const char* const kFunctions[] = {"sin",   "cos", "exp", "sqrt", "ln",
                                                 "gamma", "f",   "hs",  "hu"};
        // Built by appending: the order of the random choices is that of the text.
        std::string text;
        const int kind = pick(12);
        if (kind < 6) {
            text.append("(").append(expression(depth - 1)).append(kOperators[pick(5)]);
            return text.append(expression(depth - 1)).append(")");
        }
        if (kind < 10) {
            text.append(kFunctions[pick(9)]).append("(").append(expression(depth - 1));
            return text.append(")");
        }
        if (kind == 10) {
            text.append("g(").append(expression(depth - 1)).append(",");
            return text.append(expression(depth - 1)).append(")");
        }
        text.append(pick(2) == 0 ? "f'(" : "f$(0,").append(expression(depth - 1));
        return text.append(")");
    }

    std::mt19937 random_;
    std::vector<std::string> names_;
    int position_ = 0;
};

// Everything a host can read of the pack: each statement's value, then each again after one
// more evaluation through the last statement (which reads the swept statement's text).
struct Outcome {
    Series series;
    int32_t reported = -1;
    std::string saved;  // the workspace text right after the series
    std::vector<double> after;
    std::vector<double> again;
    int32_t againStatus = -1;
};

std::vector<double> readValues(const std::vector<std::string>& names)
{
    std::vector<double> values;
    for (const std::string& name : names) {
        double value = -7.0;
        EXPECT_EQ(qvGetValue(0, "R", name.c_str(), &value), 0) << name;
        values.push_back(value);
    }
    return values;
}

std::string savedWorkspace()
{
    int32_t size = 0;
    EXPECT_EQ(qvSaveWorkspace(nullptr, 0, &size), 0);
    std::string text(static_cast<std::size_t>(size), '\0');
    EXPECT_EQ(qvSaveWorkspace(text.data(), size, &size), 0);
    return text;
}

Outcome runRandomPack(const std::vector<std::string>& texts, const std::vector<std::string>& names,
                      bool initialise, const std::string& target, const std::vector<double>& values,
                      int32_t threads)
{
    Outcome outcome{Series(values), -1, {}, {}, {}, -1};
    // Declared afresh: their packs keep the arguments of their last call, which the saved
    // workspace shows.
    EXPECT_EQ(qvDeleteAllFunctions(), 0);
    EXPECT_EQ(qvDeleteAllConstants(), 0);
    EXPECT_EQ(qvDeclareFunction("f(u)=u*u/(1+u*u)+hs(u)"), 0);
    EXPECT_EQ(qvDeclareFunction("g(u,w)=u/w+f(w)"), 0);
    EXPECT_EQ(qvDeclareConstant("c=2.5"), 0);
    (void)qvDeletePack(0, "R");
    EXPECT_EQ(qvDeclarePack(0, "R"), 0);
    for (const std::string& text : texts) EXPECT_EQ(qvAddExpression(0, "R", text.c_str()), 0);
    // Initial values make every variable exist, so a statement may read a later one.
    if (initialise) {
        for (const std::string& name : names) {
            EXPECT_EQ(qvSetInitValue(0, "R", name.c_str(), 1.5), 0);
        }
    }
    EXPECT_EQ(qvSetSeriesThreads(threads), 0);
    outcome.reported = runSeries(outcome.series, "R", target.c_str(), "x");
    outcome.saved = savedWorkspace();
    outcome.after = readValues(names);
    outcome.againStatus = evaluateAndWait("R", names.back().c_str());
    outcome.again = readValues(names);
    return outcome;
}

void expectSameBits(const std::vector<double>& a, const std::vector<double>& b, const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameBits(a[i], b[i])) {
            ADD_FAILURE() << what << " " << i << ": " << a[i] << " vs " << b[i];
            return;
        }
    }
}

// On random packs and values, four threads give every result, status and value of the pack that
// one thread gives, bit for bit, the same saved workspace, and the same values once the pack is
// evaluated again afterwards.
TEST_F(ParallelSeries, RandomPacksMatchTheSequentialSeries)
{
    constexpr int kPacks = 40;
    constexpr int kItems = 4 * 1024 + 1;  // 1024 per thread after the first item
    PackMaker maker(20261225);
    for (int p = 0; p < kPacks; ++p) {
        int sweptAt = 0;
        const std::vector<std::string> texts = maker.statements(2 + maker.pick(5), sweptAt);
        std::vector<std::string> names;
        for (const std::string& text : texts) names.push_back(text.substr(0, text.find('=')));
        const std::string target =
            names[static_cast<std::size_t>(maker.pick(static_cast<int>(names.size())))];
        const bool initialise = maker.pick(2) == 0;
        const std::vector<double> values = maker.values(kItems);
        std::string all;
        for (const std::string& text : texts) all += text + ";";
        SCOPED_TRACE(all + " target " + target + (initialise ? " (initial values)" : ""));

        const Outcome one = runRandomPack(texts, names, initialise, target, values, 1);
        const Outcome four = runRandomPack(texts, names, initialise, target, values, 4);
        EXPECT_EQ(one.reported, 0);
        EXPECT_EQ(four.reported, 0);
        expectSameBits(one.series.results, four.series.results, "result");
        EXPECT_EQ(one.series.statuses, four.series.statuses);
        expectSameBits(one.after, four.after, "value after the series");
        EXPECT_EQ(one.saved, four.saved);
        EXPECT_EQ(one.againStatus, four.againStatus);
        expectSameBits(one.again, four.again, "value after one more evaluation");
    }
}

// --- Which series are shared ---------------------------------------------------------------------

struct ShareCase {
    const char* name;
    const char* text;
    const char* target;
    const char* initialised;  // a statement given an initial value first, so its variable exists
    int32_t threads;
    int items;
    bool shared;
};

const ShareCase kShareCases[] = {
    {"reads only what it assigned", "x=0;a=2;y=hp(x)*a", "y", nullptr, 4, 8192, true},
    {"reads a statement beyond the target", "x=0;y=hp(x)*k;k=3", "y", "k", 4, 8192, true},
    {"reads what the previous item left", "x=0;y=hp(x)+n;n=y", "n", "n", 4, 8192, false},
    {"draws rand", "x=0;y=hp(x)+0*rand(0,1)", "y", nullptr, 4, 8192, false},
    {"reaches a host function not declared thread-safe", "x=0;y=hp(x)+hq(x)", "y", nullptr, 4, 8192,
     false},
    {"calls a user function that calls a thread-safe one", "x=0;y=f(x)", "y", nullptr, 4, 8192,
     true},
    {"calls a user function that reaches an unsafe one", "x=0;y=hp(x)+g(x)", "y", nullptr, 4, 8192,
     false},
    {"differentiates a user function", "x=0;y=f'(x)", "y", nullptr, 4, 8192, true},
    {"first item fails before a variable exists", "x=0;y=hp(x)+1/x;z=y", "z", nullptr, 4, 8192,
     true},
    {"one thread", "x=0;a=2;y=hp(x)*a", "y", nullptr, 1, 8192, false},
    {"fewer than 1024 items per thread", "x=0;a=2;y=hp(x)*a", "y", nullptr, 4, 1023, false},
};

// A series is shared exactly when no item can see what another left and the host allows it; the
// shared ones give what one thread gives.
TEST_F(ParallelSeries, SharedOnlyWhenItemsAreIndependent)
{
    ASSERT_EQ(qvDeclareFunction("f(u)=hp(u)*2"), 0);
    ASSERT_EQ(qvDeclareFunction("g(u)=hq(u)+1"), 0);
    for (const ShareCase& c : kShareCases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values;
        for (int i = 0; i < c.items; ++i) values.push_back(i * 0.25);
        Series reference(values);
        Series shared(values);
        for (Series* series : {&reference, &shared}) {
            (void)qvDeletePack(0, "S");
            ASSERT_EQ(qvDeclarePack(0, "S"), 0);
            ASSERT_EQ(qvAddExpression(0, "S", c.text), 0);
            if (c.initialised != nullptr) {
                ASSERT_EQ(qvSetInitValue(0, "S", c.initialised, 3.0), 0);
            }
            const bool isReference = series == &reference;
            ASSERT_EQ(qvSetSeriesThreads(isReference ? 1 : c.threads), 0);
            safeProbe.reset(!isReference && c.shared);
            EXPECT_EQ(runSeries(*series, "S", c.target, "x"), 0);
        }
        EXPECT_EQ(safeProbe.count() >= 2, c.shared) << safeProbe.count();
        expectSameBits(reference.results, shared.results, "result");
        EXPECT_EQ(reference.statuses, shared.statuses);
    }
}

// After a series whose last items fail part-way, the statements they did not reach hold what the
// last item that reached them gave, whichever thread ran it.
TEST_F(ParallelSeries, LeavesWhatTheLastItemToAssignEachValueGave)
{
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    ASSERT_EQ(qvAddExpression(0, "S", "x=0;a=hs(x)*3;b=sqrt(x);c=a+b"), 0);
    std::vector<double> values;
    for (int i = 0; i < 8192; ++i) values.push_back(i < 1500 ? i + 0.5 : -(i + 0.5));
    std::vector<std::vector<double>> held;
    for (int32_t threads : {1, 4}) {
        SCOPED_TRACE(threads);
        ASSERT_EQ(qvSetSeriesThreads(threads), 0);
        Series series(values);
        EXPECT_EQ(runSeries(series, "S", "c", "x"), 0);
        EXPECT_EQ(series.statuses[1499], 0);
        EXPECT_EQ(series.statuses[8191], 1026);
        std::vector<double> pack;
        for (const char* name : {"x", "a", "b", "c"}) {
            double value = 0.0;
            EXPECT_EQ(qvGetValue(0, "S", name, &value), 0);
            pack.push_back(value);
        }
        held.push_back(pack);
    }
    // a and x from the last item; b and c from item 1499, the last to reach them.
    const std::vector<double> expected = {-8191.5, (-8191.5 * 0.5 + 1.0) * 3, std::sqrt(1499.5),
                                          (1499.5 * 0.5 + 1.0) * 3 + std::sqrt(1499.5)};
    for (const std::vector<double>& pack : held) expectSameBits(pack, expected, "pack value");
}

// A stop reaches every thread: each thread is inside an integral that never settles, the stop
// ends them all, the callback receives 3 once, every item holds its value or NaN and 3, and the
// items done include some past the first one that never settles.
TEST_F(ParallelSeries, StopReachesEveryThread)
{
    ASSERT_EQ(qvSetIntegrationMethod(0, 2.220446049250313e-15, 60, 5), 0);
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    // An upper limit of 0 fails at once (limits not increasing); 1 integrates for ever.
    ASSERT_EQ(qvAddExpression(0, "S", "x=0;r=sqrt$(0,x)"), 0);
    std::vector<double> values(8192, 0.0);
    for (std::size_t i = 1000; i < values.size(); i += 100) values[i] = 1.0;
    ASSERT_EQ(qvSetSeriesThreads(4), 0);
    Series series(values);
    reports.clear();
    ASSERT_EQ(series.start("S", "r", "x"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    qvStopEvaluation();
    EXPECT_NE(qvGetNumPacks(), -1);  // idle again: no thread is left inside its integral
    EXPECT_EQ(reports.snapshot(), std::vector<int32_t>{3});
    bool donePastFirstEndless = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(std::isnan(series.results[i]));
        if (values[i] == 1.0) {
            EXPECT_EQ(series.statuses[i], 3);
        } else if (series.statuses[i] != 3) {
            EXPECT_EQ(series.statuses[i], 1544);
            donePastFirstEndless = donePastFirstEndless || i > 1000;
        }
    }
    EXPECT_TRUE(donePastFirstEndless);

    ASSERT_EQ(qvSetIntegrationMethod(1, 1e-05, 20, 5), 0);
    Series again({1.0, 4.0});
    EXPECT_EQ(runSeries(again, "S", "r", "x"), 0);
    EXPECT_EQ(again.statuses, (std::vector<int32_t>{0, 0}));
    EXPECT_NEAR(again.results[1], 16.0 / 3, 1e-4);
}

// Stops at any moment of a shared series (while threads start, copy the packs, run chunks or merge
// what they left) leave every item either as the sequential series gives it or NaN and 3, and the
// library idle and usable.
TEST_F(ParallelSeries, StopsAtAnyMoment)
{
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    ASSERT_EQ(qvAddExpression(0, "S", "x=0;a=hs(x);y=sin(a)*exp(-(x^2))/x"), 0);
    std::vector<double> values;
    for (int i = 0; i < 65536; ++i) values.push_back((i % 977) * 0.01);
    ASSERT_EQ(qvSetSeriesThreads(1), 0);
    Series reference(values);
    ASSERT_EQ(runSeries(reference, "S", "y", "x"), 0);
    ASSERT_EQ(qvSetSeriesThreads(4), 0);
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        Series series(values);
        reports.clear();
        ASSERT_EQ(series.start("S", "y", "x"), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        qvStopEvaluation();
        EXPECT_NE(qvGetNumPacks(), -1);
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (series.statuses[i] == 3) {
                EXPECT_TRUE(std::isnan(series.results[i])) << i;
                continue;
            }
            ASSERT_EQ(series.statuses[i], reference.statuses[i]) << i;
            ASSERT_TRUE(sameBits(series.results[i], reference.results[i])) << i;
        }
    }
    Series again(values);
    EXPECT_EQ(runSeries(again, "S", "y", "x"), 0);
    expectSameBits(reference.results, again.results, "result after the stops");
    EXPECT_EQ(reference.statuses, again.statuses);
}

// --- The exports ---------------------------------------------------------------------------------

TEST_F(ParallelSeries, ThreadCountExport)
{
    struct Case {
        int32_t count;
        int32_t status;
    };
    const Case cases[] = {{1, 0}, {4, 0}, {256, 0}, {-1, 783}, {257, 783}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ASSERT_EQ(qvSetSeriesThreads(1), 0);
        EXPECT_EQ(qvSetSeriesThreads(c.count), c.status);
        EXPECT_EQ(qvGetSeriesThreads(), c.status == 0 ? c.count : 1);
    }
    EXPECT_EQ(qvSetSeriesThreads(0), 0);
    const int32_t processors = qvGetSeriesThreads();
    EXPECT_GE(processors, 1);
    EXPECT_LE(processors, static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency())));

    // Guarded: refused while an evaluation runs, then the count stays.
    ASSERT_EQ(qvSetSeriesThreads(2), 0);
    ASSERT_EQ(qvSetIntegrationMethod(0, 2.220446049250313e-15, 60, 5), 0);
    ASSERT_EQ(qvDeclarePack(0, "S"), 0);
    ASSERT_EQ(qvAddExpression(0, "S", "x=1;slow=sqrt$(0,x)"), 0);
    reports.clear();
    ASSERT_EQ(qvEvaluateExpression(recordStatus, 0, "S", "slow"), 0);
    EXPECT_EQ(qvSetSeriesThreads(3), 2);
    EXPECT_EQ(qvSetSeriesThreads(-1), 2);
    EXPECT_EQ(qvGetSeriesThreads(), 2);
    qvStopEvaluation();
    ASSERT_EQ(qvSetIntegrationMethod(1, 1e-05, 20, 5), 0);
}

TEST_F(ParallelSeries, HostFunctionFlags)
{
    struct Case {
        const char* name;
        int32_t flags;
        int32_t status;
    };
    const Case cases[] = {
        {"plain", 0, 0},
        {"safe", QV_HOST_THREAD_SAFE, 0},
        {"unknown", 2, 1322},
        {"negative", -1, 1322},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qvDeclareHostFunctionWithFlags(c.name, 1, halfPlusOne, nullptr, c.flags),
                  c.status);
        if (c.status == 0) {
            EXPECT_EQ(qvDeleteHostFunction(c.name), 0);
        }
    }
    // The other checks are those of qvDeclareHostFunction, in its order.
    EXPECT_EQ(qvDeclareHostFunctionWithFlags("n", 1, nullptr, nullptr, QV_HOST_THREAD_SAFE), 1322);
    EXPECT_EQ(qvDeclareHostFunctionWithFlags("hp", 1, halfPlusOne, nullptr, 0), 256);
    EXPECT_EQ(qvDeclareHostFunctionWithFlags("sin", 1, halfPlusOne, nullptr, 0), 16);
}

}  // namespace
