#pragma once
// A loopback stand-in for East Money's announcement list of single stocks.
// Every answer is the recorded answer of the real service (fixtures
// eastmoney/ann.json) with its list replaced: elements are copies of a
// recorded element with the art code, title, date and category changed.
// Pages are scripted per stock and page index; a page nobody scripted is an
// empty list, as the service sends past a stock's last announcement. It
// records how many requests were on the line at once.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Fixtures.h"
#include "support/FakeHttpServer.h"

namespace kestrova::test {

inline nlohmann::json AnnouncementSamples() {
  std::ifstream in(::kestrova::test::FixturesFolder() + "/eastmoney/ann.json", std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return nlohmann::json::parse(content.str());
}

// One element as the service sends it. An empty category gives the empty
// "columns" array the service sometimes sends.
inline nlohmann::json AnnItem(const std::string& artCode, const std::string& title,
                              const std::string& eiTime = "2025-06-02 18:55:28:000",
                              const std::string& category = "其他") {
  static const nlohmann::json recorded = AnnouncementSamples()["sample_1_stock_002507_page_size_2"]["data"]["list"][0];
  nlohmann::json item = recorded;
  item["art_code"] = artCode;
  item["title"] = title;
  item["title_ch"] = title;
  item["eiTime"] = eiTime;
  item["display_time"] = eiTime;
  item["notice_date"] = eiTime.substr(0, 10) + " 00:00:00";
  if (category.empty()) {
    item["columns"] = nlohmann::json::array();
  } else {
    item["columns"][0]["column_name"] = category;
  }
  return item;
}

// The service's answer holding `items`.
inline std::string AnnAnswer(const std::vector<nlohmann::json>& items, int pageIndex = 1) {
  nlohmann::json answer = AnnouncementSamples()["sample_1_stock_002507_page_size_2"];
  answer["data"]["list"] = items;
  answer["data"]["page_size"] = items.size();
  answer["data"]["page_index"] = pageIndex;
  return answer.dump();
}

class FakeAnnouncementHost {
 public:
  static constexpr const char* kPath = "/api/security/ann";

  FakeAnnouncementHost() {
    server.Answer("GET", kPath, [this](const RecordedRequest& request) { return Respond(request); });
  }

  void SetPage(const std::string& code, int pageIndex, std::vector<nlohmann::json> items) {
    std::lock_guard lock(mutex_);
    pages_[{code, pageIndex}] = std::move(items);
  }
  // Answers for this stock fail with HTTP 500.
  void FailStock(const std::string& code) {
    std::lock_guard lock(mutex_);
    failing_.push_back(code);
  }
  // Answers for this stock's page fail with HTTP 500; the status of every
  // failing answer (500 unless set).
  void FailPage(const std::string& code, int pageIndex) {
    std::lock_guard lock(mutex_);
    failingPages_.emplace_back(code, pageIndex);
  }
  void SetFailureStatus(int status) { failureStatus_ = status; }
  // Each answer takes this long, so overlapping requests would show.
  void SetLatency(std::chrono::milliseconds latency) { latency_ = latency; }
  // Answers for this stock wait until Release().
  void HoldStock(const std::string& code) {
    std::lock_guard lock(mutex_);
    held_ = code;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      held_.clear();
    }
    released_.notify_all();
  }

  // The requests for one stock, as (page_index, page_size) pairs in order.
  std::vector<std::pair<int, int>> PagesAsked(const std::string& code) const {
    std::vector<std::pair<int, int>> asked;
    for (const RecordedRequest& r : server.RequestsTo(kPath)) {
      std::map<std::string, std::string> q(r.query.begin(), r.query.end());
      if (q["stock_list"] == code) {
        asked.emplace_back(std::stoi(q["page_index"]), std::stoi(q["page_size"]));
      }
    }
    return asked;
  }
  int MostInFlight() const { return mostInFlight_.load(); }

  FakeHttpServer server;

 private:
  ScriptedAnswer Respond(const RecordedRequest& request) {
    int now = ++inFlight_;
    int most = mostInFlight_.load();
    while (now > most && !mostInFlight_.compare_exchange_weak(most, now)) {
    }
    std::map<std::string, std::string> q(request.query.begin(), request.query.end());
    const std::string code = q["stock_list"];
    const int pageIndex = std::stoi(q["page_index"]);
    ScriptedAnswer answer;
    {
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, std::chrono::seconds(30), [&] { return held_ != code; });
      if (std::find(failing_.begin(), failing_.end(), code) != failing_.end() ||
          std::find(failingPages_.begin(), failingPages_.end(), std::make_pair(code, pageIndex)) !=
              failingPages_.end()) {
        answer = Reply(failureStatus_.load(), "<html>error</html>");
      } else {
        auto page = pages_.find({code, pageIndex});
        answer = Reply(200, AnnAnswer(page == pages_.end() ? std::vector<nlohmann::json>{} : page->second, pageIndex));
        answer.contentType = "application/json; charset=utf-8";
      }
    }
    // The answer's time on the line, as the client sees it.
    std::this_thread::sleep_for(latency_.load());
    --inFlight_;
    return answer;
  }

  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::vector<std::pair<std::string, int>> failingPages_;
  std::atomic<int> failureStatus_{500};
  std::map<std::pair<std::string, int>, std::vector<nlohmann::json>> pages_;
  std::vector<std::string> failing_;
  std::string held_;
  std::atomic<std::chrono::milliseconds> latency_{std::chrono::milliseconds(0)};
  std::atomic<int> inFlight_{0};
  std::atomic<int> mostInFlight_{0};
};

}  // namespace kestrova::test
