// Worker threads for the work that must not hold up the connection loop
// (password hashes, store writes). A job may wait for its time: the delay of a
// throttled login costs no thread while it runs down.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace serviced {

class JobPool {
public:
  // cancelled: the pool is stopping and the job should only let its caller go.
  using Job = std::function<void(bool cancelled)>;

  explicit JobPool(std::size_t threads);
  ~JobPool();
  JobPool(const JobPool&) = delete;
  JobPool& operator=(const JobPool&) = delete;

  // Runs job at notBefore or later. After Stop() the job runs at once, cancelled.
  void Post(Job job, std::chrono::steady_clock::time_point notBefore = {});
  // Lets running jobs finish, runs the waiting ones cancelled, joins the threads.
  void Stop();

private:
  struct Waiting {
    std::chrono::steady_clock::time_point due;
    std::uint64_t order;
    mutable Job job;
    bool operator>(const Waiting& other) const {
      return due != other.due ? due > other.due : order > other.order;
    }
  };
  void Work();

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::priority_queue<Waiting, std::vector<Waiting>, std::greater<>> m_waiting;
  std::uint64_t m_posted = 0;
  bool m_stopping = false;
  std::vector<std::thread> m_threads;
};

} // namespace serviced
