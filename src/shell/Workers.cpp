#include "shell/Workers.h"

#include <algorithm>

namespace kestrova {

Workers::~Workers() {
  WaitIdle();
  std::lock_guard lock(mutex_);
  for (std::thread& t : threads_) {
    if (t.joinable()) {
      t.join();
    }
  }
}

bool Workers::Start(std::string name, std::function<void()> job) {
  (void)name;
  std::lock_guard lock(mutex_);
  if (stopping_) {
    return false;
  }
  ReapFinished();
  ++running_;
  threads_.emplace_back([this, job = std::move(job)] {
    try {
      job();
    } catch (...) {
      // A job's failure is its own to report; it must not end the program.
    }
    std::lock_guard done(mutex_);
    finished_.push_back(std::this_thread::get_id());
    --running_;
    idle_.notify_all();
  });
  return true;
}

void Workers::ReapFinished() {
  // Joins threads that have said they are done; called with the lock held.
  for (auto id = finished_.begin(); id != finished_.end();) {
    auto thread = std::find_if(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == *id; });
    if (thread != threads_.end()) {
      thread->join();
      threads_.erase(thread);
    }
    id = finished_.erase(id);
  }
}

bool Workers::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

bool Workers::Stop(std::chrono::milliseconds timeout) {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  return WaitIdle(timeout);
}

bool Workers::Stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

std::size_t Workers::Running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

}  // namespace kestrova
