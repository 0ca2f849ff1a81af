// The countdown alerts and the schedule that reads the countdowns: an alert
// goes out once per stock, kind and count, and never again after a restart;
// the desktop reads the service at start and after the close, on a worker,
// and alerts nothing while a watcher runs the monitors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "announce/Notifier.h"
#include "announce/WebhookSender.h"
#include "common/ServiceRequest.h"
#include "lines/ProgramApiRequests.h"
#include "lines/ServerLines.h"
#include "riskboard/DelistAlerts.h"
#include "riskboard/DelistCountdownSchedule.h"
#include "shell/MainFormControls.h"
#include "shell/Shell.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"

namespace kestrova {
namespace {

using namespace mainform;

const std::string kWebhookPath = "/open-apis/bot/v2/hook/test-token";
const std::string kCountdownPath = "/api/delist_countdown.php";

// One answer of the service: 600001 (followed) with its two runs, 600002
// (followed by nobody) with the same runs.
std::string Answer(const std::string& day, int faceDays, int valueDays) {
  nlohmann::json data = nlohmann::json::array();
  for (const char* code : {"600001", "600002"}) {
    data.push_back({{"code", code},
                    {"name", std::string("*ST") + code},
                    {"board", "沪市主板"},
                    {"close", 0.8},
                    {"value", 4e8},
                    {"value_floor", 5e8},
                    {"face_days", faceDays},
                    {"value_days", valueDays}});
  }
  return nlohmann::json{{"day", day}, {"days", 20}, {"face_floor", 1}, {"data", data}}.dump();
}

struct AlertHarness : test::TestServices {
  AlertHarness() : TestServices(MakeMarketTime(2026, 12, 14, 16, 0, 0)) {  // a Monday
    AddMainFormControls(form);
    endpoints.feishuBase = server.BaseUrl();
    endpoints.serverAddress = "127.0.0.1";
    endpoints.apiPort = server.Port();
    form.SetChecked(kLineOneRadio, true);
    form.SetText(kWebhookEdit, server.BaseUrl() + kWebhookPath);
    form.SetChecked(kFeishuAlertCheck, true);
    form.SetChecked(kSoundAlertCheck, true);
    server.Answer("POST", kWebhookPath, test::Reply(200, R"({"code":0,"msg":"success","data":{}})"));
  }

  std::vector<std::string> FeishuTexts() const {
    std::vector<std::string> texts;
    for (const test::RecordedRequest& r : server.RequestsTo(kWebhookPath)) {
      texts.push_back(nlohmann::json::parse(r.body)["content"]["text"].get<std::string>());
    }
    return texts;
  }

  std::size_t SoundsC() const {
    std::size_t count = 0;
    for (const test::RecordingPlatform::Sound& s : platform.Sounds()) {
      count += s.clip == AlertClip::C && !s.looped ? 1 : 0;
    }
    return count;
  }

  test::FakeHttpServer server;
  Form form;
  ServerLines lines{form, endpoints, clock};
  WebhookSender sender{web, endpoints};
  Notifier notifier{services, form, lines, sender};
  std::filesystem::path marksFile = DelistAlertMarksPath(dir.Path());
};

bool FollowsFirst(const std::string& code) {
  return code == "600001";
}

TEST(DelistAlertsTest, EachCountAlertsOnceAcrossRestartsAndABrokenRunAlertsAgain) {
  AlertHarness h;
  const std::vector<int> counts{10, 15, 19};
  const std::string face = "*ST600001(600001) 面值退市倒计时：已连续";
  const std::string value = "*ST600001(600001) 市值退市倒计时：已连续";
  struct Step {
    int faceDays;
    int valueDays;
    std::vector<std::string> alerts;
  };
  const std::vector<Step> steps{
      {9, 0, {}},
      {10, 0, {face + "10个交易日收盘低于1元，还剩10个交易日"}},
      {11, 10, {value + "10个交易日收盘总市值低于5亿元，还剩10个交易日"}},
      {14, 12, {}},
      {15, 15, {face + "15个交易日收盘低于1元，还剩5个交易日", value + "15个交易日收盘总市值低于5亿元，还剩5个交易日"}},
      {19, 16, {face + "19个交易日收盘低于1元，还剩1个交易日"}},
      {20, 0, {}},  // the value run broke
      {21, 12, {value + "12个交易日收盘总市值低于5亿元，还剩8个交易日"}},  // a new run, seen first at 12
  };
  std::size_t sent = 0;
  int day = 1;
  for (const Step& step : steps) {
    const std::string text = Answer("2026-12-" + std::to_string(day++), step.faceDays, step.valueDays);
    // Each step is a new start of the program, and reads its answer twice.
    DelistAlerts alerts(h.services, h.notifier, h.marksFile);
    alerts.Check(ReadDelistCountdowns(text), counts, FollowsFirst);
    alerts.Check(ReadDelistCountdowns(text), counts, FollowsFirst);
    DelistAlerts restarted(h.services, h.notifier, h.marksFile);
    restarted.Check(ReadDelistCountdowns(text), counts, FollowsFirst);

    std::vector<std::string> texts = h.FeishuTexts();
    ASSERT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(sent), texts.end()), step.alerts)
        << "face " << step.faceDays << ", value " << step.valueDays;
    sent = texts.size();
    EXPECT_EQ(h.SoundsC(), sent);
    for (const std::string& alert : step.alerts) {
      EXPECT_NE(h.shell.LogText().find(alert), std::string::npos) << alert;
    }
  }
  EXPECT_EQ(h.shell.LogText().find("600002"), std::string::npos) << "a stock nobody follows never alerts";
}

TEST(DelistAlertsTest, AFirstLookAtALongRunSendsOneAlertAndNothingCountedChangesNothing) {
  AlertHarness h;
  DelistAlerts alerts(h.services, h.notifier, h.marksFile);
  alerts.Check(ReadDelistCountdowns(""), {10, 15, 19}, FollowsFirst);
  alerts.Check(ReadDelistCountdowns(Answer("2026-12-11", 17, 0)), {10, 15, 19}, FollowsFirst);
  EXPECT_EQ(h.FeishuTexts(), (std::vector<std::string>{"*ST600001(600001) 面值退市倒计时：已连续17个交易日收盘低于1元，还剩3个交易日"}));
  // An empty answer (the service has counted nothing) drops no mark.
  alerts.Check(ReadDelistCountdowns(""), {10, 15, 19}, FollowsFirst);
  alerts.Check(ReadDelistCountdowns(Answer("2026-12-14", 18, 0)), {10, 15, 19}, FollowsFirst);
  EXPECT_EQ(h.FeishuTexts().size(), 1u);
}

TEST(DelistAlertsTest, ARunThatCouldNotBeReadKeepsItsMarksAndAlertsNothing) {
  AlertHarness h;
  const std::vector<int> counts{10, 15, 19};
  auto unread = [](const std::string& day, int faceDays) {
    nlohmann::json doc = nlohmann::json::parse(Answer(day, faceDays, 0));
    for (nlohmann::json& row : doc["data"]) {
      row["unread"] = "K线未取到";
    }
    return doc.dump();
  };
  DelistAlerts alerts(h.services, h.notifier, h.marksFile);
  alerts.Check(ReadDelistCountdowns(Answer("2026-12-10", 12, 0)), counts, FollowsFirst);
  ASSERT_EQ(h.FeishuTexts().size(), 1u);
  // A cold start whose K-lines failed: no days known (0), not a broken run;
  // then a day whose days are the last known ones, still not read.
  alerts.Check(ReadDelistCountdowns(unread("2026-12-11", 0)), counts, FollowsFirst);
  alerts.Check(ReadDelistCountdowns(unread("2026-12-14", 16)), counts, FollowsFirst);
  EXPECT_EQ(h.FeishuTexts().size(), 1u) << "nothing alerts on counts not read";
  alerts.Check(ReadDelistCountdowns(Answer("2026-12-15", 14, 0)), counts, FollowsFirst);
  EXPECT_EQ(h.FeishuTexts().size(), 1u) << "read again, the same run does not alert its 10 again";
  alerts.Check(ReadDelistCountdowns(Answer("2026-12-16", 15, 0)), counts, FollowsFirst);
  EXPECT_EQ(h.FeishuTexts().size(), 2u);
}

struct ScheduleHarness : AlertHarness {
  ScheduleHarness() {
    server.Answer("GET", kCountdownPath, [this](const test::RecordedRequest&) {
      std::lock_guard lock(mutex);
      return test::Reply(200, answer);
    });
    schedule.Connect().read = [this] { return SuccessBody(Send(web, DelistCountdownRequest(lines))); };
    schedule.Connect().followedCodes = [] { return std::set<std::string>{"600001"}; };
    schedule.Connect().alertsOn = [this] { return alertsOn.load(); };
  }
  void Serve(std::string body) {
    std::lock_guard lock(mutex);
    answer = std::move(body);
  }
  std::size_t Reads() const { return server.RequestsTo(kCountdownPath).size(); }
  void TickAt(MarketTime t) {
    clock.Set(t);
    schedule.Tick();
    ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(10)));
  }

  std::mutex mutex;
  std::string answer;
  std::atomic<bool> alertsOn{true};
  LatestDelistCountdowns latest;
  DelistAlerts alerts{services, notifier, marksFile};
  DelistCountdownSchedule schedule{services, latest, alerts, {10, 15, 19}};
};

TEST(DelistCountdownScheduleTest, ReadsAtStartAndAfterTheCloseUntilTheServiceHasTheDay) {
  ScheduleHarness h;
  h.Serve(Answer("2026-12-11", 10, 0));  // Friday's close
  h.alertsOn = false;                    // a watcher runs the monitors
  h.TickAt(MakeMarketTime(2026, 12, 14, 10, 0, 0));
  EXPECT_EQ(h.Reads(), 1u) << "a start reads the last counted day";
  EXPECT_EQ(h.latest.Get()->day, "2026-12-11");
  EXPECT_TRUE(h.FeishuTexts().empty()) << "the watcher alerts, not this window";
  EXPECT_EQ(h.latest.Lines("600001"), (std::vector<std::string>{"面值退市倒计时：已连续10个交易日收盘低于1元，还剩10个交易日"}));

  h.alertsOn = true;
  h.TickAt(MakeMarketTime(2026, 12, 14, 15, 4, 0));
  EXPECT_EQ(h.Reads(), 1u) << "Friday's answer holds until today's close";
  EXPECT_EQ(h.FeishuTexts().size(), 1u) << "the window alerts once it runs the monitors";

  h.TickAt(MakeMarketTime(2026, 12, 14, 15, 6, 0));
  EXPECT_EQ(h.Reads(), 2u) << "after the close";
  h.TickAt(MakeMarketTime(2026, 12, 14, 15, 10, 0));
  EXPECT_EQ(h.Reads(), 2u) << "the service is still counting: asked again ten minutes on";
  h.Serve(Answer("2026-12-14", 11, 0));
  h.TickAt(MakeMarketTime(2026, 12, 14, 15, 16, 0));
  EXPECT_EQ(h.Reads(), 3u);
  EXPECT_EQ(h.latest.Get()->day, "2026-12-14");
  h.Serve("");
  h.TickAt(MakeMarketTime(2026, 12, 14, 20, 0, 0));
  h.TickAt(MakeMarketTime(2026, 12, 15, 9, 0, 0));  // Tuesday morning: Monday's close is the latest
  EXPECT_EQ(h.Reads(), 3u);
  h.TickAt(MakeMarketTime(2026, 12, 15, 15, 30, 0));
  EXPECT_EQ(h.Reads(), 4u);
  EXPECT_EQ(h.latest.Get()->day, "2026-12-14") << "a failed read keeps the last answer";
  EXPECT_EQ(h.FeishuTexts().size(), 1u);
}

TEST(DelistCountdownScheduleTest, APageAsksAgainWhenWhatIsHeldIsOlderThanTheLastClose) {
  ScheduleHarness h;
  h.Serve(Answer("2026-12-11", 10, 0));  // the service has not counted Monday yet
  h.TickAt(MakeMarketTime(2026, 12, 14, 16, 0, 0));
  ASSERT_EQ(h.Reads(), 1u);
  h.Serve(Answer("2026-12-14", 11, 0));  // seven seconds later it has

  h.clock.Set(MakeMarketTime(2026, 12, 14, 16, 1, 0));
  EXPECT_EQ(h.schedule.Current().day, "2026-12-14") << "within the ten minutes";
  EXPECT_EQ(h.Reads(), 2u);
  EXPECT_EQ(h.latest.Get()->day, "2026-12-14") << "the panel gains it too";
  EXPECT_EQ(h.schedule.Current().day, "2026-12-14");
  EXPECT_EQ(h.Reads(), 2u) << "what is held is the last close's: nothing asked";
}

TEST(DelistCountdownScheduleTest, TheExpectedDayIsTheLastWeekdayClose) {
  struct Case {
    MarketTime now;
    const char* day;
  };
  for (const Case& c : {Case{MakeMarketTime(2026, 12, 14, 15, 4, 59), "2026-12-11"},  // Monday before the close
                        Case{MakeMarketTime(2026, 12, 14, 15, 5, 0), "2026-12-14"},
                        Case{MakeMarketTime(2026, 12, 15, 0, 30, 0), "2026-12-14"},
                        Case{MakeMarketTime(2026, 12, 19, 16, 0, 0), "2026-12-18"},  // Saturday
                        Case{MakeMarketTime(2026, 12, 20, 16, 0, 0), "2026-12-18"}}) {  // Sunday
    EXPECT_EQ(ExpectedCountdownDay(c.now), c.day) << FormatDateTime(c.now, 1);
  }
}

}  // namespace
}  // namespace kestrova
