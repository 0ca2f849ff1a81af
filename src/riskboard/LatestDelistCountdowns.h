#pragma once
// The countdowns the desktop fetched last, shared between the worker that
// fetches them and whoever reads them (the detail panel on the window
// thread): a reader takes the whole answer in one step and never sees half
// of a newer one.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "riskboard/DelistCountdowns.h"

namespace kestrova {

class LatestDelistCountdowns {
 public:
  void Set(DelistCountdowns countdowns) {
    auto fresh = std::make_shared<const DelistCountdowns>(std::move(countdowns));
    std::lock_guard lock(mutex_);
    latest_ = std::move(fresh);
  }

  // Empty (day "") until a fetch has brought an answer.
  std::shared_ptr<const DelistCountdowns> Get() const {
    std::lock_guard lock(mutex_);
    return latest_;
  }

  // The detail panel's lines for `code`: the face-value countdown, then the
  // market-value one, each only while that run lasts.
  std::vector<std::string> Lines(std::string_view code) const {
    std::shared_ptr<const DelistCountdowns> countdowns = Get();
    std::vector<std::string> lines;
    for (std::string line : {FaceCountdownLine(*countdowns, code), ValueCountdownLine(*countdowns, code)}) {
      if (!line.empty()) {
        lines.push_back(std::move(line));
      }
    }
    return lines;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const DelistCountdowns> latest_ = std::make_shared<const DelistCountdowns>();
};

}  // namespace kestrova
