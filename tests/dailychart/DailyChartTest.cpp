// The daily chart's picture against a loopback picture service: the exact
// request, nothing while "日线图" is unchecked, the latest selection winning
// over a slower earlier answer, a failed fetch emptying the picture, and the
// window's close button only hiding it unless the program is closing.
#include <gtest/gtest.h>

#include <mutex>

#include "program/Program.h"
#include "common/HostPacer.h"
#include "dailychart/DailyChart.h"
#include "shell/MainFormControls.h"
#include "support/FakeHttpServer.h"
#include "support/FixedPinger.h"
#include "support/TestServices.h"
#include "watchlist/WatchFormControls.h"

namespace kestrova {
namespace {

struct ChartFixture {
  ChartFixture() {
    t.endpoints.klinePictureBase = server.BaseUrl();
    mainform::AddMainFormControls(form);
    form.SetChecked(mainform::kDailyChartCheck, true);
    chart.Subscribe([this](const int&) {
      std::lock_guard lock(mutex);
      shown.push_back(chart.PictureCode() + ":" + chart.Picture());
    });
  }
  std::vector<std::string> Shown() {
    std::lock_guard lock(mutex);
    return shown;
  }

  test::TestServices t;
  test::FakeHttpServer server;
  Form form;
  MainWindowLife life{t.services, form, t.dir.Path() / "kestrova"};
  DailyChart chart{t.services, form, life};
  std::mutex mutex;
  std::vector<std::string> shown;
};

TEST(DailyChartTest, AsksThePictureServiceExactlyAndShowsTheAnswer) {
  ChartFixture f;
  f.server.Answer("GET", "/GetPic.aspx", [](const test::RecordedRequest& r) {
    return test::Reply(200, "PNG of " + r.query.front().second);
  });
  for (const char* code : {"920001", "600001", "300001"}) {
    f.chart.ShowDailyChart(code);
    ASSERT_TRUE(f.t.workers.WaitIdle(std::chrono::seconds(10)));
  }
  auto requests = f.server.RequestsTo("/GetPic.aspx");
  ASSERT_EQ(requests.size(), 3u);
  const std::string stamp = "1797213600000";  // 2026-12-14 10:00:00 in Shanghai
  EXPECT_EQ(requests[0].rawQuery, "nid=0.920001&type=&unitWidth=-4&ef=&formula=MACD&imageType=KXL&_=" + stamp);
  EXPECT_EQ(requests[1].rawQuery, "nid=1.600001&type=&unitWidth=-4&ef=&formula=MACD&imageType=KXL&_=" + stamp);
  EXPECT_EQ(requests[2].rawQuery, "nid=0.300001&type=&unitWidth=-4&ef=&formula=MACD&imageType=KXL&_=" + stamp);
  EXPECT_EQ(requests[0].Header("Referer"), "http://quote.eastmoney.com/bond/sh113525.html");
  EXPECT_EQ(requests[0].Header("Host"), "127.0.0.1:" + std::to_string(f.server.Port()));
  EXPECT_EQ(f.Shown(), (std::vector<std::string>{"920001:PNG of 0.920001", "600001:PNG of 1.600001",
                                                 "300001:PNG of 0.300001"}));
}

TEST(DailyChartTest, NothingIsAskedWhileTheBoxIsUnchecked) {
  ChartFixture f;
  f.form.SetChecked(mainform::kDailyChartCheck, false);
  StList list;
  StRow row;
  row.cells[kColCode] = "600001";
  list.AppendRow(row);
  f.chart.ShowDailyChart(list, 0);
  f.chart.ShowDailyChart("600002");
  ASSERT_TRUE(f.t.workers.WaitIdle(std::chrono::seconds(10)));
  EXPECT_TRUE(f.server.Requests().empty());
  EXPECT_TRUE(f.Shown().empty());
}

TEST(DailyChartTest, TheLatestSelectionWinsOverASlowerEarlierAnswer) {
  ChartFixture f;
  f.server.Answer("GET", "/GetPic.aspx", [](const test::RecordedRequest& r) {
    test::ScriptedAnswer answer = test::Reply(200, "PNG of " + r.query.front().second);
    if (r.query.front().second == "1.600001") {
      answer.delay = std::chrono::milliseconds(800);
    }
    return answer;
  });
  f.chart.ShowDailyChart("600001");
  ASSERT_TRUE(f.server.WaitForRequests(1, std::chrono::seconds(5)));  // on the line, slowly
  f.chart.ShowDailyChart("600002");
  ASSERT_TRUE(f.t.workers.WaitIdle(std::chrono::seconds(10)));
  EXPECT_EQ(f.server.RequestsTo("/GetPic.aspx").size(), 2u) << "one at a time, in order";
  EXPECT_EQ(f.Shown(), std::vector<std::string>{"600002:PNG of 1.600002"}) << "the older answer never shows";
  EXPECT_EQ(f.chart.Picture(), "PNG of 1.600002");
}

TEST(DailyChartTest, AFailedFetchEmptiesThePicture) {
  ChartFixture f;
  f.server.Answer("GET", "/GetPic.aspx", [](const test::RecordedRequest& r) {
    std::string nid = r.query.front().second;
    if (nid == "1.600002") {
      return test::Reply(500, "busy");
    }
    test::ScriptedAnswer answer = test::Reply(200, "PNG of " + nid);
    answer.cut = nid == "1.600003";
    return answer;
  });
  for (const char* code : {"600001", "600002", "600001", "600003"}) {
    f.chart.ShowDailyChart(code);
    ASSERT_TRUE(f.t.workers.WaitIdle(std::chrono::seconds(30)));
  }
  EXPECT_EQ(f.Shown(), (std::vector<std::string>{"600001:PNG of 1.600001", "600002:", "600001:PNG of 1.600001",
                                                 "600003:"}));
}

TEST(DailyChartTest, TheBoxShowsAndTheCloseButtonHidesAndUnchecks) {
  ChartFixture f;
  std::vector<bool> visible;
  f.chart.Connect().setWindowVisible = [&](bool v) { visible.push_back(v); };
  f.chart.OnCheckClicked();
  f.form.SetChecked(mainform::kDailyChartCheck, false);
  f.chart.OnCheckClicked();
  f.form.SetChecked(mainform::kDailyChartCheck, true);
  EXPECT_FALSE(f.chart.OnCloseRequested()) << "only hidden";
  EXPECT_EQ(visible, (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(f.form.Checked(mainform::kDailyChartCheck));

  // With the main window closing it goes, so the program can end.
  f.form.SetChecked(mainform::kDailyChartCheck, true);
  f.life.OnCanClose();
  EXPECT_TRUE(f.chart.OnCloseRequested());
  EXPECT_TRUE(f.form.Checked(mainform::kDailyChartCheck));
  EXPECT_EQ(visible.size(), 3u);
}

TEST(DailyChartTest, AWatchlistRowClickShowsItsStocksChart) {
  test::TestServices t;
  test::FakeHttpServer server;
  server.Answer("GET", "/GetPic.aspx", test::Reply(200, "PNG"));
  t.endpoints.klinePictureBase = server.BaseUrl();
  test::FixedPinger pinger{test::kQuickEcho};
  Program program(t.services, pinger, t.dir.Path() / "kestrova");
  program.watchlist.form.SetText(watchform::kCodeEdit, "920009");
  program.watchlist.records.AddOrModifyWatch();

  program.watchlist.OnRowClicked(program.watchlist.list.RowOfCode("920009")->id);  // "日线图" unchecked
  ASSERT_TRUE(t.workers.WaitIdle(std::chrono::seconds(10)));
  EXPECT_TRUE(server.RequestsTo("/GetPic.aspx").empty());

  program.mainForm.SetChecked(mainform::kDailyChartCheck, true);
  program.watchlist.OnRowClicked(program.watchlist.list.RowOfCode("920009")->id);
  ASSERT_TRUE(t.workers.WaitIdle(std::chrono::seconds(10)));
  auto requests = server.RequestsTo("/GetPic.aspx");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query.front().second, "0.920009");
  EXPECT_EQ(program.dailyChart.PictureCode(), "920009");
}

}  // namespace
}  // namespace kestrova
