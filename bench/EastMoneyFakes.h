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
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/Fixtures.h"
#include "common/Endpoints.h"
#include "common/TextHelpers.h"
#include "support/BatchQuoteFake.h"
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
inline constexpr char kPopularityPath[] = "/api/data/companyinfo";
inline constexpr char kAnnPath[] = "/api/security/ann";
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

// A loopback host that answers after a fixed time and counts its requests
// and how many were on the line at once.
class CountingHost {
 public:
  using Builder = std::function<ScriptedAnswer(const RecordedRequest&)>;

  CountingHost(std::string name, std::chrono::milliseconds latency) : name_(std::move(name)), latency_(latency) {}

  void Serve(const std::string& path, Builder build) {
    server.Answer("GET", path, [this, build = std::move(build)](const RecordedRequest& request) {
      int now = ++inFlight_;
      int most = mostInFlight_.load();
      while (now > most && !mostInFlight_.compare_exchange_weak(most, now)) {
      }
      ScriptedAnswer answer = build(request);
      std::this_thread::sleep_for(latency_);
      --inFlight_;
      return answer;
    });
  }

  const std::string& Name() const { return name_; }
  std::size_t Count() const { return server.Requests().size(); }
  int MostInFlight() const { return mostInFlight_.load(); }

  FakeHttpServer server;

 private:
  std::string name_;
  std::chrono::milliseconds latency_;
  std::atomic<int> inFlight_{0};
  std::atomic<int> mostInFlight_{0};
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
      std::vector<json>& history = histories_[s.code];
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
        history.push_back(item("AN" + s.code + "T0001", "关于公司股票交易风险提示的公告",
                               std::string(kToday) + " 16:05:00:000", "风险提示"));
      }
      for (int j = 0; j < total; ++j) {
        std::string eiTime = DayBefore(j * 3) + " 18:30:00:000";
        char art[32];
        std::snprintf(art, sizeof art, "AN%s%05d", s.code.c_str(), j);
        if (j == spellIndex) {
          history.push_back(item(art, "关于公司股票因2024年度经审计的净资产为负值被实施退市风险警示的公告", eiTime,
                                 "风险提示"));
        } else {
          history.push_back(item(art, titles[j % 6], eiTime, columns[j % 6]));
        }
      }
    }
  }

  ScriptedAnswer operator()(const RecordedRequest& request) const {
    std::vector<std::string> codes = SplitNonEmpty(Query(request, "stock_list"), ",");
    const int pageIndex = std::max(1, std::atoi(Query(request, "page_index").c_str()));
    const int pageSize = std::clamp(std::atoi(Query(request, "page_size").c_str()), 1, 100);
    const std::string now = now_ ? now_() : std::string();
    auto eiTime = [](const json* a) -> const std::string& { return (*a)["eiTime"].get_ref<const std::string&>(); };
    std::vector<const json*> listed;
    for (const std::string& code : codes) {
      if (auto history = histories_.find(code); history != histories_.end()) {
        for (const json& a : history->second) {
          if (now.empty() || eiTime(&a).compare(0, now.size(), now) <= 0) {
            listed.push_back(&a);
          }
        }
      }
    }
    if (codes.size() > 1) {
      std::stable_sort(listed.begin(), listed.end(), [&](const json* a, const json* b) { return eiTime(a) > eiTime(b); });
    }
    json list = json::array();
    for (std::size_t k = static_cast<std::size_t>((pageIndex - 1) * pageSize);
         k < listed.size() && k < static_cast<std::size_t>(pageIndex * pageSize); ++k) {
      list.push_back(*listed[k]);
    }
    json answer = envelope_;
    answer["data"]["page_size"] = list.size();
    answer["data"]["page_index"] = pageIndex;
    answer["data"]["total_hits"] = listed.size();
    answer["data"]["list"] = std::move(list);
    ScriptedAnswer reply = Reply(200, answer.dump());
    reply.contentType = "application/json; charset=utf-8";
    return reply;
  }

 private:
  NowText now_;
  json envelope_;
  std::map<std::string, std::vector<json>> histories_;
};

// Every East Money host a bench's traffic goes to, answering like the live
// ones, and one more for every other outside service, which nothing in a
// bench should reach (and none may reach the internet from a bench).
class FakeEastMoney {
 public:
  FakeEastMoney(const std::vector<Stock>& stocks, std::chrono::milliseconds latency,
                AnnouncementAnswers::NowText now = {})
      : board_(BoardAnswer(stocks)),
        dataCenterAnswers_(stocks),
        annAnswers_(stocks, std::move(now)),
        quote("quote", latency),
        dataCenter("data-center", latency),
        companyInfo("company-info", latency),
        announcements("announcement-list", latency),
        stray("other", latency) {
    quote.Serve(kBoardPath, [this](const RecordedRequest&) { return Reply(200, board_); });
    quote.Serve(kSnapshotPath, [this](const RecordedRequest& r) { return snapshotAnswers_(r); });
    // The batched quote: every asked stock at one price, in the board list's shape.
    quote.Serve(kestrova::test::kBatchQuotePath, [](const RecordedRequest& r) {
      std::map<std::string, kestrova::test::BatchQuoteValues> known;
      for (const std::string& secid : kestrova::test::AskedSecIds(r)) {
        known[secid.substr(secid.find('.') + 1)] = {8.88, 1.23, 1.0e8};
      }
      return Reply(200, kestrova::test::BatchQuoteAnswer(r, known));
    });
    dataCenter.Serve(kDataCenterPath, [this](const RecordedRequest& r) { return dataCenterAnswers_(r); });
    companyInfo.Serve(kPopularityPath, [this](const RecordedRequest& r) { return popularityAnswers_(r); });
    announcements.Serve(kAnnPath, [this](const RecordedRequest& r) { return annAnswers_(r); });
  }

  // Endpoints with every outside service on these hosts.
  kestrova::Endpoints PointedEndpoints() const {
    kestrova::Endpoints endpoints;
    endpoints.salt = "B3nchSalt#01";
    endpoints.account = "bench";
    endpoints.quoteBase = quote.server.BaseUrl();
    endpoints.dataCenterBase = dataCenter.server.BaseUrl();
    endpoints.companyInfoBase = companyInfo.server.BaseUrl();
    endpoints.announcementListBase = announcements.server.BaseUrl();
    for (std::string* base : {&endpoints.announcementTextBase, &endpoints.newsListBase, &endpoints.dataCenterWebBase,
                              &endpoints.historyBase, &endpoints.klinePictureBase, &endpoints.pdfBase,
                              &endpoints.financeNewsBase, &endpoints.feishuBase, &endpoints.larkBase,
                              &endpoints.courtBase, &endpoints.disclosureSearchBase}) {
      *base = stray.server.BaseUrl();
    }
    return endpoints;
  }

  std::vector<const CountingHost*> Hosts() const { return {&quote, &dataCenter, &companyInfo, &announcements, &stray}; }

 private:
  // The answers outlive the hosts that serve them.
  std::string board_;
  SnapshotAnswers snapshotAnswers_;
  DataCenterAnswers dataCenterAnswers_;
  PopularityAnswers popularityAnswers_;
  AnnouncementAnswers annAnswers_;

 public:
  CountingHost quote;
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
