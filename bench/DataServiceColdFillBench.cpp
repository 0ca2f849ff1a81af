// The data service's cold fill: a new service with an empty store, left to
// its own threads, until the board, every stock's company facts, every
// stock's announcement cells and the first feed fetch are in. Prints the
// requests per host, the most requests any host saw at once, and the wall
// time of each stage. Not a unit test: it runs for minutes at the product's
// pacing.
//
// The hosts are loopback fakes whose answers are the recorded East Money
// answers (tests/fixtures/eastmoney) with their rows replaced, each taking a
// fixed time (--latency, 30 ms by default) to stand in for the real hosts'
// time on the line.
//
//   bench_dataservice_cold_fill [--stocks N] [--pause MS] [--latency MS] [--timeout S]
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Clock.h"
#include "common/TextHelpers.h"
#include "dataservice/AnnouncementSource.h"
#include "dataservice/DataService.h"
#include "support/FakeHttpServer.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Steady = std::chrono::steady_clock;
using kestrova::test::FakeHttpServer;
using kestrova::test::RecordedRequest;
using kestrova::test::Reply;
using kestrova::test::ScriptedAnswer;

constexpr char kBoardPath[] = "/api/qt/clist/get";
constexpr char kDataCenterPath[] = "/securities/api/data/v1/get";
constexpr char kPopularityPath[] = "/api/data/companyinfo";
constexpr char kAnnPath[] = "/api/security/ann";
// The day the bench stands at: a Monday, after the close, so that the facts
// day and the feed's evening schedule have begun.
constexpr char kToday[] = "2026-12-14";

json FixtureJson(const std::string& name) {
  std::ifstream in(std::string(KESTROVA_FIXTURES) + "/eastmoney/" + name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return json::parse(content.str());
}

std::string Query(const RecordedRequest& request, const std::string& key) {
  for (const auto& [name, value] : request.query) {
    if (name == key) {
      return value;
    }
  }
  return {};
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

std::vector<Stock> Universe(int n) {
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

// The board in one answer: the recorded answer with N copies of its first row.
std::string BoardAnswer(const std::vector<Stock>& stocks) {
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

// The data center: the recorded success envelope with one stock's rows of
// the report asked, shaped as the real report's rows.
class DataCenterAnswers {
 public:
  DataCenterAnswers() : fixture_(FixtureJson("datacenter.json")) {
    envelope_ = fixture_["envelope_success_verbatim_RPT_F10_BASIC_ORGINFO_via_securities_v1"];
    orgRow_ = envelope_["result"]["data"][0];
  }

  ScriptedAnswer operator()(const RecordedRequest& request) const {
    std::string filter = Query(request, "filter");  // (SECUCODE="600002.SH")
    std::string secucode = filter.size() >= 20 ? filter.substr(11, 9) : std::string();
    std::string report = Query(request, "reportName");
    json rows = json::array();
    if (report == "RPT_F10_BASIC_ORGINFO") {
      json row = orgRow_;
      row["SECUCODE"] = secucode;
      row["ORG_NAME"] = "样本" + secucode + "股份有限公司";
      row["ACTUAL_HOLDER"] = "某某";
      rows.push_back(row);
    } else if (report == "RPT_F10_FINANCE_MAINFINADATA") {
      rows.push_back({{"SECUCODE", secucode}, {"REPORT_DATE", "2026-09-30 00:00:00"},
                      {"REPORT_DATE_NAME", "2026三季报"}, {"PARENTNETPROFIT", -406780000.0}, {"ZCFZL", 85.29}});
    } else if (report == "RPT_F10_FINANCE_GBALANCE") {
      const char* dates[] = {"2026-09-30", "2026-06-30", "2026-03-31", "2025-12-31", "2025-09-30"};
      for (int i = 0; i < 5; ++i) {
        rows.push_back({{"SECUCODE", secucode}, {"REPORT_DATE", std::string(dates[i]) + " 00:00:00"},
                        {"TOTAL_PARENT_EQUITY", 1537000000.0 + 5e7 * i},
                        {"OPINION_TYPE", i == 3 ? json("带强调事项段的无保留意见") : json(nullptr)}});
      }
    } else if (report == "RPT_F10_EH_HOLDERNUM") {
      rows.push_back({{"SECUCODE", secucode}, {"END_DATE", "2026-09-30 00:00:00"}, {"HOLDER_TOTAL_NUM", 35439}});
    } else if (report == "RPT_F10_EH_FREEHOLDERS") {
      for (int rank = 1; rank <= 10; ++rank) {
        rows.push_back({{"SECUCODE", secucode}, {"END_DATE", "2026-09-30 00:00:00"}, {"HOLDER_RANK", rank},
                        {"HOLDER_NAME", "某股东" + std::to_string(rank)}, {"FREE_HOLDNUM_RATIO", 30.0 / rank}});
      }
    } else {
      return Reply(200, fixture_["envelope_bad_report"].dump());
    }
    json answer = envelope_;
    answer["result"]["data"] = rows;
    answer["result"]["count"] = rows.size();
    return Reply(200, answer.dump());
  }

 private:
  json fixture_;
  json envelope_;
  json orgRow_;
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

// "yyyy-MM-dd" `daysBack` days before 2026-12-12 (the Saturday before).
std::string DayBefore(int daysBack) {
  using namespace std::chrono;
  year_month_day day{sys_days{year{2026} / 12 / 12} - days{daysBack}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

// The announcement-list host: every stock's history, newest first, paged as
// the host pages (at most 100 a page; "stock_list" may name several stocks).
// Stock i's history reaches the start of its treatment on page 1, 2 or 3 in
// turn (an ST company publishes 60–150 announcements a year; its treatment
// began one to two years back), with older announcements behind it; every
// sixth stock has an announcement today, for the feed.
class AnnouncementAnswers {
 public:
  explicit AnnouncementAnswers(const std::vector<Stock>& stocks) {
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
    std::vector<std::string> codes = kestrova::SplitNonEmpty(Query(request, "stock_list"), ",");
    const int pageIndex = std::max(1, std::atoi(Query(request, "page_index").c_str()));
    const int pageSize = std::clamp(std::atoi(Query(request, "page_size").c_str()), 1, 100);
    std::vector<const json*> listed;
    for (const std::string& code : codes) {
      if (auto history = histories_.find(code); history != histories_.end()) {
        for (const json& a : history->second) {
          listed.push_back(&a);
        }
      }
    }
    if (codes.size() > 1) {
      std::stable_sort(listed.begin(), listed.end(), [](const json* a, const json* b) {
        return (*a)["eiTime"].get<std::string>() > (*b)["eiTime"].get<std::string>();
      });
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
  json envelope_;
  std::map<std::string, std::vector<json>> histories_;
};

struct Options {
  int stocks = 180;
  std::chrono::milliseconds pause{300};
  std::chrono::milliseconds latency{30};
  std::chrono::seconds timeout{20 * 60};
};

std::optional<Options> ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (i + 1 >= argc) {
      return std::nullopt;
    }
    long value = std::strtol(argv[++i], nullptr, 10);
    if (value < 0 || (name == "--stocks" && value == 0)) {
      return std::nullopt;
    }
    if (name == "--stocks") {
      options.stocks = static_cast<int>(value);
    } else if (name == "--pause") {
      options.pause = std::chrono::milliseconds(value);
    } else if (name == "--latency") {
      options.latency = std::chrono::milliseconds(value);
    } else if (name == "--timeout") {
      options.timeout = std::chrono::seconds(value);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

double Seconds(Steady::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> read = ReadOptions(argc, argv);
  if (!read) {
    std::fprintf(stderr, "usage: %s [--stocks N] [--pause MS] [--latency MS] [--timeout S]\n", argv[0]);
    return 2;
  }
  const Options options = *read;
  const std::vector<Stock> stocks = Universe(options.stocks);

  CountingHost quote("quote", options.latency);
  CountingHost dataCenter("data-center", options.latency);
  CountingHost companyInfo("company-info", options.latency);
  CountingHost announcements("announcement-list", options.latency);
  // Every other outside service the service might ask: none is expected in a
  // fill, and none may reach the real hosts from a bench.
  CountingHost stray("other", options.latency);

  const std::string board = BoardAnswer(stocks);
  quote.Serve(kBoardPath, [&board](const RecordedRequest&) { return Reply(200, board); });
  dataCenter.Serve(kDataCenterPath, DataCenterAnswers());
  companyInfo.Serve(kPopularityPath, PopularityAnswers());
  AnnouncementAnswers annAnswers(stocks);
  announcements.Serve(kAnnPath, [&annAnswers](const RecordedRequest& r) { return annAnswers(r); });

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
                            &endpoints.courtBase}) {
    *base = stray.server.BaseUrl();
  }

  kestrova::FakeClock clock(kestrova::MakeMarketTime(2026, 12, 14, 17, 0, 0));
  kestrova::test::TempDir dir;
  kestrova::dataservice::DataServiceOptions serviceOptions;
  serviceOptions.dataDir = dir.Path() / "service";
  serviceOptions.autoRefresh = true;
  serviceOptions.pacing.pause = options.pause;
  std::mutex logMutex;
  std::vector<std::string> log;
  kestrova::dataservice::DataService service(endpoints, clock, serviceOptions, [&](const std::string& line) {
    std::lock_guard lock(logMutex);
    log.push_back(line);
  });

  const std::size_t feedRequests = (stocks.size() + kestrova::dataservice::kFeedCodesPerRequest - 1) /
                                   kestrova::dataservice::kFeedCodesPerRequest;
  auto feedAsked = [&] {
    std::size_t asked = 0;
    for (const RecordedRequest& r : announcements.server.RequestsTo(kAnnPath)) {
      asked += Query(r, "stock_list").find(',') != std::string::npos ? 1 : 0;
    }
    return asked;
  };

  std::printf("cold fill: %d stocks, pause %lld ms, answer delay %lld ms\n", options.stocks,
              static_cast<long long>(options.pause.count()), static_cast<long long>(options.latency.count()));
  std::fflush(stdout);
  const Steady::time_point start = Steady::now();
  if (!service.Start()) {
    std::fprintf(stderr, "the service did not start\n");
    return 1;
  }
  std::optional<Steady::duration> boardIn, factsIn, annIn, feedIn;
  kestrova::dataservice::ServiceProgress progress;
  Steady::time_point lastReport = start;
  const int n = options.stocks;
  while (Steady::now() - start < options.timeout) {
    std::this_thread::sleep_for(100ms);
    progress = service.Progress();
    const Steady::duration at = Steady::now() - start;
    if (!boardIn && progress.stocks == n) {
      boardIn = at;
    }
    if (!factsIn && progress.stocks == n && progress.factsDone == n) {
      factsIn = at;
    }
    if (!annIn && progress.stocks == n && progress.announcementsDone == n) {
      annIn = at;
    }
    if (!feedIn && feedAsked() >= feedRequests) {
      feedIn = at;
    }
    if (Steady::now() - lastReport >= 30s) {
      lastReport = Steady::now();
      std::printf("  %.0f s: board %d, facts %d, announcements %d\n", Seconds(at), progress.stocks,
                  progress.factsDone, progress.announcementsDone);
      std::fflush(stdout);
    }
    if (boardIn && factsIn && annIn && feedIn) {
      break;
    }
  }
  const Steady::duration wall = Steady::now() - start;
  service.Stop();

  const bool complete = boardIn && factsIn && annIn && feedIn;
  std::printf("%s after %.1f s: board %d, facts %d, announcements %d (of %d)\n",
              complete ? "complete" : "TIMED OUT", Seconds(wall), progress.stocks, progress.factsDone,
              progress.announcementsDone, n);
  std::size_t total = 0;
  bool oneAtATime = true;
  std::printf("%-18s %9s %14s\n", "host", "requests", "most at once");
  for (const CountingHost* host : {&quote, &dataCenter, &companyInfo, &announcements, &stray}) {
    total += host->Count();
    oneAtATime = oneAtATime && host->MostInFlight() <= 1;
    std::printf("%-18s %9zu %14d\n", host->Name().c_str(), host->Count(), host->MostInFlight());
  }
  std::printf("%-18s %9zu\n", "total", total);
  std::printf("feed requests (many stocks each): %zu\n", feedAsked());
  auto stage = [](const char* name, const std::optional<Steady::duration>& at) {
    if (at) {
      std::printf("%-22s %8.1f s\n", name, Seconds(*at));
    } else {
      std::printf("%-22s %10s\n", name, "-");
    }
  };
  stage("board in", boardIn);
  stage("facts done", factsIn);
  stage("announcements done", annIn);
  stage("first feed fetched", feedIn);
  stage("all done", complete ? std::optional<Steady::duration>(wall) : std::nullopt);
  if (complete && options.pause != 300ms) {
    // Each host is paced on its own: every request of the facts round waits
    // the pause after the previous data-center request (the popularity
    // request between them waits none, its host being idle), every request
    // of the announcement thread after the previous one on its host. The two
    // threads run side by side, so the fill ends with the longer one.
    const double delta = (300.0 - static_cast<double>(options.pause.count())) / 1000.0;
    const double facts = Seconds(*factsIn) + delta * static_cast<double>(dataCenter.Count());
    const double ann =
        Seconds(std::max(*annIn, *feedIn)) + delta * static_cast<double>(announcements.Count());
    std::printf("modelled at 300 ms: facts done %.0f s, announcements done %.0f s, all done %.0f s\n", facts, ann,
                std::max(facts, ann));
  }
  std::printf("requests one at a time per host: %s\n", oneAtATime ? "yes" : "NO");
  {
    std::lock_guard lock(logMutex);
    std::size_t shown = 0;
    for (const std::string& line : log) {
      if (line.find("paused") != std::string::npos || line.find("no answer") != std::string::npos ||
          line.find("not stored") != std::string::npos || line.find("without answer, ") != std::string::npos) {
        if (line.find(" 0 without answer") != std::string::npos) {
          continue;
        }
        if (shown++ < 20) {
          std::printf("log: %s\n", line.c_str());
        }
      }
    }
  }
  return complete && oneAtATime ? 0 : 1;
}
