#pragma once
// Observers of a thread-safe model. Models call Notify after releasing their
// own lock; an observer may unsubscribe at any time, from any thread (from
// inside its own call too). Once Unsubscribe has returned the observer is
// never called again and no call of it is still running, so a window can
// unsubscribe in its destructor and be gone safely while workers notify.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kestrova {

template <typename Event>
class ObserverList {
 public:
  using Observer = std::function<void(const Event&)>;

  int Subscribe(Observer observer) {
    std::lock_guard lock(mutex_);
    int id = nextId_++;
    observers_.emplace_back(id, std::make_shared<Entry>(std::move(observer)));
    return id;
  }

  // Waits for calls of the observer running on other threads; a call on
  // this thread (the observer unsubscribing itself) goes on to its end.
  void Unsubscribe(int id) {
    std::shared_ptr<Entry> entry;
    {
      std::lock_guard lock(mutex_);
      auto found = std::find_if(observers_.begin(), observers_.end(), [id](const auto& e) { return e.first == id; });
      if (found == observers_.end()) {
        return;
      }
      entry = found->second;
      observers_.erase(found);
    }
    std::unique_lock lock(entry->mutex);
    entry->active = false;
    const std::thread::id self = std::this_thread::get_id();
    entry->idle.wait(lock, [&] {
      return std::all_of(entry->callers.begin(), entry->callers.end(), [&](std::thread::id t) { return t == self; });
    });
  }

  template <typename Events>
  void NotifyAll(const Events& events) const {
    if (events.empty()) {
      return;
    }
    for (const auto& entry : Targets()) {
      for (const Event& event : events) {
        if (!Call(*entry, event)) {
          break;
        }
      }
    }
  }

  void Notify(const Event& event) const {
    for (const auto& entry : Targets()) {
      Call(*entry, event);
    }
  }

 private:
  struct Entry {
    explicit Entry(Observer o) : observer(std::move(o)) {}
    Observer observer;
    std::mutex mutex;
    std::condition_variable idle;
    bool active = true;
    std::vector<std::thread::id> callers;  // threads inside the observer now
  };

  // False when the observer has been unsubscribed.
  static bool Call(Entry& entry, const Event& event) {
    const std::thread::id self = std::this_thread::get_id();
    {
      std::lock_guard lock(entry.mutex);
      if (!entry.active) {
        return false;
      }
      entry.callers.push_back(self);
    }
    entry.observer(event);
    {
      std::lock_guard lock(entry.mutex);
      entry.callers.erase(std::find(entry.callers.begin(), entry.callers.end(), self));
    }
    entry.idle.notify_all();
    return true;
  }

  std::vector<std::shared_ptr<Entry>> Targets() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Entry>> targets;
    for (const auto& entry : observers_) {
      targets.push_back(entry.second);
    }
    return targets;
  }

  mutable std::mutex mutex_;
  std::vector<std::pair<int, std::shared_ptr<Entry>>> observers_;
  int nextId_ = 1;
};

}  // namespace kestrova
