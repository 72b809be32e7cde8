// What the public-interface tests share for evaluations: a recorder of every callback, and a
// synchronous evaluation that waits for its one report.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "zuzizi/zuzizi.h"

// Every callback the library makes, with the thread it came from.
class Reports {
public:
    void record(int32_t status)
    {
        std::lock_guard lock(mutex_);
        statuses_.push_back(status);
        threads_.push_back(std::this_thread::get_id());
        arrived_.notify_all();
    }

    // Waits until `count` reports have arrived. The limit only keeps a lost callback from hanging
    // the test; no result depends on timing.
    bool waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::minutes(5),
                                 [&] { return statuses_.size() >= count; });
    }

    std::vector<int32_t> snapshot()
    {
        std::lock_guard lock(mutex_);
        return statuses_;
    }

    std::thread::id lastThread()
    {
        std::lock_guard lock(mutex_);
        return threads_.empty() ? std::thread::id() : threads_.back();
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        statuses_.clear();
        threads_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<int32_t> statuses_;
    std::vector<std::thread::id> threads_;
};

inline Reports reports;

inline void recordStatus(int32_t status)
{
    reports.record(status);
}

// Evaluates the pack named `pack` up to `target` and waits for the one report of that evaluation.
// The evaluation is expected to start; the status of a refused start is returned as it is.
inline int32_t evaluateAndWait(const char* pack, const char* target)
{
    reports.clear();
    const int32_t started = qvEvaluateExpression(recordStatus, 0, pack, target);
    EXPECT_EQ(started, 0) << "the evaluation did not start";
    if (started != 0) return started;
    EXPECT_TRUE(reports.waitFor(1));
    std::vector<int32_t> statuses = reports.snapshot();
    EXPECT_EQ(statuses.size(), 1u);
    return statuses.empty() ? -1 : statuses.front();
}

// A test that starts and ends with no pack, user function or constant in the workspace.
class EmptyWorkspace : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void clear()
    {
        ASSERT_EQ(qvDeleteAllPacks(), 0);
        ASSERT_EQ(qvDeleteAllFunctions(), 0);
        ASSERT_EQ(qvDeleteAllConstants(), 0);
    }
};

// Makes `statements` the only pack, named `pack`, and evaluates it up to `target`.
inline int32_t evaluateInFreshPack(const char* pack, const char* statements,
                                   const char* target = "r")
{
    EXPECT_EQ(qvDeleteAllPacks(), 0);
    EXPECT_EQ(qvDeclarePack(0, pack), 0);
    const int32_t added = qvAddExpression(0, pack, statements);
    EXPECT_EQ(added, 0) << "statements refused";
    return added != 0 ? added : evaluateAndWait(pack, target);
}
