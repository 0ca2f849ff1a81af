// The risk board against a loopback data center: each kind's request as the
// service sees it, the grid's titles, widths and cells, the answer without
// rows, tab pages, locating a stock, and the latest kind winning.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "riskboard/RiskBoardControls.h"
#include "riskboard/RiskBoardPages.h"
#include "riskboard/RiskCells.h"
#include "riskboard/RiskKinds.h"
#include "riskboard/RiskBoardHarness.h"

namespace kestrova {
namespace {

using namespace riskform;
using test::DataCenterAnswer;
using test::Reply;

constexpr char kPath[] = "/securities/api/data/v1/get";
constexpr char kFinancial[] =
    "SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,REPORT_DATE,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,OPERATE_INCOME,"
    "TOTAL_PROFIT,NETPROFIT,DEDUCT_NETPROFIT,NET_ASSETS,PRE_NET_ASSETS,OSOPINION_TYPE,ACCOUNTFIRM_NAME";
constexpr char kConduct[] =
    "SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,VIOLATE_NOTICE_DATE,SOLVE_ORG,"
    "VIOLATE_TYPE,PLAN_PUBLISH_DATE,RECOMBI_PROCESS,HOLDER_NAME,NONBUSINESS_FO_BALANCE,NONBUSINESS_RATIO";
constexpr char kMarketValue[] =
    "SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,TRADE_DATE,LEVEL1_LIST_CODE,LEVEL1_LIST_NAME,LEVEL2_LIST_CODE,"
    "LEVEL2_LIST_NAME,MRAKET_CODE,IS_ST,INDEX_NAME,FORWARD_CHANGE_20DAYS,ADJ_CHANGE_20DAYS,FORWARD_CLOSE_PRICE,"
    "ADJ_CLOSE_PRICE,BVPS,FORWARD_HIGH_CLOSEPRICE,ADJ_HIGH_CLOSEPRICE,NEW_CLOSE_RATE,BELONG_INDUSTRY,PB_MRQ,"
    "ADJ_CLOSE_PRICE";
constexpr char kOtherRisk[] =
    "LEVEL1_LIST_CODE,LEVEL1_LIST_NAME,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,"
    "COLLA_BALANCE,COLLA_BALANCE_RATIO,REPORT_DATE,IN_CONTROL_AUDIT,IN_CONTROL_ACCFIRM,DIVIDEND_3YEAR,DIV_NET_RATIO,"
    "HOLDER_NAME,HOLDER_NAME,NONBUSINESS_FO_BALANCE,NONBUSINESS_RATIO";
constexpr char kSoonDelisted[] =
    "LEVEL1_LIST_CODE,LEVEL1_LIST_NAME,LEVEL2_LIST_CODE,LEVEL2_LIST_NAME,SECUCODE,SECURITY_CODE,SECURITY_NAME_ABBR,"
    "CHANGE_DATE,NOTICE_DATE";

struct KindCase {
  int kind;
  const char* report;
  const char* code;
  const char* columns;
  const char* sortTypes;
  const char* sortColumns;
  std::array<const char*, 6> titles;
  std::array<int, 6> widths;  // -1: the grid's default
  std::array<const char*, 4> cells;  // columns 1 to 4 of the recorded row
};

const KindCase kKinds[] = {
    {1, "RPT_DELIST_RISK_FINANCENEWEST", "002001", kFinancial, "1,-1", "DEDUCT_NETPROFIT,SECUCODE",
     {"股票名称", "扣非净利润", "营业收入", "净利润", "利润总额", "股票代码"}, {70, 80, 80, 70, 70, -1},
     {"-1.23亿", "0.99亿", "--", "-0.5亿"}},
    {2, "RPT_DELIST_RISK_FINANCENEWEST", "002002", kFinancial, "1,-1", "NET_ASSETS,SECUCODE",
     {"股票名称", "最新期末净资产", "上一年度期末净资产", "无", "无", "股票代码"}, {70, 100, 120, 0, 0, 70},
     {"-1.2346亿", "2.5亿", "", ""}},
    {3, "RPT_DELIST_RISK_FINANCE", "002003", kFinancial, "1,-1", "OSOPINION_TYPE,SECUCODE",
     {"股票名称", "审计意见", "审计机构", "无", "无", "股票代码"}, {70, 100, 280, 0, 0, 70},
     {"无法表示意见", "中兴财光华会计师事务所", "", ""}},
    {4, "RPT_DELIST_RISK_SPECIFICATION", "003001", kConduct, "-1,1", "VIOLATE_NOTICE_DATE,SECUCODE",
     {"股票名称", "违规公告日期", "违规类型", "处理单位", "无", "股票代码"}, {70, 100, 380, 220, 0, 70},
     {"2024-05-10 ", "虚假记载", "中国证监会", ""}},
    {5, "RPT_DELIST_RISK_SPECIFICATION", "003002", kConduct, "-1,1", "PLAN_PUBLISH_DATE,SECUCODE",
     {"股票名称", "重整计划披露日", "重整进度", "无", "无", "股票代码"}, {70, 100, 150, 0, 0, 70},
     {"2024-11-02 ", "法院受理", "", ""}},
    {6, "RPT_DELIST_RISK_SPECIFICATION", "003003", kConduct, "-1,1", "NONBUSINESS_FO_BALANCE,SECUCODE",
     {"股票名称", "涉及金额", "控股股东及附属企业", "占用资金占净资产比", "无", "股票代码"}, {70, 80, 250, 150, 0, 70},
     {"0.3123亿", "某控股集团", "12.35%", ""}},
    {7, "RPT_RISK_MARKETCAP", "006003", kMarketValue, "-1,1", "BVPS,SECUCODE",
     {"股票名称", "每股净资产", "所属行业", "无", "无", "股票代码"}, {70, 80, 100, 0, 0, 70},
     {"-0.46元", "通信设备", "", ""}},
    {8, "RPT_RISK_MARKETCAP", "006002", kMarketValue, "-1,1", "FORWARD_CLOSE_PRICE,SECUCODE",
     {"股票名称", "最新收盘价", "所属行业", "所属指数", "无", "股票代码"}, {70, 80, 100, 120, 0, 70},
     {"1.24元", "通信设备", "中证1000", ""}},
    {9, "RPT_RISK_MARKETCAP", "006001", kMarketValue, "-1,1", "FORWARD_CLOSE_PRICE,SECUCODE",
     {"股票名称", "最新收盘价", "所属行业", "所属指数", "无", "股票代码"}, {70, 80, 100, 120, 0, 70},
     {"1.24元", "通信设备", "中证1000", ""}},
    {10, "RPT_F10_REMIND_OTHERRISK", "004002", kOtherRisk, "-1,1", "COLLA_BALANCE,SECUCODE",
     {"股票名称", "对外担保余额", "担保余额与净资产比", "无", "无", "股票代码"}, {70, 100, 110, 0, 0, 70},
     {"5.12亿", "55.56%", "", ""}},
    {11, "RPT_F10_REMIND_OTHERRISK", "004003", kOtherRisk, "1,-1", "IN_CONTROL_AUDIT,SECUCODE",
     {"股票名称", "内部审计意见", "报告期", "审计机构", "无", "股票代码"}, {70, 100, 80, 220, 0, 70},
     {"否定意见", "2023-12-31 ", "大华会计师事务所", ""}},
    {12, "RPT_F10_REMIND_OTHERRISK", "004004", kOtherRisk, "1,-1", "DIVIDEND_3YEAR,SECUCODE",
     {"股票名称", "近3年分红", "分红占年均净利润比", "无", "无", "股票代码"}, {70, 100, 120, 0, 0, 70},
     {"123.46万", "38%", "", ""}},
    {13, "RPT_F10_REMIND_OTHERRISK", "004001", kOtherRisk, "-1,1", "NONBUSINESS_FO_BALANCE,SECUCODE",
     {"股票名称", "非经营性占用资金", "占用资金占净资产比", "控股股东", "无", "股票代码"}, {70, 100, 120, 220, 0, 70},
     {"0.31亿", "12.35%", "某控股集团", ""}},
    {14, "RPT_F10_REMIND_SOONDELIST", "005001", kSoonDelisted, "-1,1", "CHANGE_DATE,SECUCODE",
     {"股票名称", "预计进入退市整理日", "公告日期", "无", "无", "股票代码"}, {70, 120, 80, 0, 0, 70},
     {"2025-01-20 ", "2025-01-10 ", "", ""}},
};

class RiskBoardTest : public ::testing::Test, public test::RiskBoardHarness {};

TEST_F(RiskBoardTest, EachKindSendsItsRequestAndFillsItsGrid) {
  server.Answer("GET", kPath, Reply(200, DataCenterAnswer(nlohmann::json::array({test::RecordedRiskRow()}))));
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE("kind " + std::to_string(k.kind));
    std::size_t before = server.Requests().size();
    board.LoadKind(k.kind);
    EXPECT_EQ(board.BoardForm().Caption(kRuleLabel), RiskKindInfo(k.kind).rule);
    ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(20)));

    ASSERT_EQ(server.Requests().size(), before + 1);
    const test::RecordedRequest sent = server.Requests().back();
    EXPECT_EQ(sent.path, kPath);
    EXPECT_EQ(sent.rawQuery, std::string("reportName=") + k.report + "&columns=" + k.columns +
                                 "&filter=(LEVEL2_LIST_CODE=%22" + k.code + "%22)&pageNumber=1&pageSize=500" +
                                 "&sortTypes=" + k.sortTypes + "&sortColumns=" + k.sortColumns +
                                 "&source=SECURITIES&client=APP" + (k.kind == 4 ? "" : "&"));
    EXPECT_EQ(sent.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(sent.Header("Origin"), "https://emweb.securities.eastmoney.com");
    EXPECT_EQ(sent.Header("Referer"), "https://emweb.securities.eastmoney.com/");
    EXPECT_EQ(sent.Header("User-Agent"),
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/133.0.0.0 Safari/537.36");

    RiskGridState grid = board.Grid().State();
    EXPECT_EQ(grid.kind, k.kind);
    EXPECT_FALSE(grid.loading);
    for (int c = 0; c < 6; ++c) {
      EXPECT_EQ(grid.titles[c], k.titles[c]) << "column " << c;
      EXPECT_EQ(grid.widths[c].value_or(-1), k.widths[c]) << "column " << c;
    }
    ASSERT_EQ(grid.rows.size(), 1u);
    EXPECT_EQ(grid.rows[0][0], "*ST信通");
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(grid.rows[0][c + 1], k.cells[c]) << "column " << c + 1;
    }
    EXPECT_EQ(grid.rows[0][5], "600289");
  }
}

TEST(RiskCellsTest, NumbersDatesAndMissingValues) {
  struct Case {
    const char* value;
    double divisor;
    int decimals;
    const char* unit;
    const char* shown;
  };
  const Case cases[] = {
      {"37.6", 1, 0, "%", "38%"},
      {"-123456789", 1e8, 4, "亿", "-1.2346亿"},
      {"1234567", 1e4, 2, "万", "123.46万"},
      {"0", 1e8, 2, "亿", "0亿"},
      {"-0.001", 1, 2, "元", "0元"},
      {"1.005", 1, 2, "元", "1.01元"},
      {"", 1e8, 2, "亿", "--"},       // absent or null
      {"None", 1e8, 2, "亿", "--"},   // the service's text for nothing
      {"-", 1, 2, "%", "--"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RiskNumberText(c.value, c.divisor, c.decimals, c.unit), c.shown) << c.value;
  }
  EXPECT_EQ(RiskDateText("2024-05-10 00:00:00"), "2024-05-10 ");
  EXPECT_EQ(RiskDateText("2024-05-10"), "2024-05-10");
  EXPECT_EQ(RiskDateText(""), "");
}

TEST(RiskCellsTest, RowsNeverExceedWhatTheAnswerHolds) {
  // A count past long long (1e30) used to convert out of range and show no
  // rows at all; the rows sent are the bound, whatever the count says.
  struct Case {
    nlohmann::json count;
    std::size_t rows;
  };
  for (const Case& c : {Case{5, 2u}, Case{1, 1u}, Case{1e30, 2u}, Case{"1e30", 2u}, Case{-1e30, 0u}, Case{0, 0u},
                        Case{"None", 0u}}) {
    nlohmann::json answer = nlohmann::json::parse(
        DataCenterAnswer(nlohmann::json::array({test::RecordedRiskRow(), test::RecordedRiskRow()})));
    answer["result"]["count"] = c.count;
    JsonPathDoc doc;
    ASSERT_TRUE(doc.Parse(answer.dump()));
    EXPECT_EQ(RiskRows(4, doc).size(), c.rows) << c.count;
  }
}

TEST_F(RiskBoardTest, NoRowsShowsTitlesAndNothingElse) {
  server.Answer("GET", kPath, Reply(200, test::DataCenterNoRows()));
  board.LoadKind(14);
  ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(20)));
  RiskGridState grid = board.Grid().State();
  EXPECT_FALSE(grid.loading);
  EXPECT_TRUE(grid.rows.empty());
  EXPECT_EQ(grid.titles[1], "预计进入退市整理日");

  server.Answer("GET", kPath, Reply(500, "<html>busy</html>"));
  board.LoadKind(2);
  ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(20)));
  EXPECT_FALSE(board.Grid().State().loading);
  EXPECT_TRUE(board.Grid().State().rows.empty());
}

TEST_F(RiskBoardTest, OpenShowsTheDateAndTheConductList) {
  server.Answer("GET", kPath, Reply(200, DataCenterAnswer(nlohmann::json::array({test::RecordedRiskRow()}))));
  board.Open();
  EXPECT_EQ(board.Caption(), "新规风险榜- 潜在风险扫雷，更新日期:2026-12-14");
  EXPECT_EQ(board.BoardForm().Get(riskform::kTabControl).selected, 1);
  EXPECT_TRUE(board.BoardForm().Checked("单选框_信息披露"));
  EXPECT_TRUE(board.Grid().State().loading);
  EXPECT_EQ(board.Grid().State().titles[1], "违规公告日期");
  ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(20)));
  EXPECT_EQ(board.Grid().State().rows.size(), 1u);
  EXPECT_NE(server.Requests().back().rawQuery.find("LEVEL2_LIST_CODE=%22003001%22"), std::string::npos);
}

TEST_F(RiskBoardTest, TabPagesPickTheirFirstKindAndTheTradingPageShowsTheCountdowns) {
  server.Answer("GET", kPath, Reply(200, test::DataCenterNoRows()));
  board.Connect().delistCountdowns = [] {
    return ReadDelistCountdowns(R"({"day":"2026-12-11","days":20,"face_floor":1,"data":[
      {"code":"600289","name":"*ST信通","board":"沪市主板","close":0.85,"value":420000000,
       "value_floor":500000000,"face_days":12,"value_days":3}]})");
  };
  board.OnRadioClicked("单选框_分红不足风险");
  ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(20)));
  EXPECT_EQ(board.Grid().State().kind, 12);

  board.OnTabChanged(kTradingPage);
  ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(20)));
  EXPECT_TRUE(board.BoardForm().Checked("单选框_面值退市风险"));
  EXPECT_EQ(board.BoardForm().Caption(kRuleLabel), "连续20个交易日每日收盘价均低于1元");
  RiskGridState face = board.Grid().State();
  EXPECT_EQ(face.kind, 15);
  EXPECT_EQ(face.titles, (std::array<std::string, 6>{"股票名称", "连续天数", "最新收盘价", "距门槛", "板块", "股票代码"}));
  ASSERT_EQ(face.rows.size(), 1u);
  EXPECT_EQ(face.rows[0], (RiskRow{"*ST信通", "12/20", "0.85元", "+17.65%", "沪市主板", "600289"}));
  board.OnRadioClicked("单选框_市值退市风险");
  ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(20)));
  ASSERT_EQ(board.Grid().State().rows.size(), 1u);
  EXPECT_EQ(board.Grid().State().rows[0], (RiskRow{"*ST信通", "3/20", "4.2亿", "+19.05%", "沪市主板", "600289"}));
  EXPECT_EQ(server.Requests().size(), 1u) << "the countdowns ask no data center";

  board.OnTabChanged(4);
  EXPECT_TRUE(board.BoardForm().Checked("单选框_对外担保风险"));
  EXPECT_FALSE(board.BoardForm().Checked("单选框_分红不足风险"));
  EXPECT_EQ(board.Grid().State().kind, 10);
  board.OnTabChanged(5);
  EXPECT_EQ(board.Grid().State().kind, 14);
  board.OnTabChanged(3);
  EXPECT_TRUE(board.BoardForm().Checked("单选框_长期破净"));
  EXPECT_EQ(board.Grid().State().kind, 7);
  ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(20)));
}

TEST_F(RiskBoardTest, TheTradingKindsShowTheRulesWithTheSettingsFloors) {
  endpoints.delisting.days = 30;
  endpoints.delisting.faceValueYuan = 2;
  endpoints.delisting.mainBoardValueYuan = 6e8;
  board.LoadKind(kFaceDelistKind);
  EXPECT_EQ(board.BoardForm().Caption(kRuleLabel), "连续30个交易日每日收盘价均低于2元");
  board.LoadKind(kValueDelistKind);
  EXPECT_EQ(board.BoardForm().Caption(kRuleLabel),
            "连续30个交易日每日收盘总市值均低于6亿元（主板）或3亿元（创业板、科创板）或3亿元（仅发行B股）");
  ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(20)));
}

TEST_F(RiskBoardTest, DoubleClickLocatesByNameAndSkipsEmptyNames) {
  nlohmann::json unnamed = test::RecordedRiskRow();
  unnamed["SECURITY_NAME_ABBR"] = nullptr;
  server.Answer("GET", kPath,
                Reply(200, DataCenterAnswer(nlohmann::json::array({test::RecordedRiskRow(), unnamed}))));
  std::vector<std::string> located;
  board.Connect().locateInMainList = [&](const std::string& name) { located.push_back(name); };
  board.LoadKind(4);
  ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(20)));
  const std::vector<RiskRow> rows = board.Grid().State().rows;
  ASSERT_EQ(rows.size(), 2u);
  board.OnGridDoubleClick(rows[1]);
  board.OnGridDoubleClick(rows[0]);
  EXPECT_EQ(located, std::vector<std::string>{"*ST信通"});
}

TEST_F(RiskBoardTest, ALaterKindReplacesALoadStillRunning) {
  // Kind 1's answer is held back until kind 9 has been asked for.
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  nlohmann::json first = test::RecordedRiskRow();
  first["SECURITY_NAME_ABBR"] = "*ST旧表";
  server.Answer("GET", kPath, [&](const test::RecordedRequest& request) {
    if (request.rawQuery.find("002001") != std::string::npos) {
      std::unique_lock lock(mutex);
      released.wait(lock, [&] { return release; });
      return Reply(200, DataCenterAnswer(nlohmann::json::array({first})));
    }
    return Reply(200, DataCenterAnswer(nlohmann::json::array({test::RecordedRiskRow()})));
  });
  std::vector<std::string> seenNames;
  std::mutex seenMutex;
  int subscription = board.Grid().Subscribe([&](const RiskGrid::Ticket&) {
    RiskGridState grid = board.Grid().State();
    std::lock_guard lock(seenMutex);
    for (const RiskRow& row : grid.rows) {
      seenNames.push_back(row[0]);
    }
  });

  board.LoadKind(1);
  ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(10)));
  board.LoadKind(9);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(20)));
  board.Grid().Unsubscribe(subscription);

  EXPECT_EQ(server.Requests().size(), 2u);
  RiskGridState grid = board.Grid().State();
  EXPECT_EQ(grid.kind, 9);
  EXPECT_EQ(grid.titles[1], "最新收盘价");
  ASSERT_EQ(grid.rows.size(), 1u);
  EXPECT_EQ(grid.rows[0][1], "1.24元");
  std::lock_guard lock(seenMutex);
  EXPECT_EQ(seenNames, std::vector<std::string>{"*ST信通"}) << "the earlier kind's rows never showed";
}

TEST(RiskBoardPagesTest, MenuAddressesByMarket) {
  Endpoints e;
  struct Case {
    const char* code;
    const char* notice;
    const char* data;
  };
  const Case cases[] = {
      {"600289", "https://emweb.securities.eastmoney.com/pc_hsf10/pages/index.html?type=web&code=SH600289&color=b#/gsds",
       "https://quote.eastmoney.com/SH600289.html"},
      {"688001", "https://emweb.securities.eastmoney.com/pc_hsf10/pages/index.html?type=web&code=SH688001&color=b#/gsds",
       "https://quote.eastmoney.com/SH688001.html"},
      {"000001", "https://emweb.securities.eastmoney.com/pc_hsf10/pages/index.html?type=web&code=SZ000001&color=b#/gsds",
       "https://quote.eastmoney.com/SZ000001.html"},
      {"300001", "https://emweb.securities.eastmoney.com/pc_hsf10/pages/index.html?type=web&code=SZ300001&color=b#/gsds",
       "https://quote.eastmoney.com/SZ300001.html"},
      {"920001", "https://emweb.securities.eastmoney.com/pc_hsf10/pages/index.html?type=web&code=BJ920001&color=b#/gsds",
       "https://quote.eastmoney.com/bj/920001.html"},
      {"830001", "https://emweb.securities.eastmoney.com/pc_hsf10/pages/index.html?type=web&code=BJ830001&color=b#/gsds",
       "https://quote.eastmoney.com/bj/830001.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RiskNoticeAddress(e, c.code), c.notice);
    EXPECT_EQ(StockDataAddress(e, c.code), c.data);
    EXPECT_EQ(StockAnnouncementsAddress(e, c.code), std::string("https://guba.eastmoney.com/list,") + c.code + ",3,f.html");
  }
  for (const char* bad : {"", "60028", "600289/../x", "60028a", "6002899"}) {
    EXPECT_EQ(RiskNoticeAddress(e, bad), "") << bad;
    EXPECT_EQ(StockDataAddress(e, bad), "") << bad;
    EXPECT_EQ(StockAnnouncementsAddress(e, bad), "") << bad;
  }
}

TEST_F(RiskBoardTest, MenuOpensThePagesOfTheRowsStockAndHelpOpensAPage) {
  board.OpenRiskNotice("600289");
  board.OpenStockData("920001");
  board.OpenStockAnnouncements("not a code");
  EXPECT_EQ(platform.Opened(),
            (std::vector<std::string>{
                "https://emweb.securities.eastmoney.com/pc_hsf10/pages/index.html?type=web&code=SH600289&color=b#/gsds",
                "https://quote.eastmoney.com/bj/920001.html"}));
  board.OpenHelp();
  std::filesystem::path help = dir.Path() / "help" / "riskboard.html";
  ASSERT_TRUE(std::filesystem::exists(help));
  EXPECT_EQ(platform.Opened().back(), help.string());
}

}  // namespace
}  // namespace kestrova
