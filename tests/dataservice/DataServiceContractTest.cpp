// The desktop's own fetch operations against the data service.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "DataServiceHarness.h"
#include "stlist/StColumns.h"

namespace kestrova {
namespace {

using dataservice::BoardListSource;

std::string Get(const WebFetch& web, const std::string& url) {
  FetchRequest request;
  request.url = url;
  return SuccessBody(web.RequestObjectFetch(request));
}

TEST(DataServiceContractTest, FullListFetchBuildsTheRowsOfTheBoard) {
  test::DataServiceHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);

  h.desktop.FetchAll();

  ASSERT_EQ(h.desktop.list.RowCount(), 5) << h.desktop.shell.LogText();
  struct Expect {
    const char* code;
    const char* name;
    const char* price;
    const char* change;
    const char* marketValue;
    const char* fiveDayChange;
    const char* fiveDayInflow;
  };
  for (const Expect& e : {Expect{"600002", "*ST老二", "3.46", "-1.23", "12.5亿", "4.2", "-830.5"},
                          Expect{"000001", "ST老一", "7.15", "0", "45.19亿", "-2.26", "1961.1"},
                          Expect{"000003", "*ST停牌", "0", "0", "", "", ""},
                          Expect{"688004", "ST科创", "21.8", "5.01", "33亿", "12.75", "123.45"}}) {
    int row = h.desktop.list.FindRowByCode(e.code);
    ASSERT_GE(row, 0) << e.code;
    StRow r = *h.desktop.list.Row(row);
    EXPECT_EQ(r.cells[kColName], e.name);
    EXPECT_EQ(r.cells[kColPrice], e.price) << e.code;
    EXPECT_EQ(r.cells[kColChange], e.change) << e.code;
    EXPECT_EQ(r.cells[kColMarketValue], e.marketValue) << e.code;
    EXPECT_EQ(r.cells[kColFiveDayChange], e.fiveDayChange) << e.code;
    EXPECT_EQ(r.cells[kColFiveDayInflow], e.fiveDayInflow) << e.code;
    EXPECT_EQ(r.cells[kColController], "无") << "no controller known yet";
  }
  EXPECT_NE(h.desktop.shell.LogText().find("当前市场中ST数量有：5 可用的数量:5"), std::string::npos);

  // One request for the whole board, asking for the risk-warning board.
  std::vector<test::RecordedRequest> asked = h.quoteHost.RequestsTo("/api/qt/clist/get");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].rawQuery.find("fs=m:0%20f:4,m:1%20f:4"), std::string::npos);
  EXPECT_NE(asked[0].rawQuery.find("fields=f2,f3,f12,f14,f20,f109,f164"), std::string::npos);
}

TEST(DataServiceContractTest, FullListIsAsciiWithEscapesThatReadBack) {
  test::DataServiceHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  std::string body = Get(h.desktop.web, h.desktop.endpoints.fullListUrl + h.desktop.lines.ApiKeyDaily());
  ASSERT_FALSE(body.empty());
  for (unsigned char c : body) {
    ASSERT_LT(c, 0x80) << "non-ASCII byte in the full list";
  }
  EXPECT_NE(body.find("\\u8001"), std::string::npos) << "老 escaped";
  nlohmann::json doc = nlohmann::json::parse(body);
  EXPECT_EQ(doc["totle"], 5);
  EXPECT_EQ(doc["data"][0]["stockid"], "000001");
  EXPECT_EQ(doc["data"][0]["name"], "ST老一");
  for (const char* member : {"co_name", "an_info", "dar", "Fin_report", "brief", "Industry", "Actual", "net_asset",
                             "net_profit", "reforming", "st_jian", "event_driven", "rank", "HOLD_FOCUS", "opinion",
                             "punish", "freeholders", "st_time"}) {
    EXPECT_TRUE(doc["data"][0].contains(member)) << member;
  }
}

TEST(DataServiceContractTest, PriceRefreshWritesTheNewQuotes) {
  test::DataServiceHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  h.desktop.FetchAll();

  std::string board = test::Fixture("eastmoney/quote_clist_st_board.json");
  nlohmann::json moved = nlohmann::json::parse(board);
  moved["data"]["diff"][0]["f2"] = 3.61;
  moved["data"]["diff"][0]["f3"] = 4.46;
  moved["data"]["diff"][0]["f164"] = 5000000.0;
  h.quoteHost.Answer("GET", "/api/qt/clist/get", test::Reply(200, moved.dump()));
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);

  h.desktop.schedule.PriceRefresh();

  StRow r = *h.desktop.list.Row(h.desktop.list.FindRowByCode("600002"));
  EXPECT_EQ(r.cells[kColPrice], "3.61");
  EXPECT_EQ(r.cells[kColChange], "4.46%");
  EXPECT_EQ(r.cells[kColMarketValue], "12.5亿");
  EXPECT_EQ(r.cells[kColFiveDayInflow], "500万");
  EXPECT_EQ(r.cells[kColFiveDayChange], "4.2%");
  EXPECT_TRUE(h.desktop.shell.StatusBarPart(3).starts_with("√最后更新:"));
}

TEST(DataServiceContractTest, StInfoRefreshCarriesTheStoredFactsThroughBoardRefreshes) {
  test::DataServiceHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  dataservice::StFacts before;
  before.stTime = "2023-04-28";
  before.anInfo = "2026-11-02|关于公司股票可能被终止上市的风险提示公告|AN202611020000000001";
  before.stJian = "净资产为负";
  ASSERT_TRUE(h.service->Store().UpdateStFacts("600002", before));
  EXPECT_FALSE(h.service->Store().UpdateStFacts("999999", before)) << "no such stock";
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored) << "a board refresh keeps the facts";
  h.desktop.FetchAll();
  StRow r = *h.desktop.list.Row(h.desktop.list.FindRowByCode("600002"));
  EXPECT_EQ(r.cells[kColStProgress], before.anInfo) << "the full list carries the facts";
  EXPECT_EQ(r.cells[kColStReasons], "净资产为负");

  dataservice::StFacts after = before;
  after.anInfo = "2026-12-14|关于公司股票被实施退市风险警示的公告|AN202612140000000002";
  after.stJian = "净资产为负、审计意见";
  after.punish = "2025-08-01|立案调查|AN202508010000000003";  // not today's: the empty cell stays empty
  ASSERT_TRUE(h.service->Store().UpdateStFacts("600002", after));

  h.desktop.schedule.StInfoRefresh();

  r = *h.desktop.list.Row(h.desktop.list.FindRowByCode("600002"));
  EXPECT_EQ(r.cells[kColStTime], before.stTime);
  EXPECT_EQ(r.cells[kColStProgress], after.anInfo);
  EXPECT_EQ(r.cells[kColStReasons], "净资产为负＋审计意见");
  EXPECT_EQ(r.cells[kColPenalties], "");
  EXPECT_NE(h.desktop.shell.WorkStatus().find("公告已更新"), std::string::npos);
}

TEST(DataServiceContractTest, OnlyTodaysKeyOfTheConfiguredAccountIsAnswered) {
  test::DataServiceHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  Endpoints other = test::ServiceEndpoints(h.quoteHost);
  other.account = "someone-else";
  MarketTime now = h.desktop.clock.Now();
  struct Case {
    const char* label;
    std::string key;
    bool answered;
  };
  std::vector<Case> cases = {
      {"today's key", dataservice::ExpectedDailyKey(test::ServiceEndpoints(h.quoteHost), now), true},
      {"the desktop's own key", h.desktop.lines.ApiKeyDaily(), true},
      {"yesterday's key",
       dataservice::ExpectedDailyKey(test::ServiceEndpoints(h.quoteHost), now - std::chrono::hours(24)), false},
      {"another account's key", dataservice::ExpectedDailyKey(other, now), false},
      {"a wrong key", "0123456789abcdef0123456789abcdef", false},
      {"no key", "", false},
  };
  for (const Case& c : cases) {
    for (const std::string& address : {h.service->BaseUrl() + "/api/stlist.php?api_key=",
                                       h.service->BaseUrl() + "/api/stweb.php?api_key=",
                                       h.service->BaseUrl() + "/api/stannupdate.php?api_key="}) {
      std::string body = Get(h.desktop.web, address + c.key);
      EXPECT_EQ(!body.empty(), c.answered) << c.label << " at " << address;
    }
  }
}

TEST(DataServiceContractTest, RestartAnswersFromTheStoredFileWithoutARequest) {
  test::DataServiceHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  h.service->Stop();
  h.quoteHost.Answer("GET", "/api/qt/clist/get", test::Reply(500, ""));

  h.StartService();
  EXPECT_EQ(h.service->Store().Count(), 5);
  h.desktop.FetchAll();

  EXPECT_EQ(h.desktop.list.RowCount(), 5);
  EXPECT_EQ(h.desktop.list.Row(h.desktop.list.FindRowByCode("600002"))->cells[kColPrice], "3.46");
  EXPECT_EQ(h.quoteHost.RequestsTo("/api/qt/clist/get").size(), 1u) << "only the first service asked";
}

TEST(DataServiceContractTest, LargeBodiesAreRefusedUnreadAndRangesIgnored) {
  test::DataServiceHarness h;
  h.StartService();
  ASSERT_EQ(h.service->RefreshNow(), BoardListSource::Outcome::Stored);
  const std::string path = "/api/stlist.php?api_key=" + h.desktop.lines.ApiKeyDaily();
  httplib::Client client("127.0.0.1", h.service->Port());

  httplib::Result posted = client.Post(path.c_str(), std::string(200u * 1024u, 'x'), "text/plain");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 413) << "a body past 64 KB is never taken in";

  httplib::Result whole = client.Get(path.c_str());
  ASSERT_TRUE(whole);
  // 1,100 ranges of the whole answer each, in a header of ordinary length.
  std::string ranges = "bytes=0-";
  for (int i = 1; i < 1100; ++i) {
    ranges += ",0-";
  }
  httplib::Result ranged = client.Get(path.c_str(), httplib::Headers{{"Range", ranges}});
  ASSERT_TRUE(ranged);
  EXPECT_EQ(ranged->status, 200);
  EXPECT_EQ(ranged->body, whole->body) << "the ordinary answer, once";
}

TEST(DataServiceContractTest, EmptyStoreGivesTheEmptyAnswer) {
  test::DataServiceHarness h;
  h.StartService();
  EXPECT_TRUE(Get(h.desktop.web, h.desktop.endpoints.fullListUrl + h.desktop.lines.ApiKeyDaily()).empty());
}

TEST(DataServiceContractTest, RefreshLoopFillsAnEmptyStoreAtOnceOutsideTradingHours) {
  dataservice::DataServiceOptions options;
  options.autoRefresh = true;
  test::DataServiceHarness h(options);
  h.desktop.clock.Set(MakeMarketTime(2026, 12, 13, 21, 0, 0));  // a Sunday night
  h.StartService();
  ASSERT_TRUE(h.service->WaitForRefreshes(1, std::chrono::seconds(20)));
  EXPECT_EQ(h.service->Store().Count(), 5);
}

}  // namespace
}  // namespace kestrova
