// The countdowns of companies that are not one plain line of A shares, and
// of days that are not plain trading days: a cold pass over a small market
// behind loopback fakes of the quote, K-line and data-center hosts (built
// from the recorded answers), read back through the desktop's request.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <regex>
#include <set>

#include "DataServiceHarness.h"
#include "FactsFakes.h"
#include "MarketFixture.h"
#include "dataservice/sources/DelistCompanyData.h"
#include "dataservice/sources/DelistMarketData.h"
#include "dataservice/sources/DelistSource.h"
#include "lines/ProgramApiRequests.h"
#include "riskboard/DelistCountdowns.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using dataservice::DelistSource;

constexpr int kDays = 25;
constexpr double kUsd = 7.1;   // 元 per USD, the central parity of every day but those set
constexpr double kHkd = 0.92;  // 元 per HKD

struct Line {
  std::string code;
  std::string name;
  std::vector<double> closes;  // per day, in the line's currency
  std::set<int> suspended;     // days without a K-line (and "-" on the board)
  std::set<int> priceless;     // days whose K-line has no close
  double boardShares = 0;      // f20 = close × this
};

// The share-capital history of a company: change day index -> total, B.
struct Equity {
  std::string code;
  std::vector<std::tuple<int, double, double>> changes;  // day (-1: long before), total, B shares
};

std::vector<double> Closes(std::initializer_list<std::pair<int, double>> fromDay) {
  std::vector<double> closes(kDays, 0);
  for (auto [from, close] : fromDay) {
    for (int d = from; d < kDays; ++d) {
      closes[static_cast<std::size_t>(d)] = close;
    }
  }
  return closes;
}

class DelistCompanyCasesTest : public ::testing::Test {
 protected:
  static dataservice::DataServiceOptions QuickPacing() {
    dataservice::DataServiceOptions options;
    options.autoRefresh = false;
    options.pacing = PacingSettings{.pause = 1ms, .firstBackoff = 10ms, .maxBackoff = 50ms};
    return options;
  }

  DelistCompanyCasesTest() : h(QuickPacing()), market(MakeMarketTime(2026, 12, 15)) {
    days.assign(market.days.end() - kDays, market.days.end());
    const nlohmann::json page = nlohmann::json::parse(test::Fixture("eastmoney/quote_clist_market.json"));
    const nlohmann::json kline =
        nlohmann::json::parse(test::Fixture("eastmoney/quote_kline.json"))["sample_A_601872_daily_11fields"];
    h.quoteHost.Answer("GET", "/api/qt/clist/get",
                       [this, page](const test::RecordedRequest&) { return test::Reply(200, Board(page).dump()); });
    h.quoteHost.Answer("GET", "/api/qt/stock/kline/get", [this, kline](const test::RecordedRequest& request) {
      const std::string secid = test::QueryValue(request, "secid");
      const std::string code = secid.substr(secid.find('.') + 1);
      if (failingKlines.contains(code)) {
        return test::Reply(500, "");
      }
      return test::Reply(200, Klines(kline, code, std::stoi(test::QueryValue(request, "lmt"))).dump());
    });
    h.quoteHost.Answer("GET", "/securities/api/data/v1/get",
                       [this](const test::RecordedRequest& request) { return DataCenter(request); });
  }

  nlohmann::json Board(const nlohmann::json& recordedPage) const {
    nlohmann::json board = recordedPage;
    const nlohmann::json sample = recordedPage["data"]["diff"][0];
    nlohmann::json rows = nlohmann::json::array();
    const int today = kDays - 1;
    for (const Line& line : lines) {
      nlohmann::json row = sample;
      row["f12"] = line.code;
      row["f14"] = line.name;
      const double close = line.closes[today];
      row["f2"] = close;
      row["f18"] = line.closes[today - 1];
      row["f20"] = std::round(close * line.boardShares);
      row["f124"] = test::MarketFixture::QuoteTime(days[today], 15);
      rows.push_back(std::move(row));
    }
    board["data"]["total"] = rows.size();
    board["data"]["diff"] = std::move(rows);
    return board;
  }

  nlohmann::json Klines(const nlohmann::json& recorded, const std::string& code, int limit) {
    nlohmann::json answer = recorded;
    answer["data"]["code"] = code;
    nlohmann::json out = nlohmann::json::array();
    auto day = [&](int d, const std::string& close) {
      out.push_back(days[static_cast<std::size_t>(d)] + ",1.00," + close + ",1.01,0.99,1000,1000.00,1.00,0.00,0.00,0.10");
    };
    if (code == "USDCNYC" || code == "HKDCNYC") {
      // The rates reach back before the window: its first days are valued
      // at the rate of the week before.
      for (const std::string& d : market.days) {
        auto set = rates[code].find(d);
        if (!rateGaps[code].contains(d)) {
          out.push_back(d + ",1.00," + std::to_string(set != rates[code].end() ? set->second : code == "USDCNYC" ? kUsd : kHkd) +
                        ",1.01,0.99,0,0.00,1.00,0.00,0.00,0.00");
        }
      }
    }
    for (int d = 0; d < kDays; ++d) {
      for (const Line& line : lines) {
        if (line.code == code && !line.suspended.contains(d)) {
          day(d, line.priceless.contains(d) ? "-" : std::to_string(line.closes[static_cast<std::size_t>(d)]));
        }
      }
    }
    while (static_cast<int>(out.size()) > limit) {
      out.erase(out.begin());
    }
    answer["data"]["klines"] = std::move(out);
    return answer;
  }

  test::ScriptedAnswer DataCenter(const test::RecordedRequest& request) {
    const std::string report = test::QueryValue(request, "reportName");
    const std::string filter = test::QueryValue(request, "filter");
    static const std::regex kCode("\"([0-9]{6})\"");
    std::vector<std::string> codes;
    for (auto it = std::sregex_iterator(filter.begin(), filter.end(), kCode); it != std::sregex_iterator(); ++it) {
      codes.push_back((*it)[1].str());
    }
    nlohmann::json rows = nlohmann::json::array();
    equityRequests += report == "RPT_F10_EH_EQUITY" ? 1 : 0;
    for (const std::string& code : codes) {
      if (report == "RPT_F10_BASIC_ORGINFO") {
        auto a = aOfB.find(code);
        rows.push_back({{"SECURITY_CODE", code},
                        {"STR_CODEA", a != aOfB.end() ? nlohmann::json(a->second) : nlohmann::json()},
                        {"STR_CODEB", code}});
      } else if (report == "RPT_F10_EH_EQUITY") {
        for (const Equity& e : equities) {
          for (auto [day, total, b] : e.changes) {
            if (e.code == code) {
              rows.push_back({{"SECURITY_CODE", code},
                              {"END_DATE", (day < 0 ? std::string("2020-01-02") : days[static_cast<std::size_t>(day)]) +
                                               " 00:00:00"},
                              {"TOTAL_SHARES", total},
                              {"LISTED_A_SHARES", total - b},
                              {"B_FREE_SHARE", b}});
            }
          }
        }
      }
    }
    return test::Reply(200, rows.empty() ? test::DataCenterNoRowsAnswer() : test::DataCenterRowsAnswer(rows));
  }

  // Starts the service after the last day's close, runs one pass, which
  // must count, and reads what the desktop would be answered.
  void CountAfterTheLastClose(DelistCountdowns& countdowns) {
    h.StartService();
    std::optional<MarketTime> last = ParseDateTime(days.back());
    h.desktop.clock.Set(*last + 15h + 10min);
    DelistSource::PassResult pass = h.service->Delisting().RunPass();
    ASSERT_EQ(pass.outcome, DelistSource::Outcome::Counted) << h.LogText();
    countdowns = ReadDelistCountdowns(SuccessBody(Send(h.desktop.web, DelistCountdownRequest(h.desktop.lines))));
  }

  test::DataServiceHarness h;
  test::MarketFixture market;
  std::vector<std::string> days;
  std::vector<Line> lines;
  std::vector<Equity> equities;
  std::map<std::string, std::string> aOfB;
  std::set<std::string> failingKlines;
  std::map<std::string, std::map<std::string, double>> rates;  // USDCNYC/HKDCNYC -> day -> rate, when not the usual
  std::map<std::string, std::set<std::string>> rateGaps;       // days a rate has no line
  int equityRequests = 0;
};

TEST_F(DelistCompanyCasesTest, EachCompanyCountsWhatTheExchangeCounts) {
  struct Case {
    const char* label;
    std::string code;
    int face;
    int value;
    std::string unread;  // "--" with this reason on the page
  };
  // An A and B company: the A close is below 1元 all along, the B close
  // (USD) in 元 only over the last eight days; 4亿 A shares and 2亿 B shares.
  lines.push_back({"600100", "*ST甲", Closes({{0, 0.8}}), {}, {}, 6e8});
  lines.push_back({"900100", "*ST甲B", Closes({{0, 0.15}, {17, 0.12}}), {}, {}, 6e8});
  aOfB["900100"] = "600100";
  equities.push_back({"600100", {{-1, 6e8, 2e8}}});
  // B shares only (HKD), above both floors on day 10 alone.
  lines.push_back({"200200", "*ST乙B", Closes({{0, 0.9}, {10, 1.2}, {11, 0.9}}), {}, {}, 3e8});
  equities.push_back({"200200", {{-1, 3e8, 1.5e8}}});
  // 10转10 on day 15: the close halves and the shares double, the value stays 4.4亿.
  lines.push_back({"600300", "*ST丙", Closes({{0, 2.2}, {15, 1.1}}), {}, {}, 4e8});
  equities.push_back({"600300", {{-1, 2e8, 0}, {15, 4e8, 0}}});
  // Its K-lines do not come.
  lines.push_back({"000400", "*ST丁", Closes({{0, 0.8}}), {}, {}, 1e9});
  failingKlines.insert("000400");
  // Suspended for two whole days (no K-line): they neither count nor break.
  lines.push_back({"600500", "*ST戊", Closes({{0, 0.8}}), {5, 6}, {}, 1e9});
  // The same, and a day whose K-line has no close: no suspension.
  lines.push_back({"600510", "*ST己", Closes({{0, 0.8}}), {5, 6}, {20}, 1e9});
  // Receipts, ten to a share: 0.5元 a receipt is 5元 a share.
  lines.push_back({"689009", "九号公司", Closes({{0, 0.5}}), {}, {}, 7e8});

  DelistCountdowns countdowns;
  ASSERT_NO_FATAL_FAILURE(CountAfterTheLastClose(countdowns));
  ASSERT_EQ(countdowns.day, days.back());

  for (const Case& c : {
           Case{"A and B: only the days both closes are below, the B shares' value added", "600100", 8, 8, ""},
           Case{"B shares only: in 元 at the rate, its own 3亿 floor", "200200", 14, 14, ""},
           Case{"a 转增 inside the window: each day's own share count", "600300", 0, kDays, ""},
           Case{"a failed K-line request is not a count", "000400", 0, 0, "K线未取到"},
           Case{"whole-day suspensions are skipped", "600500", kDays - 2, 0, ""},
           Case{"a day without a close is no suspension", "600510", 0, 0, "K线缺收盘价"},
           Case{"689: close × the conversion ratio", "689009", 0, 0, ""},
       }) {
    const DelistCountdown* stock = countdowns.Find(c.code);
    const int face = stock ? stock->faceDays.value_or(-1) : 0;
    const int value = stock ? stock->valueDays.value_or(-1) : 0;
    const std::string unread = stock ? stock->unread : "";
    EXPECT_EQ(unread, c.unread) << c.label;
    if (c.unread.empty()) {
      EXPECT_EQ(face, c.face) << c.label;
      EXPECT_EQ(value, c.value) << c.label;
    } else {
      const std::vector<RiskRow> rows = DelistRiskRows(kFaceDelistKind, countdowns);
      auto row = std::find_if(rows.begin(), rows.end(), [&](const RiskRow& r) { return r[5] == c.code; });
      if (row == rows.end()) {
        ADD_FAILURE() << c.label << ": listed, not dropped";
        continue;
      }
      EXPECT_EQ((*row)[1], "--(" + c.unread + ")") << c.label;
    }
  }
  EXPECT_EQ(countdowns.Find("900100"), nullptr) << "a B share is counted with its company's A share";
  EXPECT_EQ(equityRequests, 1) << "the share histories come in one batch";
}

TEST_F(DelistCompanyCasesTest, BClosesAreValuedAtLastWeeksRate) {
  // The window ends on a Tuesday; its Monday and Tuesday are valued at the
  // previous Friday's rate.
  const std::string lastFriday = days[kDays - 3];
  ASSERT_EQ(market.days.end()[-3], lastFriday);
  // 深B only: 2.8亿 shares at 1.2 HKD are 3.36亿 HKD, above 3亿元 at 0.92 and
  // below at 0.88, the rate of last Friday alone.
  lines.push_back({"200300", "*ST庚B", Closes({{0, 1.2}}), {}, {}, 2.8e8});
  equities.push_back({"200300", {{-1, 2.8e8, 2.8e8}}});
  rates["HKDCNYC"][lastFriday] = 0.88;
  // 沪B only, below 1元 at 7.1 every day, but the USD rate of last Friday
  // did not come while the market (and the company) traded that day.
  lines.push_back({"900400", "*ST辛B", Closes({{0, 0.12}}), {}, {}, 1e9});
  equities.push_back({"900400", {{-1, 1e9, 1e9}}});
  rateGaps["USDCNYC"].insert(lastFriday);

  DelistCountdowns countdowns;
  ASSERT_NO_FATAL_FAILURE(CountAfterTheLastClose(countdowns));

  const DelistCountdown* hkd = countdowns.Find("200300");
  ASSERT_NE(hkd, nullptr);
  EXPECT_EQ(hkd->unread, "");
  EXPECT_EQ(hkd->valueDays.value_or(-1), 2) << "Monday and Tuesday at last Friday's 0.88, the days before at 0.92";
  EXPECT_EQ(hkd->faceDays.value_or(-1), 0);

  const DelistCountdown* usd = countdowns.Find("900400");
  ASSERT_NE(usd, nullptr);
  EXPECT_EQ(usd->unread, "汇率未取到") << "a missing rate is not a count, nor Thursday's";
}

TEST(DelistKlineDaysTest, TheKlinesReachTheRulesDays) {
  DelistSettings settings;
  EXPECT_EQ(dataservice::DelistKlineDays(settings), 30);
  settings.days = 250;
  EXPECT_EQ(dataservice::DelistKlineDays(settings), 260);
  // The rates reach a week and more before the oldest K-line.
  EXPECT_EQ(dataservice::RateKlineDays(settings), 280);
}

}  // namespace
}  // namespace kestrova
