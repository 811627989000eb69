/*
 * Runs posted jobs on a fixed set of worker threads, each job not before its due time. Post queues
 * a job under m_mutex, and Work runs the top job once it is due. Stop joins the workers and then
 * runs every queued job with true.
 */
#include "server/JobPool.h"

namespace serviced {

JobPool::JobPool(std::size_t threads) {
  // A count of zero is raised to one so that posted jobs still run.
  for (std::size_t i = 0; i < (threads > 0 ? threads : 1); ++i) m_threads.emplace_back([this] { Work(); });
}

JobPool::~JobPool() { Stop(); }

void JobPool::Post(Job job, std::chrono::steady_clock::time_point notBefore) {
  {
    std::lock_guard lock(m_mutex);
    if (!m_stopping) {
      m_waiting.push(Waiting{notBefore, m_posted++, std::move(job)});
      m_changed.notify_one();
      return;
    }
  }
  // Once stopping has begun, the job runs at once on the posting thread, with true and outside the
  // lock.
  job(true);
}

void JobPool::Work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    if (m_stopping) return;
    if (m_waiting.empty()) {
      m_changed.wait(lock);
      continue;
    }
    const auto due = m_waiting.top().due;
    // The top job is not due yet, so the worker sleeps until its time or until Post wakes it.
    if (due > std::chrono::steady_clock::now()) {
      m_changed.wait_until(lock, due);
      continue;
    }
    Job job = std::move(m_waiting.top().job);
    m_waiting.pop();
    // An earlier job may have arrived meanwhile that another thread should take.
    if (!m_waiting.empty()) m_changed.notify_one();
    lock.unlock();
    job(false);
    lock.lock();
  }
}

void JobPool::Stop() {
  {
    std::lock_guard lock(m_mutex);
    // A second Stop, such as the destructor's after an explicit one, returns at once.
    if (m_stopping && m_threads.empty()) return;
    m_stopping = true;
  }
  m_changed.notify_all();
  for (std::thread& thread : m_threads) thread.join();
  m_threads.clear();
  std::unique_lock lock(m_mutex);
  while (!m_waiting.empty()) {
    Job job = std::move(m_waiting.top().job);
    m_waiting.pop();
    lock.unlock();
    job(true);
    lock.lock();
  }
}

} // namespace serviced
