#include "common/ListSort.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "common/Gbk.h"
#include "common/MarketTime.h"
#include "common/TextHelpers.h"

namespace kestrova {
namespace {

constexpr double kTolerance = 1e-7;

std::vector<std::size_t> NumberOrder(const std::vector<std::string>& keys) {
  std::vector<double> values(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    values[i] = LeadingNumber(keys[i]);
  }
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
  // Values within the tolerance of their neighbour form one run of equals;
  // inside a run the current order stands.
  std::size_t runStart = 0;
  for (std::size_t i = 1; i <= order.size(); ++i) {
    if (i == order.size() || values[order[i]] - values[order[i - 1]] > kTolerance) {
      std::sort(order.begin() + static_cast<std::ptrdiff_t>(runStart), order.begin() + static_cast<std::ptrdiff_t>(i));
      runStart = i;
    }
  }
  return order;
}

template <typename Key>
std::vector<std::size_t> StableOrder(const std::vector<Key>& keys) {
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return order;
}

}  // namespace

std::vector<std::size_t> SortOrder(const std::vector<std::string>& keys, SortKind kind, bool ascending,
                                   bool ignoreCase) {
  std::vector<std::size_t> order;
  switch (kind) {
    case SortKind::Number:
      order = NumberOrder(keys);
      break;
    case SortKind::Text: {
      std::vector<std::string> local(keys.size());
      for (std::size_t i = 0; i < keys.size(); ++i) {
        local[i] = Utf8ToGbk(keys[i]);
        if (ignoreCase) {
          for (char& c : local[i]) {
            if (c >= 'A' && c <= 'Z') {
              c = static_cast<char>(c - 'A' + 'a');
            }
          }
        }
      }
      order = StableOrder(local);
      break;
    }
    case SortKind::DateTime: {
      // A text that is no date sorts as the earliest time.
      std::vector<long long> times(keys.size());
      for (std::size_t i = 0; i < keys.size(); ++i) {
        auto parsed = ParseDateTime(TrimCopy(keys[i]));
        times[i] = parsed ? parsed->time_since_epoch().count() : std::numeric_limits<long long>::min();
      }
      order = StableOrder(times);
      break;
    }
    case SortKind::Logical: {
      std::vector<int> falseLast(keys.size());
      for (std::size_t i = 0; i < keys.size(); ++i) {
        falseLast[i] = keys[i] == "假" ? 1 : 0;
      }
      order = StableOrder(falseLast);
      break;
    }
  }
  if (!ascending) {
    std::reverse(order.begin(), order.end());
  }
  return order;
}

}  // namespace kestrova
