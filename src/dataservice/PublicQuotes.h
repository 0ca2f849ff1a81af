#pragma once
// The public quote of one stock for the watchlists of the desktops: the
// quote host's snapshot of the stock, asked on demand through the service's
// paced queue and kept for a few seconds, so desktops polling the same stock
// cause one request between them. The answer is a JSON array of
// {"item","value"} objects: the five ask and bid levels with their volumes
// (elements 0-19), then latest price (20), average price, change in per
// cent (22), change, volume, turnover in yuan (25), turnover rate, volume
// ratio, high, low, open, previous close, limit up, limit down, outer and
// inner volume.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "common/ServiceRequest.h"

namespace kestrova::dataservice {

// The snapshot of one stock with decimal prices (fltt=2), only the fields
// the answer carries.
ServiceRequest QuoteSnapshotRequest(const Endpoints& endpoints, std::string_view stockCode);

// The answer built from a snapshot answer; empty when it holds no quote
// ("data" missing or null). A missing value ("-") is null.
std::string BidAskBody(std::string_view snapshot);

class PublicQuotes {
 public:
  PublicQuotes(const Endpoints& endpoints, HostPacer& pacer, std::chrono::milliseconds freshFor)
      : endpoints_(endpoints), pacer_(pacer), freshFor_(freshFor) {}

  // The answer for `symbol`: empty, without a request, when it is no stock
  // code; empty when the quote host gave nothing.
  std::string Answer(std::string_view symbol);

 private:
  struct Entry {
    std::chrono::steady_clock::time_point at;
    std::string body;
    bool fetching = false;
    bool answered = false;
  };
  void PruneLocked(std::chrono::steady_clock::time_point now);

  const Endpoints& endpoints_;
  HostPacer& pacer_;
  std::chrono::milliseconds freshFor_;
  std::mutex mutex_;
  std::condition_variable fetched_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace kestrova::dataservice
