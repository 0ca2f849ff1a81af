#pragma once
// Loopback stand-ins for the East Money hosts the data service and the
// desktop reach, shared by the benches that drive traffic at them. Their
// answers are the recorded East Money answers (tests/fixtures/eastmoney)
// with their rows replaced, and they page, filter and cut the way the live
// hosts do, so a bench cannot come out better than the live hosts would let
// it. Needs support/Fixtures.cpp, generated from tests/support/Fixtures.cpp.in.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/Fixtures.h"
#include "common/Endpoints.h"
#include "common/TextHelpers.h"
#include "support/FakeHttpServer.h"

namespace kestrova::bench {

using nlohmann::json;
using test::FakeHttpServer;
using test::RecordedRequest;
using test::Reply;
using test::ScriptedAnswer;

inline constexpr char kBoardPath[] = "/api/qt/clist/get";
inline constexpr char kSnapshotPath[] = "/api/qt/stock/get";
inline constexpr char kDataCenterPath[] = "/securities/api/data/v1/get";
inline constexpr char kWebDataCenterPath[] = "/api/data/v1/get";
inline constexpr char kPopularityPath[] = "/api/data/companyinfo";
inline constexpr char kAnnPath[] = "/api/security/ann";
inline constexpr char kKlinePath[] = "/api/qt/stock/kline/get";
inline constexpr char kBatchQuotePath[] = "/api/qt/ulist.np/get";
inline constexpr char kAnnTextPath[] = "/api/content/ann";
// Stocks on the whole-market board (沪深京A股), the ST board's among them.
inline constexpr int kMarketStocks = 5500;
// The Monday the benches stand on.
inline constexpr char kToday[] = "2026-12-14";

inline json FixtureJson(const std::string& name) {
  std::ifstream in(::kestrova::test::FixturesFolder() + "/eastmoney/" + name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return json::parse(content.str());
}

inline std::string Query(const RecordedRequest& request, const std::string& key) {
  for (const auto& [name, value] : request.query) {
    if (name == key) {
      return value;
    }
  }
  return {};
}

// "yyyy-MM-dd" of a civil date.
inline std::string DateText(std::chrono::year_month_day day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

// "yyyy-MM-dd" `daysBack` days before 2026-12-12 (the Saturday before).
inline std::string DayBefore(int daysBack) {
  using namespace std::chrono;
  return DateText(year_month_day{sys_days{year{2026} / 12 / 12} - days{daysBack}});
}

// Requests on the line at once to a family of hosts (East Money bans by
// family and by address, so two hosts of one family asked at once count as
// two at once).
struct FamilyGauge {
  std::atomic<int> now{0};
  std::atomic<int> most{0};
};

// A loopback host that answers after a fixed time and counts its requests
// and how many were on the line at once. A benchmark may give it, before any
// traffic, a clock for its records and a refusal schedule: while refusing it
// answers 403, or sends its headers and closes the connection without the
// answer (how a banning quote host shows).
class CountingHost {
 public:
  using Builder = std::function<ScriptedAnswer(const RecordedRequest&)>;
  // The benchmark's time of a request's arrival, in ms since its start.
  using Stamp = std::function<long long()>;
  // 0: answer; 403 or 429: that status; -1: close the connection unanswered.
  using Refusal = std::function<int(long long at)>;
  struct Arrival {
    std::string path;
    long long at = 0;
    bool refused = false;
  };

  CountingHost(std::string name, std::chrono::milliseconds latency) : name_(std::move(name)), latency_(latency) {}

  void Serve(const std::string& path, Builder build) {
    server.Answer("GET", path, [this, build = std::move(build)](const RecordedRequest& request) {
      int now = ++inFlight_;
      Raise(mostInFlight_, now);
      if (gauge != nullptr) {
        Raise(gauge->most, ++gauge->now);
      }
      const long long at = stamp ? stamp() : 0;
      const int refusal = refuse ? refuse(at) : 0;
      {
        std::lock_guard lock(arrivalsMutex_);
        arrivals_.push_back({request.path, at, refusal != 0});
      }
      const auto began = std::chrono::steady_clock::now();
      ScriptedAnswer answer;
      if (refusal > 0) {
        answer = Reply(refusal, "");
      } else if (refusal < 0) {
        answer = Reply(200, "");
        answer.cut = true;
      } else {
        answer = build(request);
      }
      Raise(slowestMs_, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - began)
                                             .count()));
      std::this_thread::sleep_for(latency_);
      if (gauge != nullptr) {
        --gauge->now;
      }
      --inFlight_;
      return answer;
    });
  }

  const std::string& Name() const { return name_; }
  std::size_t Count() const { return server.Requests().size(); }
  int MostInFlight() const { return mostInFlight_.load(); }
  // The longest an answer took to make, in real ms (a fake slower than a
  // time-out on a sped-up clock would look like a silent host).
  int SlowestMs() const { return slowestMs_.load(); }
  std::vector<Arrival> Arrivals() const {
    std::lock_guard lock(arrivalsMutex_);
    return arrivals_;
  }

  FakeHttpServer server;
  // Set before any request arrives.
  Stamp stamp;
  Refusal refuse;
  FamilyGauge* gauge = nullptr;

 private:
  static void Raise(std::atomic<int>& most, int now) {
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  }

  std::string name_;
  std::chrono::milliseconds latency_;
  std::atomic<int> inFlight_{0};
  std::atomic<int> mostInFlight_{0};
  std::atomic<int> slowestMs_{0};
  mutable std::mutex arrivalsMutex_;
  std::vector<Arrival> arrivals_;
};

struct Stock {
  std::string code;
  std::string name;
  std::string secucode;
};

inline std::vector<Stock> Universe(int n) {
  // Shanghai main board, Shenzhen main board, ChiNext, STAR: the markets the
  // ST board lists.
  const char* prefixes[] = {"600", "000", "300", "688"};
  std::vector<Stock> stocks;
  for (int i = 0; i < n; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%s%03d", prefixes[i % 4], 100 + i / 4);
    Stock s;
    s.code = code;
    s.name = std::string(i % 3 == 0 ? "*ST" : "ST") + "样本" + std::to_string(i);
    s.secucode = s.code + (s.code[0] == '6' ? ".SH" : ".SZ");
    stocks.push_back(std::move(s));
  }
  return stocks;
}

// The board in one answer: the recorded answer with N copies of its first
// row (the fake server pages it as the live host does).
inline std::string BoardAnswer(const std::vector<Stock>& stocks) {
  json answer = FixtureJson("quote_clist_st_board.json");
  json row = answer["data"]["diff"][0];
  json diff = json::array();
  for (std::size_t i = 0; i < stocks.size(); ++i) {
    row["f12"] = stocks[i].code;
    row["f14"] = stocks[i].name;
    row["f2"] = 1.5 + static_cast<double>(i % 70) / 10.0;
    row["f3"] = static_cast<double>(static_cast<int>(i % 11) - 5);
    diff.push_back(row);
  }
  answer["data"]["diff"] = diff;
  answer["data"]["total"] = stocks.size();
  return answer.dump();
}

// The whole market (沪深京A股) of `total` stocks: the ST stocks first, then
// listed stocks of every board with codes the ST universe never uses. One
// stock in fifty trades near the 1 yuan face value, so the after-close
// delisting pass asks its K-lines.
inline std::vector<Stock> MarketUniverse(const std::vector<Stock>& st, int total) {
  std::vector<Stock> market = st;
  const char* prefixes[] = {"600", "601", "603", "605", "000", "001", "002", "003", "300", "301", "688"};
  for (int k = 0; static_cast<int>(market.size()) < total; ++k) {
    char code[16];
    std::snprintf(code, sizeof code, "%s%03d", prefixes[k % 11], 200 + k / 11);
    Stock s;
    s.code = code;
    s.name = "样本" + std::string(code);
    s.secucode = s.code + (s.code[0] == '6' ? ".SH" : ".SZ");
    market.push_back(std::move(s));
  }
  return market;
}

// A board row of the whole market with the fields the after-close read and
// the batched quote ask for; closes at 15:00 of the bench's day.
inline json MarketRow(const Stock& s, std::size_t i) {
  using namespace std::chrono;
  const long long closeSeconds =
      duration_cast<seconds>((sys_days{year{2026} / 12 / 14} + hours(15) - hours(8)).time_since_epoch()).count();
  const bool nearFace = i % 50 == 17;
  const double price = nearFace ? 1.02 + static_cast<double>(i % 7) / 100.0 : 4.0 + static_cast<double>(i % 260) / 10.0;
  json row;
  row["f2"] = price;
  row["f3"] = static_cast<double>(static_cast<int>(i % 11) - 5) / 2.0;
  row["f4"] = price * 0.01;
  row["f5"] = 120000 + static_cast<long long>(i) * 37;
  row["f6"] = 3.5e7 + static_cast<double>(i) * 1e4;
  row["f12"] = s.code;
  row["f13"] = s.code[0] == '6' ? 1 : 0;
  row["f14"] = s.name;
  row["f18"] = price / 1.01;
  row["f20"] = nearFace ? 4.0e8 : 2.0e9 + static_cast<double>(i % 90) * 1e8;
  row["f124"] = closeSeconds;
  return row;
}

// The whole-market board in one answer (the fake server pages it, 100 rows
// a page at most as the live host does).
inline std::string MarketBoardAnswer(const std::vector<Stock>& market) {
  json answer = FixtureJson("quote_clist_st_board.json");
  json diff = json::array();
  for (std::size_t i = 0; i < market.size(); ++i) {
    diff.push_back(MarketRow(market[i], i));
  }
  answer["data"]["diff"] = std::move(diff);
  answer["data"]["total"] = market.size();
  return answer.dump();
}

// Whether a board request names the ST board (风险警示板) rather than the
// whole market.
inline bool AsksStBoard(const RecordedRequest& request) {
  const std::string fs = Query(request, "fs");
  return fs.find("f:4") != std::string::npos || fs.find("BK0511") != std::string::npos;
}

// The batched quote (ulist.np): the board list's shape, one row per secid
// asked that is listed, in the order asked.
class BatchQuoteAnswers {
 public:
  explicit BatchQuoteAnswers(const std::vector<Stock>& market) : shape_(FixtureJson("quote_clist_st_board.json")) {
    for (std::size_t i = 0; i < market.size(); ++i) {
      rows_[market[i].code] = MarketRow(market[i], i);
    }
  }

  ScriptedAnswer operator()(const RecordedRequest& request) const {
    json diff = json::array();
    for (const std::string& secid : SplitNonEmpty(Query(request, "secids"), ",")) {
      auto found = rows_.find(secid.substr(secid.find('.') + 1));
      if (found != rows_.end()) {
        diff.push_back(found->second);
      }
    }
    json answer = shape_;
    answer["data"]["total"] = diff.size();
    answer["data"]["diff"] = std::move(diff);
    return Reply(200, answer.dump());
  }

 private:
  json shape_;
  std::map<std::string, json> rows_;
};

// Day K-lines (the history host): the recorded answer with the code asked
// and 30 days around the face value.
class KlineAnswers {
 public:
  KlineAnswers() : sample_(FixtureJson("quote_kline.json")["sample_A_601872_daily_11fields"]) {}

  ScriptedAnswer operator()(const RecordedRequest& request) const {
    const std::string secid = Query(request, "secid");
    json answer = sample_;
    answer["data"]["code"] = secid.substr(secid.find('.') + 1);
    json klines = json::array();
    for (int back = 29; back >= 0; --back) {
      const double close = 0.96 + static_cast<double>(back % 9) / 100.0;
      char line[160];
      std::snprintf(line, sizeof line, "%s,%.2f,%.2f,%.2f,%.2f,120000,12000000.00,3.00,0.50,0.01,1.20",
                    DayBefore(back).c_str(), close, close, close + 0.02, close - 0.02);
      klines.push_back(line);
    }
    answer["data"]["klines"] = std::move(klines);
    return Reply(200, answer.dump());
  }

 private:
  json sample_;
};

// The quote host's snapshot of one stock (any listed stock, on the board or
// not): the recorded snapshot carrying the code asked.
class SnapshotAnswers {
 public:
  SnapshotAnswers() : sample_(FixtureJson("quote_stock_get.json")["sample_A_fltt2_601238"]) {}

  ScriptedAnswer operator()(const RecordedRequest& request) const {
    const std::string secid = Query(request, "secid");  // "1.600100"
    json answer = sample_;
    answer["data"]["f57"] = secid.substr(secid.find('.') + 1);
    return Reply(200, answer.dump());
  }

 private:
  json sample_;
};

// The data center's company-facts reports over each stock's own history:
// quarterly reports back six years (holder counts monthly for every fifth
// stock; every 25th stock a late filer whose last report is 2025's third
// quarter, its annual report never having come). A request gets the rows of every SECUCODE its filter names that
// pass its date condition, ordered by its sort keys across all stocks, cut
// at pageSize with result.count and result.pages telling the whole; no rows
// at all is the recorded 9201 envelope.
class DataCenterAnswers {
 public:
  explicit DataCenterAnswers(const std::vector<Stock>& stocks) : fixture_(FixtureJson("datacenter.json")) {
    envelope_ = fixture_["envelope_success_verbatim_RPT_F10_BASIC_ORGINFO_via_securities_v1"];
    const json orgRow = envelope_["result"]["data"][0];
    for (std::size_t i = 0; i < stocks.size(); ++i) {
      History(stocks[i], static_cast<int>(i), orgRow);
    }
  }

  ScriptedAnswer operator()(const RecordedRequest& request) const {
    auto report = reports_.find(Query(request, "reportName"));
    if (report == reports_.end()) {
      return Reply(200, fixture_["envelope_bad_report"].dump());
    }
    // (SECUCODE in ("600100.SH","000100.SZ"))(REPORT_DATE>='2025-06-12')
    const std::string filter = Query(request, "filter");
    static const std::regex kCode(R"re("(\d{6}\.[A-Z]{2})")re");
    static const std::regex kFrom(R"re(\((\w+)>='([0-9-]+)'\))re");
    std::smatch from;
    const bool windowed = std::regex_search(filter, from, kFrom);
    std::vector<const json*> rows;
    for (auto it = std::sregex_iterator(filter.begin(), filter.end(), kCode); it != std::sregex_iterator(); ++it) {
      auto own = report->second.find((*it)[1].str());
      if (own == report->second.end()) {
        continue;
      }
      for (const json& row : own->second) {
        if (!windowed || row.value(from[1].str(), std::string()) >= from[2].str()) {
          rows.push_back(&row);
        }
      }
    }
    if (rows.empty()) {
      return Reply(200, fixture_["envelope_empty_verbatim"].dump());
    }
    SortRows(rows, Query(request, "sortColumns"), Query(request, "sortTypes"));
    const std::size_t pageSize = std::max(1, std::atoi(Query(request, "pageSize").c_str()));
    const std::size_t pageNumber = std::max(1, std::atoi(Query(request, "pageNumber").c_str()));
    json page = json::array();
    for (std::size_t k = (pageNumber - 1) * pageSize; k < rows.size() && k < pageNumber * pageSize; ++k) {
      page.push_back(*rows[k]);
    }
    json answer = envelope_;
    answer["result"]["data"] = std::move(page);
    answer["result"]["count"] = rows.size();
    answer["result"]["pages"] = (rows.size() + pageSize - 1) / pageSize;
    return Reply(200, answer.dump());
  }

 private:
  using Rows = std::map<std::string, std::vector<json>>;  // by SECUCODE

  static void SortRows(std::vector<const json*>& rows, const std::string& columns, const std::string& types) {
    const std::vector<std::string> keys = SplitNonEmpty(columns, ",");
    const std::vector<std::string> ways = SplitNonEmpty(types, ",");
    static const json kNone;
    auto field = [](const json* row, const std::string& key) -> const json& {
      auto found = row->find(key);
      return found != row->end() ? *found : kNone;
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const json* a, const json* b) {
      for (std::size_t k = 0; k < keys.size(); ++k) {
        const json& x = field(a, keys[k]);
        const json& y = field(b, keys[k]);
        if (x != y) {
          return (k < ways.size() && ways[k] == "-1") ? y < x : x < y;
        }
      }
      return false;
    });
  }

  void History(const Stock& s, int i, const json& orgRow) {
    using namespace std::chrono;
    json org = orgRow;
    org["SECUCODE"] = s.secucode;
    org["ORG_NAME"] = s.name + "股份有限公司";
    org["ACTUAL_HOLDER"] = "某某";
    reports_["RPT_F10_BASIC_ORGINFO"][s.secucode].push_back(org);

    const bool lateFiler = i % 25 == 7;
    const bool monthlyHolders = i % 5 == 3;
    const char* quarterNames[] = {"一季报", "中报", "三季报", "年报"};
    // Newest period first: 2026's third quarter, a late filer's a year before.
    const year_month newest = lateFiler ? year{2025} / September : year{2026} / September;
    for (int back = 0; back < 72; ++back) {
      const year_month month = newest - months{back};
      const std::string date = DateText(year_month_day{month / last}) + " 00:00:00";
      const unsigned m = static_cast<unsigned>(month.month());
      if (m % 3 != 0) {
        if (monthlyHolders) {
          reports_["RPT_F10_EH_HOLDERNUM"][s.secucode].push_back(
              {{"SECUCODE", s.secucode}, {"END_DATE", date}, {"HOLDER_TOTAL_NUM", 35000 + 97 * back}});
        }
        continue;
      }
      const std::string period = std::to_string(static_cast<int>(month.year())) + quarterNames[m / 3 - 1];
      reports_["RPT_F10_FINANCE_MAINFINADATA"][s.secucode].push_back(
          {{"SECUCODE", s.secucode}, {"REPORT_DATE", date}, {"REPORT_DATE_NAME", period},
           {"PARENTNETPROFIT", -406780000.0 + 1e6 * back}, {"ZCFZL", 85.29 - back * 0.1}});
      reports_["RPT_F10_FINANCE_GBALANCE"][s.secucode].push_back(
          {{"SECUCODE", s.secucode}, {"REPORT_DATE", date}, {"TOTAL_PARENT_EQUITY", 1537000000.0 + 5e7 * back},
           {"OPINION_TYPE", m != 12 ? json(nullptr) : json(i % 4 == 0 ? "带强调事项段的无保留意见" : "标准无保留意见")}});
      reports_["RPT_F10_EH_HOLDERNUM"][s.secucode].push_back(
          {{"SECUCODE", s.secucode}, {"END_DATE", date}, {"HOLDER_TOTAL_NUM", 35000 + 97 * back}});
      for (int rank = 1; rank <= 10; ++rank) {
        reports_["RPT_F10_EH_FREEHOLDERS"][s.secucode].push_back(
            {{"SECUCODE", s.secucode}, {"END_DATE", date}, {"HOLDER_RANK", rank},
             {"HOLDER_NAME", "某股东" + std::to_string(rank)}, {"FREE_HOLDNUM_RATIO", 30.0 / rank}});
      }
    }
  }

  json fixture_;
  json envelope_;
  std::map<std::string, Rows> reports_;  // by report name
};

// The popularity service: its answer shape with a rank by code.
class PopularityAnswers {
 public:
  PopularityAnswers() : shape_(FixtureJson("companyinfo_qgqm.json")["reconstructed_shape_NOT_verbatim"]) {}

  ScriptedAnswer operator()(const RecordedRequest& request) const {
    json data = json::parse(Query(request, "data"), nullptr, false);
    std::string code = data.is_object() ? data["args"].value("stockCodeWithoutMarket", "") : "";
    json answer = shape_;
    answer["data"]["rankInfo"]["title"] =
        "人气排名第[highlight]" + std::to_string(1000 + std::atoi(code.c_str()) % 4000) + "[/highlight]名";
    return Reply(200, answer.dump());
  }

 private:
  json shape_;
};

// The announcement-list host: every stock's history, newest first, paged as
// the host pages (at most 100 a page; "stock_list" may name several stocks).
// Stock i's history reaches the start of its treatment on page 1, 2 or 3 in
// turn (an ST company publishes 60–150 announcements a year; its treatment
// began one to two years back), with older announcements behind it; every
// sixth stock publishes one today at 16:05. With a clock, an announcement
// is listed only from its publication time on.
class AnnouncementAnswers {
 public:
  // An announcement as listed: its time and its text as sent.
  struct Item {
    std::string eiTime;
    std::string text;
  };

  // The market time now, "yyyy-MM-dd hh:mm:ss".
  using NowText = std::function<std::string()>;

  AnnouncementAnswers(const std::vector<Stock>& stocks, NowText now) : now_(std::move(now)) {
    json sample = FixtureJson("ann.json")["sample_1_stock_002507_page_size_2"];
    envelope_ = sample;
    json recorded = sample["data"]["list"][0];
    const char* titles[] = {"关于召开临时股东大会的通知", "董事会决议公告", "关于诉讼事项的进展公告",
                            "关于股票交易异常波动的公告", "关于控股股东部分股份被冻结的公告", "监事会决议公告"};
    const char* columns[] = {"股东大会", "董事会", "诉讼仲裁", "风险提示", "股权冻结", "监事会"};
    for (std::size_t i = 0; i < stocks.size(); ++i) {
      const Stock& s = stocks[i];
      const int spellPage = 1 + static_cast<int>(i % 3);
      const int spellIndex = (spellPage - 1) * 100 + 10 + static_cast<int>(i % 50);
      const int total = spellIndex + 120;
      std::vector<Item>& history = histories_[s.code];
      auto item = [&](const std::string& artCode, const std::string& title, const std::string& eiTime,
                      const std::string& column) {
        json a = recorded;
        a["art_code"] = artCode;
        a["title"] = s.name + ":" + title;
        a["title_ch"] = a["title"];
        a["eiTime"] = eiTime;
        a["display_time"] = eiTime;
        a["notice_date"] = eiTime.substr(0, 10) + " 00:00:00";
        a["columns"][0]["column_name"] = column;
        a["codes"][0]["stock_code"] = s.code;
        a["codes"][0]["short_name"] = s.name;
        a["codes"][0]["market_code"] = s.code[0] == '6' ? "1" : "0";
        return a;
      };
      if (i % 6 == 0) {
        history.push_back(Listed(item("AN" + s.code + "T0001", "关于公司股票交易风险提示的公告",
                                      std::string(kToday) + " 16:05:00:000", "风险提示")));
      }
      for (int j = 0; j < total; ++j) {
        std::string eiTime = DayBefore(j * 3) + " 18:30:00:000";
        char art[32];
        std::snprintf(art, sizeof art, "AN%s%05d", s.code.c_str(), j);
        if (j == spellIndex) {
          history.push_back(Listed(item(art, "关于公司股票因2024年度经审计的净资产为负值被实施退市风险警示的公告",
                                        eiTime, "风险提示")));
        } else {
          history.push_back(Listed(item(art, titles[j % 6], eiTime, columns[j % 6])));
        }
      }
    }
  }

  static Item Listed(const json& a) { return {a["eiTime"].get<std::string>(), a.dump()}; }

  ScriptedAnswer operator()(const RecordedRequest& request) const {
    const std::vector<std::string> codes = SplitNonEmpty(Query(request, "stock_list"), ",");
    const std::size_t pageIndex = static_cast<std::size_t>(std::max(1, std::atoi(Query(request, "page_index").c_str())));
    const std::size_t pageSize =
        static_cast<std::size_t>(std::clamp(std::atoi(Query(request, "page_size").c_str()), 1, 100));
    const std::string now = now_ ? now_() : std::string();
    // Each history is newest first: skip what is not published yet, then
    // merge the stocks' lists newest first (a tie keeps the order the codes
    // were named in) only as far as the page asked reaches, so an answer
    // costs little even for many stocks on a sped-up clock.
    struct Cursor {
      const std::vector<Item>* items;
      std::size_t next;
    };
    std::vector<Cursor> cursors;
    std::size_t totalHits = 0;
    for (const std::string& code : codes) {
      auto history = histories_.find(code);
      if (history == histories_.end()) {
        continue;
      }
      std::size_t first = 0;
      while (!now.empty() && first < history->second.size() &&
             history->second[first].eiTime.compare(0, now.size(), now) > 0) {
        ++first;
      }
      totalHits += history->second.size() - first;
      cursors.push_back({&history->second, first});
    }
    const std::size_t from = (pageIndex - 1) * pageSize;
    std::string list;
    std::size_t listed = 0;
    for (std::size_t k = 0; k < from + pageSize; ++k) {
      Cursor* newest = nullptr;
      for (Cursor& cursor : cursors) {
        if (cursor.next < cursor.items->size() &&
            (newest == nullptr ||
             (*cursor.items)[cursor.next].eiTime > (*newest->items)[newest->next].eiTime)) {
          newest = &cursor;
        }
      }
      if (newest == nullptr) {
        break;
      }
      if (k >= from) {
        list += listed++ == 0 ? "" : ",";
        list += (*newest->items)[newest->next].text;
      }
      ++newest->next;
    }
    json answer = envelope_;
    answer["data"]["page_size"] = listed;
    answer["data"]["page_index"] = pageIndex;
    answer["data"]["total_hits"] = totalHits;
    answer["data"]["list"] = json::array();
    std::string body = answer.dump();
    const std::string empty = "\"list\":[]";
    body.replace(body.find(empty), empty.size(), "\"list\":[" + list + "]");
    ScriptedAnswer reply = Reply(200, std::move(body));
    reply.contentType = "application/json; charset=utf-8";
    return reply;
  }

 private:
  NowText now_;
  json envelope_;
  std::map<std::string, std::vector<Item>> histories_;
};

// Every East Money host a bench's traffic goes to, answering like the live
// ones, and one more for every other outside service, which nothing in a
// bench should reach (and none may reach the internet from a bench).
class FakeEastMoney {
 public:
  FakeEastMoney(const std::vector<Stock>& stocks, std::chrono::milliseconds latency,
                AnnouncementAnswers::NowText now = {})
      : board_(BoardAnswer(stocks)),
        market_(MarketUniverse(stocks, std::max<int>(kMarketStocks, static_cast<int>(stocks.size())))),
        marketBoard_(MarketBoardAnswer(market_)),
        batchQuoteAnswers_(market_),
        dataCenterAnswers_(stocks),
        annAnswers_(stocks, std::move(now)),
        quote("quote", latency),
        history("quote-history", latency),
        dataCenter("data-center", latency),
        companyInfo("company-info", latency),
        announcements("announcement-list", latency),
        stray("other", latency) {
    quote.Serve(kBoardPath,
                [this](const RecordedRequest& r) { return Reply(200, AsksStBoard(r) ? board_ : marketBoard_); });
    quote.Serve(kSnapshotPath, [this](const RecordedRequest& r) { return snapshotAnswers_(r); });
    quote.Serve(kBatchQuotePath, [this](const RecordedRequest& r) { return batchQuoteAnswers_(r); });
    history.Serve(kKlinePath, [this](const RecordedRequest& r) { return klineAnswers_(r); });
    dataCenter.Serve(kDataCenterPath, [this](const RecordedRequest& r) { return dataCenterAnswers_(r); });
    // The annual season's reports (appointed dates, forecasts, express
    // reports) on the web data center: the day has none yet, the recorded
    // 9201 "no rows" envelope. Unanswered, each failed round was asked
    // again in ten minutes and its failures backed the whole family off.
    dataCenter.Serve(kWebDataCenterPath, [](const RecordedRequest&) {
      return Reply(200, FixtureJson("datacenter.json")["envelope_empty_verbatim"].dump());
    });
    companyInfo.Serve(kPopularityPath, [this](const RecordedRequest& r) { return popularityAnswers_(r); });
    announcements.Serve(kAnnPath, [this](const RecordedRequest& r) { return annAnswers_(r); });
    announcements.Serve(kAnnTextPath, [this](const RecordedRequest&) { return Reply(200, annText_); });
  }

  // Endpoints with every outside service on these hosts.
  kestrova::Endpoints PointedEndpoints() const {
    kestrova::Endpoints endpoints;
    endpoints.salt = "B3nchSalt#01";
    endpoints.account = "bench";
    endpoints.quoteBase = quote.server.BaseUrl();
    endpoints.historyBase = history.server.BaseUrl();
    endpoints.dataCenterBase = dataCenter.server.BaseUrl();
    endpoints.companyInfoBase = companyInfo.server.BaseUrl();
    endpoints.announcementListBase = announcements.server.BaseUrl();
    // The other hosts of a family are its fakes too, so what a program asks
    // of them counts against their family (a path no fake answers shows).
    endpoints.dataCenterWebBase = dataCenter.server.BaseUrl();
    endpoints.announcementTextBase = announcements.server.BaseUrl();
    endpoints.newsListBase = announcements.server.BaseUrl();
    for (std::string* base : {&endpoints.klinePictureBase, &endpoints.pdfBase,
                              &endpoints.financeNewsBase, &endpoints.feishuBase, &endpoints.larkBase,
                              &endpoints.courtBase, &endpoints.disclosureSearchBase}) {
      *base = stray.server.BaseUrl();
    }
    return endpoints;
  }

  std::vector<const CountingHost*> Hosts() const {
    return {&quote, &history, &dataCenter, &companyInfo, &announcements, &stray};
  }
  std::vector<CountingHost*> Hosts() {
    return {&quote, &history, &dataCenter, &companyInfo, &announcements, &stray};
  }
  // The whole market, the ST stocks first.
  const std::vector<Stock>& Market() const { return market_; }

 private:
  // The answers outlive the hosts that serve them.
  std::string board_;
  std::vector<Stock> market_;
  std::string marketBoard_;
  SnapshotAnswers snapshotAnswers_;
  BatchQuoteAnswers batchQuoteAnswers_;
  KlineAnswers klineAnswers_;
  DataCenterAnswers dataCenterAnswers_;
  PopularityAnswers popularityAnswers_;
  AnnouncementAnswers annAnswers_;
  std::string annText_ = FixtureJson("ann_content.json").dump();

 public:
  CountingHost quote;
  CountingHost history;  // push2his: the quote family
  CountingHost dataCenter;
  CountingHost companyInfo;
  CountingHost announcements;
  CountingHost stray;
};

// The service's log lines worth showing after a bench: pauses, refusals and
// requests that got nothing.
inline bool NotableLogLine(const std::string& line) {
  if (line.find(" 0 without answer") != std::string::npos) {
    return false;
  }
  for (const char* mark : {"paused", "no answer", "not stored", "without answer, ", "拒绝访问", "已恢复"}) {
    if (line.find(mark) != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace kestrova::bench
