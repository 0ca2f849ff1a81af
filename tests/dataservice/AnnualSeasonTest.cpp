// The annual-report season through the running service: the appointed
// dates, forecasts, express reports and, once out, the annual report's own
// figures of the ST universe asked in batches
// from a loopback data center with the live one's limits (500 rows a page
// whatever pageSize asks, 9201 for no rows), stored, and read back through
// the service's route with the verdict of each stock.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <regex>

#include "DataServiceHarness.h"
#include "FactsFakes.h"
#include "dataservice/http/AnnualSeasonRoute.h"
#include "dataservice/sources/AnnualCases.h"

namespace kestrova {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr char kWebDataPath[] = "/api/data/v1/get";

// report -> SECUCODE -> rows (each with its REPORT_DATE).
using Rows = std::map<std::string, std::map<std::string, json>>;

json Forecast(const std::string& notice, const std::string& code, const std::string& name, double low, double high,
              const std::string& content = "") {
  return {{"REPORT_DATE", "2025-12-31 00:00:00"}, {"NOTICE_DATE", notice + " 00:00:00"},
          {"PREDICT_FINANCE_CODE", code},         {"PREDICT_FINANCE", name},
          {"PREDICT_AMT_LOWER", low},             {"PREDICT_AMT_UPPER", high},
          {"PREDICT_TYPE", "续亏"},                {"PREDICT_CONTENT", content}};
}

Rows SeasonRows() {
  json appoint600002 = {{"REPORT_DATE", "2025-12-31 00:00:00"}, {"FIRST_APPOINT_DATE", "2026-04-10 00:00:00"},
                        {"FIRST_CHANGE_DATE", "2026-04-28 00:00:00"}, {"SECOND_CHANGE_DATE", nullptr},
                        {"THIRD_CHANGE_DATE", nullptr}, {"APPOINT_PUBLISH_DATE", "2026-04-28 00:00:00"},
                        {"ACTUAL_PUBLISH_DATE", nullptr}};
  json appoint300005 = {{"REPORT_DATE", "2025-12-31 00:00:00"}, {"FIRST_APPOINT_DATE", "2026-03-20 00:00:00"},
                        {"APPOINT_PUBLISH_DATE", "2026-03-20 00:00:00"}, {"ACTUAL_PUBLISH_DATE", nullptr}};
  // Last year's row of the same stock: another period, never read as this one.
  json appointOld = {{"REPORT_DATE", "2024-12-31 00:00:00"}, {"FIRST_APPOINT_DATE", "2025-04-25 00:00:00"},
                     {"APPOINT_PUBLISH_DATE", "2025-04-25 00:00:00"}, {"ACTUAL_PUBLISH_DATE", "2025-04-25 00:00:00"}};
  return {
      {"RPT_PUBLIC_BS_APPOIN", {{"600002.SH", json::array({appoint600002, appointOld})},
                                {"300005.SZ", json::array({appoint300005})}}},
      {"RPT_PUBLIC_OP_NEWPREDICT",
       {{"600002.SH", json::array({Forecast("2026-01-20", "004", "归属于上市公司股东的净利润", -1e8, -0.8e8),
                                   Forecast("2026-01-20", "007", "利润总额", -1.2e8, -1.0e8),
                                   Forecast("2026-01-20", "008", "扣除后营业收入", 1.5e8, 2.0e8)})},
        // The revenue after deductions only in the notice's text.
        {"300005.SZ", json::array({Forecast("2026-01-25", "004", "归属于上市公司股东的净利润", -0.5e8, -0.3e8,
                                            "预计2025年1-12月扣除后营业收入:8,000万元至9,000万元。")})}}},
      {"RPT_FCI_PERFORMANCEE", {}},
  };
}

// The live data center's answer to one request: the rows of the stocks and
// the period the filter names, at most 500 on a page whatever pageSize
// asks, "count" giving them all; 9201 when none; 9501 for an unknown report.
test::ScriptedAnswer SeasonAnswer(const test::RecordedRequest& request, const Rows& rows) {
  auto report = rows.find(test::QueryValue(request, "reportName"));
  if (report == rows.end()) {
    return test::Reply(200, test::DataCenterBadReportAnswer());
  }
  const std::string filter = test::QueryValue(request, "filter");
  std::smatch period;
  std::regex_search(filter, period, std::regex("REPORT_DATE='([0-9-]{10})'"));
  json all = json::array();
  for (const std::string& secucode : test::SecuCodesOfFilter(filter)) {
    auto stock = report->second.find(secucode);
    if (stock == report->second.end()) {
      continue;
    }
    for (json row : stock->second) {
      if (period.empty() || row["REPORT_DATE"].get<std::string>().substr(0, 10) != period[1].str()) {
        continue;
      }
      row["SECUCODE"] = secucode;
      row["SECURITY_CODE"] = secucode.substr(0, 6);
      all.push_back(std::move(row));
    }
  }
  if (all.empty()) {
    return test::Reply(200, test::DataCenterNoRowsAnswer());
  }
  const std::size_t pageSize = std::min<std::size_t>(500, std::stoul("0" + test::QueryValue(request, "pageSize")));
  json page = json::array();
  for (std::size_t i = 0; i < all.size() && i < pageSize; ++i) {
    page.push_back(all[i]);
  }
  json answer = json::parse(test::DataCenterRowsAnswer(page));
  answer["result"]["count"] = all.size();
  answer["result"]["pages"] = (all.size() + pageSize - 1) / std::max<std::size_t>(pageSize, 1);
  return test::Reply(200, answer.dump());
}

// The delisting-risk lists: level-2 code -> the stock codes on it.
using RiskLists = std::map<std::string, std::vector<std::string>>;

// The live data center's answer to a page of one risk list: 500 rows a page
// whatever pageSize asks, "count" and "pages" giving the whole; 9201 when
// the list is empty.
test::ScriptedAnswer RiskListAnswer(const test::RecordedRequest& request, const RiskLists& lists) {
  std::smatch code;
  const std::string filter = test::QueryValue(request, "filter");
  std::regex_search(filter, code, std::regex("LEVEL2_LIST_CODE=(?:%22|\")?([0-9]{6})"));
  auto list = code.empty() ? lists.end() : lists.find(code[1].str());
  if (list == lists.end() || list->second.empty()) {
    return test::Reply(200, test::DataCenterNoRowsAnswer());
  }
  const std::size_t pageSize =
      std::max<std::size_t>(1, std::min<std::size_t>(500, std::stoul("0" + test::QueryValue(request, "pageSize"))));
  const std::size_t page = std::max<std::size_t>(1, std::stoul("0" + test::QueryValue(request, "pageNumber")));
  json rows = json::array();
  for (std::size_t i = (page - 1) * pageSize; i < list->second.size() && i < page * pageSize; ++i) {
    const std::string& stock = list->second[i];
    rows.push_back({{"SECUCODE", stock + (stock[0] == '6' ? ".SH" : ".SZ")},
                    {"SECURITY_CODE", stock},
                    {"LEVEL2_LIST_CODE", code[1].str()}});
  }
  json answer = json::parse(test::DataCenterRowsAnswer(rows));
  answer["result"]["count"] = list->second.size();
  answer["result"]["pages"] = (list->second.size() + pageSize - 1) / pageSize;
  return test::Reply(200, answer.dump());
}

struct SeasonHarness {
  SeasonHarness() {
    h.quoteHost.Answer("GET", "/securities/api/data/v1/get", [this](const test::RecordedRequest& request) {
      std::lock_guard lock(mutex);
      if (failingList.empty() ? false : test::QueryValue(request, "filter").find(failingList) != std::string::npos) {
        return test::Reply(502, "");
      }
      return RiskListAnswer(request, riskLists);
    });
    h.options.pacing = PacingSettings{.pause = 1ms, .firstBackoff = 10ms, .maxBackoff = 20ms};
    h.desktop.clock.Set(MakeMarketTime(2026, 1, 31, 10, 0, 0));
    h.quoteHost.Answer("GET", kWebDataPath, [this](const test::RecordedRequest& request) {
      std::lock_guard lock(mutex);
      if (failing) {
        return test::Reply(502, "");
      }
      return SeasonAnswer(request, rows);
    });
    h.StartService();
    EXPECT_EQ(h.service->RefreshNow(), dataservice::BoardListSource::Outcome::Stored);
  }

  void SetRows(Rows r) {
    std::lock_guard lock(mutex);
    rows = std::move(r);
  }
  void SetRiskLists(RiskLists lists, std::string failing = "") {
    std::lock_guard lock(mutex);
    riskLists = std::move(lists);
    failingList = std::move(failing);
  }
  void Fail(bool on) {
    std::lock_guard lock(mutex);
    failing = on;
  }

  // The route's rows by code.
  std::map<std::string, json> Read() {
    WebFetch web;
    FetchRequest ask;
    ask.url = h.service->BaseUrl() + dataservice::kAnnualSeasonPath + "?api_key=" + h.desktop.lines.ApiKeyDaily();
    json doc = json::parse(SuccessBody(web.RequestObjectFetch(ask)), nullptr, false);
    std::map<std::string, json> byCode;
    if (doc.is_object()) {
      EXPECT_EQ(doc["period"], "2025-12-31");
      order.clear();
      for (const json& row : doc["data"]) {
        byCode[row["code"].get<std::string>()] = row;
        order.push_back(row["code"]);
      }
    }
    return byCode;
  }

  test::DataServiceHarness h;
  std::vector<std::string> order;  // the route's rows as sent
  std::mutex mutex;
  Rows rows = SeasonRows();
  bool failing = false;
  RiskLists riskLists;
  std::string failingList;  // the risk list whose every answer fails
};

TEST(AnnualSeasonTest, TheUniverseGetsItsVerdictsAndALaterNoticeReplacesAForecast) {
  SeasonHarness s;
  auto round = s.h.service->AnnualSeason().RunRound();
  EXPECT_TRUE(round.appointmentsAsked);
  EXPECT_TRUE(round.forecastsAsked);
  EXPECT_EQ(round.requests, 3) << "one batch of all five stocks a report";
  EXPECT_EQ(round.failedBatches, 0);
  for (const test::RecordedRequest& request : s.h.quoteHost.RequestsTo(kWebDataPath)) {
    EXPECT_EQ(test::SecuCodesOfFilter(test::QueryValue(request, "filter")).size(), 5u);
    EXPECT_LE(std::stoi(test::QueryValue(request, "pageSize")), 500);
  }
  EXPECT_EQ(s.h.service->AnnualSeason().RunRound().requests, 0) << "nothing due again within the hour";

  std::map<std::string, json> rows = s.Read();
  ASSERT_EQ(rows.size(), 5u);
  const json& old = rows["600002"];
  EXPECT_EQ(old["category"], "*ST");
  EXPECT_EQ(old["first_appointed"], "2026-04-10");
  EXPECT_EQ(old["appointed"], "2026-04-28");
  EXPECT_TRUE(old["postponed"]);
  EXPECT_EQ(old["revenue_deducted"], "1.50–2.00亿");
  EXPECT_EQ(old["total_profit"], "-1.20–-1.00亿");
  EXPECT_EQ(old["verdict"], "触及终止上市");
  EXPECT_NE(old["reason"].get<std::string>().find("预告扣除后营收 1.50–2.00亿 < 3亿"), std::string::npos)
      << old["reason"];
  const json& growth = rows["300005"];
  EXPECT_EQ(growth["revenue_deducted"], "0.80–0.90亿") << "read from the notice's text";
  EXPECT_EQ(growth["verdict"], "触及终止上市");
  EXPECT_EQ(growth["board"], "创业板");
  const json& bare = rows["000003"];
  EXPECT_EQ(bare["verdict"], "待定");
  EXPECT_NE(old["reason"].get<std::string>().find("年报延期（首次预约2026-04-10，现2026-04-28）"), std::string::npos);
  EXPECT_EQ(bare["revenue_deducted"], "--") << "a missing figure is never 0";
  EXPECT_NE(bare["reason"].get<std::string>().find("扣除后营收未知"), std::string::npos);
  EXPECT_EQ(rows["000001"]["verdict"], "") << "ST is shown without a verdict";
  ASSERT_EQ(s.order.size(), 5u);
  EXPECT_EQ(s.order[0], "300005") << "sorted by appointed date, those without one last";
  EXPECT_EQ(s.order[1], "600002");

  // The 修正: a later notice of 600002 with revenue above 3亿 and no total
  // profit; the whole earlier notice goes.
  Rows revised = SeasonRows();
  json& forecasts = revised["RPT_PUBLIC_OP_NEWPREDICT"]["600002.SH"];
  forecasts.push_back(Forecast("2026-01-30", "004", "归属于上市公司股东的净利润", -0.9e8, -0.7e8));
  forecasts.push_back(Forecast("2026-01-30", "008", "扣除后营业收入", 3.2e8, 3.6e8));
  forecasts.push_back(Forecast("2026-01-30", "009", "归属于上市公司股东的净资产", 1.5e8, 2.0e8));
  s.SetRows(revised);
  s.h.desktop.clock.Advance(61min);
  round = s.h.service->AnnualSeason().RunRound();
  EXPECT_FALSE(round.appointmentsAsked) << "appointed dates once a day";
  EXPECT_TRUE(round.forecastsAsked);
  const json revisedRow = s.Read()["600002"];
  EXPECT_EQ(revisedRow["revenue_deducted"], "3.20–3.60亿");
  EXPECT_EQ(revisedRow["net_profit"], "-0.90–-0.70亿");
  EXPECT_EQ(revisedRow["total_profit"], "--") << "the earlier notice's rows are gone with it";
  EXPECT_EQ(revisedRow["notice_date"], "2026-01-30");
  EXPECT_EQ(revisedRow["verdict"], "有望撤销") << revisedRow["reason"];
}

TEST(AnnualSeasonTest, AFailedOrEmptyBatchKeepsTheStoredRows) {
  SeasonHarness s;
  ASSERT_EQ(s.h.service->AnnualSeason().RunRound().failedBatches, 0);
  const std::map<std::string, json> before = s.Read();

  s.Fail(true);
  auto round = s.h.service->AnnualSeason().RunRound({}, true);
  EXPECT_EQ(round.failedBatches, 3);
  EXPECT_EQ(s.Read(), before) << "a failed answer takes nothing back";

  s.Fail(false);
  s.SetRows({{"RPT_PUBLIC_BS_APPOIN", {}}, {"RPT_PUBLIC_OP_NEWPREDICT", {}}, {"RPT_FCI_PERFORMANCEE", {}}});
  round = s.h.service->AnnualSeason().RunRound({}, true);
  EXPECT_EQ(round.failedBatches, 0) << "9201 is an answer";
  EXPECT_EQ(s.Read(), before) << "no rows takes nothing back either";
}

TEST(AnnualSeasonTest, TheDelistingRiskListsDecideWhenTheReasonCellCannot) {
  SeasonHarness s;
  // Enough other stocks on the price list to need a second page.
  std::vector<std::string> many;
  for (int i = 0; i < 600; ++i) {
    many.push_back(std::to_string(601000 + i));
  }
  struct Case {
    const char* label;
    RiskLists lists;
    const char* failing;
    int requests;
    const char* verdict;
    const char* part;  // in 依据
  };
  const Case cases[] = {
      {"no list: the financial tests, reason unknown", {}, "", 10, "触及终止上市", "原因未明"},
      {"a conduct list only", {{"003001", {"600002"}}, {"001002", many}}, "", 11, "非财务类，依公告",
       "东方财富退市风险：信息披露或规范运作风险"},
      {"a failed list keeps the day before's set", {}, "002001", 10, "非财务类，依公告", "信息披露或规范运作风险"},
      {"a financial list and a conduct list", {{"002001", {"600002"}}, {"003001", {"600002"}}}, "", 10,
       "触及终止上市", "原因未明"},
  };
  for (const Case& c : cases) {
    s.SetRiskLists(c.lists, c.failing);
    const auto round = s.h.service->AnnualSeason().RunRound({}, true);
    EXPECT_EQ(round.riskListRequests, c.requests) << c.label;
    EXPECT_EQ(round.failedRiskLists, *c.failing ? 1 : 0) << c.label;
    for (const test::RecordedRequest& request : s.h.quoteHost.RequestsTo("/securities/api/data/v1/get")) {
      EXPECT_EQ(test::QueryValue(request, "pageSize"), "500") << c.label;
    }
    const json row = s.Read()["600002"];
    EXPECT_EQ(row["verdict"], c.verdict) << c.label << ": " << row["reason"];
    EXPECT_NE(row["reason"].get<std::string>().find(c.part), std::string::npos) << c.label << ": " << row["reason"];
  }
}

json YearRow(const std::string& day, const std::string& updated, json members) {
  members["REPORT_DATE"] = day + " 00:00:00";
  members["UPDATE_DATE"] = updated + " 00:00:00";
  return members;
}

TEST(AnnualSeasonTest, OnceOutTheAnnualReportsOwnFiguresAreAskedOnceADayAndKept) {
  SeasonHarness s;
  Rows rows = SeasonRows();
  rows["RPT_PUBLIC_BS_APPOIN"]["300005.SZ"][0]["ACTUAL_PUBLISH_DATE"] = "2026-01-28 00:00:00";
  // A revised filing keeps a second row of the period; last year's row is another period.
  rows["RPT_F10_FINANCE_MAINFINADATA"]["300005.SZ"] = json::array(
      {YearRow("2025-12-31", "2026-01-28", {{"TOTALOPERATEREVE", 1.2e8}, {"PARENTNETPROFIT", 0.1e8}}),
       YearRow("2025-12-31", "2026-01-29",
               {{"TOTALOPERATEREVE", 0.7e8}, {"PARENTNETPROFIT", -0.4e8}, {"KCFJCXSYJLR", -0.45e8}}),
       YearRow("2024-12-31", "2025-04-20", {{"TOTALOPERATEREVE", 3e8}, {"PARENTNETPROFIT", 1e8}})});
  rows["RPT_F10_FINANCE_GBALANCE"] = {};  // not there yet: 9201
  s.SetRows(rows);

  auto round = s.h.service->AnnualSeason().RunRound();
  EXPECT_TRUE(round.figuresAsked);
  EXPECT_EQ(round.requests, 5) << "the season's three reports and the two of the figures";
  EXPECT_EQ(round.failedBatches, 0) << "9201 is an answer";
  int figureRequests = 0;
  for (const test::RecordedRequest& request : s.h.quoteHost.RequestsTo(kWebDataPath)) {
    if (test::QueryValue(request, "reportName").starts_with("RPT_F10_FINANCE_")) {
      ++figureRequests;
      EXPECT_EQ(test::SecuCodesOfFilter(test::QueryValue(request, "filter")),
                std::vector<std::string>{"300005.SZ"})
          << "only the stock whose report is out";
      EXPECT_NE(test::QueryValue(request, "filter").find("REPORT_DATE='2025-12-31'"), std::string::npos);
    }
  }
  EXPECT_EQ(figureRequests, 2);
  json growth = s.Read()["300005"];
  EXPECT_EQ(growth["net_profit"], "-0.40亿") << "the newest row of the period";
  EXPECT_EQ(growth["net_profit_deducted"], "-0.45亿");
  EXPECT_EQ(growth["revenue"], "0.70亿");
  EXPECT_EQ(growth["revenue_deducted"], "0.80–0.90亿") << "not in the report: the forecast's stands";
  EXPECT_EQ(growth["verdict"], "触及终止上市");
  EXPECT_NE(growth["reason"].get<std::string>().find(
                "年报营业收入 0.70亿 < 1亿（扣除后营收不高于营业收入）；年报净利润 -0.40亿 < 0"),
            std::string::npos)
      << growth["reason"];

  s.h.desktop.clock.Advance(61min);
  EXPECT_FALSE(s.h.service->AnnualSeason().RunRound().figuresAsked) << "net assets still missing: asked tomorrow";

  // The next day the balance sheet's batch fails, then comes with no other
  // report's members: neither takes a stored figure back.
  s.h.desktop.clock.Advance(24h);
  s.Fail(true);
  round = s.h.service->AnnualSeason().RunRound({}, true);
  EXPECT_TRUE(round.figuresAsked);
  EXPECT_EQ(round.failedBatches, 4) << "three season reports and only the sheet of the figures";
  EXPECT_EQ(s.Read()["300005"]["net_profit"], "-0.40亿");

  s.Fail(false);
  rows["RPT_F10_FINANCE_GBALANCE"]["300005.SZ"] =
      json::array({{{"REPORT_DATE", "2025-12-31 00:00:00"}, {"TOTAL_PARENT_EQUITY", -0.2e8}}});
  rows["RPT_F10_FINANCE_MAINFINADATA"] = {};
  s.SetRows(rows);
  round = s.h.service->AnnualSeason().RunRound({}, true);
  EXPECT_EQ(round.failedBatches, 0);
  growth = s.Read()["300005"];
  EXPECT_EQ(growth["net_assets"], "-0.20亿");
  EXPECT_EQ(growth["net_profit"], "-0.40亿");
  EXPECT_NE(growth["reason"].get<std::string>().find("年报期末净资产 -0.20亿 < 0"), std::string::npos)
      << growth["reason"];
}

// The annual figures against the forecast's, one case of each direction.
TEST(AnnualSeasonTest, TheAnnualFiguresReplaceTheForecastsInTheVerdict) {
  auto forecastRow = [](const std::string& name, double low, double high) {
    dataservice::ForecastRecord r;
    r.indicator = name;
    r.noticeDate = "2026-01-20";
    r.low = low;
    r.high = high;
    return r;
  };
  struct Case {
    const char* label;
    std::vector<dataservice::ForecastRecord> forecast;
    dataservice::AnnualFiguresRecord figures;
    std::string verdict;
    std::string part;
  };
  const std::vector<Case> cases{
      {"a forecast loss, an annual profit: lifted",
       {forecastRow("归属于上市公司股东的净利润", -1e8, -0.8e8), forecastRow("利润总额", 0.2e8, 0.3e8),
        forecastRow("扣除后营业收入", 1.5e8, 2e8)},
       {"600002", "2025-12-31", 4e8, 0.3e8, 0.1e8, 1e8},
       "有望撤销",
       "三者孰低 ≥ 0（年报扣非净利润 0.10亿）"},
      {"a forecast profit, an annual loss under a whole revenue below 3亿: ends",
       {forecastRow("归属于上市公司股东的净利润", 0.1e8, 0.2e8), forecastRow("扣除后营业收入", 3.2e8, 3.6e8)},
       {"600002", "2025-12-31", 2.5e8, -0.5e8, std::nullopt, 1e8},
       "触及终止上市",
       "年报营业收入 2.50亿 < 3亿（扣除后营收不高于营业收入）；年报净利润 -0.50亿 < 0"},
      {"a whole revenue above 3亿 decides nothing without the forecast's",
       {forecastRow("归属于上市公司股东的净利润", 0.1e8, 0.2e8)},
       {"600002", "2025-12-31", 5e8, -0.5e8, std::nullopt, 1e8},
       "待定",
       "扣除后营收未知"},
  };
  dataservice::StockRow stock;
  stock.stockid = "600002";
  stock.name = "*ST乙";
  stock.stJian = "营收与利润不达标";
  stock.stTime = "2025-04-30|*ST|AN1";
  stock.finReport = "2025年报";
  stock.opinion = "标准无保留意见";
  dataservice::AppointmentRecord appointment{"600002", "2025-12-31", "2026-04-20", "2026-04-20", "", "2026-04-20"};
  for (const Case& c : cases) {
    const dataservice::AnnualSeasonRow row =
        dataservice::AnnualSeasonRowOf(stock, &appointment, &c.forecast, nullptr, &c.figures, {}, 2025, "2026-04-25");
    EXPECT_EQ(row.verdict.text, c.verdict) << c.label << ": " << row.verdict.reason;
    EXPECT_NE(row.verdict.reason.find(c.part), std::string::npos) << c.label << ": " << row.verdict.reason;
  }
}

TEST(AnnualSeasonTest, OpinionsReasonsAndTextsOfTheCases) {
  auto title = [](const std::string& t) {
    dataservice::ListedAnnouncement a;
    a.title = t;
    return a;
  };
  struct Case {
    const char* title;
    rules::AuditOpinion opinion;
  };
  for (const Case& c : {
           Case{"关于2025年度财务报告被出具保留意见审计报告的公告", rules::AuditOpinion::Qualified},
           Case{"2025年度带强调事项段的无保留意见审计报告的专项说明", rules::AuditOpinion::Unknown},
           Case{"董事会关于2025年度非标准审计意见涉及事项的专项说明", rules::AuditOpinion::NonStandard},
           Case{"关于2025年度内部控制被出具否定意见的公告", rules::AuditOpinion::Unknown},
           Case{"关于2024年度财务报告被出具无法表示意见的公告", rules::AuditOpinion::Unknown},
           Case{"关于公司2025年度报告可能被出具无法表示意见的风险提示", rules::AuditOpinion::Unknown},
       }) {
    EXPECT_EQ(dataservice::OpinionOfTitles({title(c.title)}, 2025), c.opinion) << c.title;
  }
  EXPECT_EQ(dataservice::TreatmentReasonOf("营收与利润不达标、资金占用"), rules::TreatmentReason::Financial);
  EXPECT_EQ(dataservice::TreatmentReasonOf("重大违法"), rules::TreatmentReason::OtherOnly);
  EXPECT_EQ(dataservice::TreatmentReasonOf("资金占用"), rules::TreatmentReason::Unknown);
  EXPECT_EQ(dataservice::StarStSince("2024-05-06|ST|AN1|2025-04-30|*ST|AN2"), "2025-04-30");
  EXPECT_EQ(rules::YiText(dataservice::RevenueDeductedOfText("扣除后营业收入为36,000万元至46,000万元；")),
            "3.60–4.60亿");
  EXPECT_EQ(rules::YiText(dataservice::RevenueDeductedOfText("营业收入为2亿元")), "--");
}

}  // namespace
}  // namespace kestrova
