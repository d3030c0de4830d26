// Runs the same work on several threads at once. The threads start together, so their work
// overlaps as much as the machine lets it; a failure on any of them fails the test, and an
// exception is reported instead of ending the process.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace threads_testing {

inline constexpr int kThreads = 4;

// Calls work(0) .. work(count - 1), each on a thread of its own, and waits for all of them.
inline void OnThreads(int count, const std::function<void(int)>& work) {
  std::latch start(count);
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    threads.emplace_back([&, index] {
      start.arrive_and_wait();
      try {
        work(index);
      } catch (const std::exception& failure) {
        ADD_FAILURE() << "thread " << index << ": " << failure.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace threads_testing
