#pragma once
// Observers of a thread-safe model. Models call Notify after releasing their
// own lock; an observer may unsubscribe at any time.
#include <functional>
#include <memory>
#include <mutex>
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
    observers_.emplace_back(id, std::make_shared<Observer>(std::move(observer)));
    return id;
  }

  void Unsubscribe(int id) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
  }

  template <typename Events>
  void NotifyAll(const Events& events) const {
    if (events.empty()) {
      return;
    }
    for (const auto& observer : Targets()) {
      for (const Event& event : events) {
        (*observer)(event);
      }
    }
  }

  void Notify(const Event& event) const {
    for (const auto& observer : Targets()) {
      (*observer)(event);
    }
  }

 private:
  std::vector<std::shared_ptr<Observer>> Targets() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Observer>> targets;
    for (const auto& entry : observers_) {
      targets.push_back(entry.second);
    }
    return targets;
  }

  mutable std::mutex mutex_;
  std::vector<std::pair<int, std::shared_ptr<Observer>>> observers_;
  int nextId_ = 1;
};

}  // namespace kestrova
