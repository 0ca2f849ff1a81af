#pragma once
// Starts the program's worker jobs and keeps track of them, so shutdown (and a
// test) can wait for them instead of leaving threads running over freed state.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace kestrova {

class Workers {
 public:
  Workers() = default;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  // Waits for every job still running.
  ~Workers();

  // Runs `job` on a thread of its own. Refused (false) once stopping.
  bool Start(std::string name, std::function<void()> job);

  // Waits until no job runs; false when `timeout` passed first.
  bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::hours(1));
  // Refuses new jobs from now on and waits up to `timeout` for running ones.
  bool Stop(std::chrono::milliseconds timeout);
  bool Stopping() const;
  std::size_t Running() const;

 private:
  void ReapFinished();

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  std::list<std::thread> threads_;
  std::list<std::thread::id> finished_;
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace kestrova
