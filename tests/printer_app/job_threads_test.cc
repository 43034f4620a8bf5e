// SPDX-License-Identifier: Apache-2.0
// The gate every job thread passes before it runs its job: one thread for
// each job, one job thread at a time for each printer, and a job that
// ended while it waited is not started.
#include "printer_app/jobs/job_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using qv::printer_app::enter_job_thread;
using qv::printer_app::job_thread_entry;
using qv::printer_app::job_thread_gate;
using qv::printer_app::leave_job_thread;

const auto yes = [] { return true; };

TEST(JobThreads, AJobRunsOnceHowEverManyThreadsAreStartedForIt) {
  job_thread_gate gate;
  std::atomic<int> ran{0}, turned_away{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (enter_job_thread(gate, {1, 7}, yes) == job_thread_entry::runs) {
        ++ran;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        leave_job_thread(gate, 1);
      } else {
        ++turned_away;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(turned_away, 7);
}

TEST(JobThreads, APrintersNextJobWaitsForItsLastAndOtherPrintersDoNot) {
  job_thread_gate gate;
  ASSERT_EQ(enter_job_thread(gate, {1, 1}, yes), job_thread_entry::runs);
  std::atomic<bool> second_entered{false};
  std::thread second([&] {
    EXPECT_EQ(enter_job_thread(gate, {1, 2}, yes), job_thread_entry::runs);
    second_entered = true;
    leave_job_thread(gate, 1);
  });
  // Another printer's job goes in while printer 1 is busy.
  EXPECT_EQ(enter_job_thread(gate, {2, 1}, yes), job_thread_entry::runs);
  leave_job_thread(gate, 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(second_entered) << "two jobs of one printer ran at once";
  leave_job_thread(gate, 1);
  second.join();
  EXPECT_TRUE(second_entered);
}

TEST(JobThreads, AJobThatMayNotStartLeavesThePrinterFreeAndIsNotRunLater) {
  job_thread_gate gate;
  EXPECT_EQ(enter_job_thread(gate, {1, 1}, [] { return false; }), job_thread_entry::not_started);
  EXPECT_EQ(enter_job_thread(gate, {1, 1}, yes), job_thread_entry::had_a_thread);
  // The printer is free: its next job enters at once.
  EXPECT_EQ(enter_job_thread(gate, {1, 2}, yes), job_thread_entry::runs);
  leave_job_thread(gate, 1);
}

TEST(JobThreads, OnlyTheNewestStartedJobsAreRemembered) {
  job_thread_gate gate;
  gate.kept = 2;
  for (int job = 1; job <= 3; ++job) {
    ASSERT_EQ(enter_job_thread(gate, {1, job}, yes), job_thread_entry::runs);
    leave_job_thread(gate, 1);
  }
  EXPECT_EQ(gate.started.size(), 2u);
  EXPECT_EQ(enter_job_thread(gate, {1, 3}, yes), job_thread_entry::had_a_thread);
}

}  // namespace
