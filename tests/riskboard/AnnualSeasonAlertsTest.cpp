// The annual season's alerts and the schedule that reads the season: each of
// the four kinds goes out once for a followed stock, never again after a
// restart, and never for the first verdict seen; the tray's pause holds the
// sound and the note but not Feishu or the log; the service is read at
// start, every half hour and at 18:00, on a worker.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "announce/Notifier.h"
#include "announce/WebhookSender.h"
#include "common/ServiceRequest.h"
#include "lines/ProgramApiRequests.h"
#include "lines/ServerLines.h"
#include "riskboard/AnnualSeasonAlerts.h"
#include "riskboard/AnnualSeasonSchedule.h"
#include "shell/MainFormControls.h"
#include "shell/Shell.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"

namespace kestrova {
namespace {

using namespace mainform;

const std::string kSeasonHookPath = "/open-apis/bot/v2/hook/season-token";
const std::string kSeasonPath = "/api/annual_season.php";

struct SeasonStockSketch {
  std::string first = "2026-03-28";
  std::string appointed = "2026-03-28";
  std::string changes;
  std::string verdict = "待定";
  std::string reason = "扣除后营收未知 → 待定（主板）";
  bool mayMiss = false;
  std::string published;
};

// The service's answer (its route's shape) with 600001, which the user
// follows, and 600002, which nobody follows, alike.
std::string SeasonAnswer(const SeasonStockSketch& s) {
  nlohmann::json data = nlohmann::json::array();
  for (const char* code : {"600001", "600002"}) {
    data.push_back({{"code", code}, {"name", std::string("*ST") + (code[5] == '1' ? "甲" : "乙")},
                    {"category", "*ST"}, {"first_appointed", s.first}, {"appointed", s.appointed},
                    {"changes", s.changes}, {"published", s.published}, {"postponed", s.appointed > s.first},
                    {"may_miss", s.mayMiss}, {"notice_date", ""}, {"predict_type", ""}, {"net_profit", "--"},
                    {"net_profit_deducted", "--"}, {"total_profit", "--"}, {"revenue_deducted", "--"},
                    {"net_assets", "--"}, {"report", ""}, {"opinion", ""}, {"verdict", s.verdict},
                    {"board", "主板"}, {"reason", s.reason}, {"unknown_lines", nlohmann::json::array()}});
  }
  return nlohmann::json{{"period", "2025-12-31"}, {"data", data}}.dump();
}

class NoteRecorder final : public DesktopNotices {
 public:
  void Show(const AlertNote& note) override {
    std::lock_guard lock(mutex_);
    shown_.push_back(note);
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return shown_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<AlertNote> shown_;
};

struct SeasonAlertHarness : test::TestServices {
  SeasonAlertHarness() : TestServices(MakeMarketTime(2026, 3, 26, 10, 0, 0)) {
    AddMainFormControls(form);
    endpoints.feishuBase = server.BaseUrl();
    endpoints.serverAddress = "127.0.0.1";
    endpoints.apiPort = server.Port();
    form.SetChecked(kLineOneRadio, true);
    form.SetText(kWebhookEdit, server.BaseUrl() + kSeasonHookPath);
    form.SetChecked(kFeishuAlertCheck, true);
    form.SetChecked(kSoundAlertCheck, true);
    notifier.SetDesktopNotices(&notes);
    server.Answer("POST", kSeasonHookPath, test::Reply(200, R"({"code":0,"msg":"success","data":{}})"));
  }

  std::vector<std::string> FeishuTexts() const {
    std::vector<std::string> texts;
    for (const test::RecordedRequest& r : server.RequestsTo(kSeasonHookPath)) {
      texts.push_back(nlohmann::json::parse(r.body)["content"]["text"].get<std::string>());
    }
    return texts;
  }

  test::FakeHttpServer server;
  Form form;
  ServerLines lines{form, endpoints, clock};
  WebhookSender sender{web, endpoints};
  Notifier notifier{services, form, lines, sender};
  NoteRecorder notes;
  std::filesystem::path marksFile = AnnualSeasonAlertMarksPath(dir.Path());
};

bool FollowsJia(const std::string& code) {
  return code == "600001";
}

TEST(AnnualSeasonAlertsTest, EachKindAlertsOnceAcrossRestartsAndTheFirstVerdictIsNoChange) {
  SeasonAlertHarness h;
  const std::string ends = "预告扣除后营收 1.50–2.00亿 < 3亿；预告净利润 -1.00–-0.80亿 < 0 → 触及终止上市（主板）";
  struct Step {
    MarketTime now;
    SeasonStockSketch stock;
    std::vector<std::string> alerts;
  };
  const SeasonStockSketch first;  // appointed for 28 March, 待定
  SeasonStockSketch judged = first;
  judged.verdict = "触及终止上市";
  judged.reason = ends;
  SeasonStockSketch moved = judged;
  moved.appointed = moved.changes = "2026-04-25";
  SeasonStockSketch movedAgain = moved;
  movedAgain.changes = "2026-04-25,2026-05-08";
  movedAgain.appointed = "2026-05-08";
  movedAgain.mayMiss = true;
  SeasonStockSketch out = movedAgain;
  out.published = "2026-04-29";
  out.mayMiss = false;
  const std::vector<Step> steps{
      {MakeMarketTime(2026, 3, 26, 10, 0, 0), first, {}},  // the first verdict seen is no change
      {MakeMarketTime(2026, 3, 27, 17, 59, 0), first, {}},
      {MakeMarketTime(2026, 3, 27, 18, 0, 0), first, {"年报预约披露提醒：600001 *ST甲 明日(2026-03-28)披露年报"}},
      {MakeMarketTime(2026, 3, 27, 20, 0, 0), judged, {"年报预判变化：600001 *ST甲 待定→触及终止上市（" + ends + "）"}},
      {MakeMarketTime(2026, 3, 27, 21, 0, 0), moved, {"年报延期：600001 *ST甲 原定2026-03-28 改为2026-04-25"}},
      {MakeMarketTime(2026, 4, 24, 18, 30, 0), moved, {"年报预约披露提醒：600001 *ST甲 明日(2026-04-25)披露年报"}},
      {MakeMarketTime(2026, 4, 25, 9, 0, 0), movedAgain,
       {"年报延期：600001 *ST甲 原定2026-04-25 改为2026-05-08",
        "可能无法按期披露：600001 *ST甲 年报尚未披露（预约2026-05-08，截止2026-04-30）"}},
      {MakeMarketTime(2026, 4, 28, 9, 0, 0), movedAgain, {}},
      {MakeMarketTime(2026, 5, 7, 19, 0, 0), out, {}},  // out early: no reminder for the 8th
  };
  std::size_t sent = 0;
  for (const Step& step : steps) {
    h.clock.Set(step.now);
    const AnnualSeasonAnswer answer = ReadAnnualSeasonAnswer(SeasonAnswer(step.stock));
    // Each step is a new start of the program, and reads its answer twice.
    AnnualSeasonAlerts alerts(h.services, h.notifier, h.marksFile);
    alerts.Check(answer, step.now, FollowsJia);
    alerts.Check(answer, step.now, FollowsJia);
    AnnualSeasonAlerts restarted(h.services, h.notifier, h.marksFile);
    restarted.Check(answer, step.now, FollowsJia);

    std::vector<std::string> texts = h.FeishuTexts();
    ASSERT_EQ(std::vector<std::string>(texts.begin() + static_cast<long>(sent), texts.end()), step.alerts)
        << FormatDateTime(step.now, 1);
    sent = texts.size();
    EXPECT_EQ(h.platform.Sounds().size(), sent);
    EXPECT_EQ(h.notes.Count(), sent);
    for (const std::string& alert : step.alerts) {
      EXPECT_NE(h.shell.LogText().find(alert), std::string::npos) << alert;
    }
  }
  EXPECT_EQ(h.shell.LogText().find("600002"), std::string::npos) << "a stock nobody follows never alerts";

  // A failed read (nothing) changes nothing; a new season starts afresh,
  // its first verdicts again no change.
  AnnualSeasonAlerts alerts(h.services, h.notifier, h.marksFile);
  alerts.Check(ReadAnnualSeasonAnswer(""), h.clock.Now(), FollowsJia);
  nlohmann::json nextSeason = nlohmann::json::parse(SeasonAnswer(first));
  nextSeason["period"] = "2026-12-31";
  alerts.Check(ReadAnnualSeasonAnswer(nextSeason.dump()), MakeMarketTime(2027, 1, 5, 10, 0, 0), FollowsJia);
  EXPECT_EQ(h.FeishuTexts().size(), sent);
}

TEST(AnnualSeasonAlertsTest, ThePauseHoldsSoundAndNoteWhileFeishuAndTheLogGetTheAlert) {
  SeasonAlertHarness h;
  AnnualSeasonAlerts alerts(h.services, h.notifier, h.marksFile);
  SeasonStockSketch stock;
  alerts.Check(ReadAnnualSeasonAnswer(SeasonAnswer(stock)), h.clock.Now(), FollowsJia);
  h.notifier.Pause().PauseFor(AlertPause::kDefaultPause);
  stock.verdict = "有望撤销";
  stock.reason = "预告扣除后营收 3.20–3.60亿 ≥ 3亿 → 有望撤销（主板）";
  alerts.Check(ReadAnnualSeasonAnswer(SeasonAnswer(stock)), h.clock.Now(), FollowsJia);
  const std::string text = "年报预判变化：600001 *ST甲 待定→有望撤销（预告扣除后营收 3.20–3.60亿 ≥ 3亿 → 有望撤销（主板））";
  EXPECT_EQ(h.FeishuTexts(), std::vector<std::string>{text});
  EXPECT_NE(h.shell.LogText().find(text), std::string::npos);
  EXPECT_TRUE(h.platform.Sounds().empty());
  EXPECT_EQ(h.notes.Count(), 0u);
}

struct SeasonScheduleHarness : SeasonAlertHarness {
  SeasonScheduleHarness() {
    server.Answer("GET", kSeasonPath, [this](const test::RecordedRequest&) {
      std::lock_guard lock(mutex);
      return answer.empty() ? test::Reply(200, "") : test::Reply(200, answer);
    });
    schedule.Connect().read = [this] { return SuccessBody(Send(web, AnnualSeasonRequest(lines))); };
    schedule.Connect().followedCodes = [] { return std::set<std::string>{"600001"}; };
    schedule.Connect().alertsOn = [this] { return alertsOn.load(); };
  }
  void Serve(std::string body) {
    std::lock_guard lock(mutex);
    answer = std::move(body);
  }
  std::size_t Reads() const { return server.RequestsTo(kSeasonPath).size(); }
  void TickAt(MarketTime t) {
    clock.Set(t);
    schedule.Tick();
    ASSERT_TRUE(workers.WaitIdle(std::chrono::seconds(10)));
  }

  std::mutex mutex;
  std::string answer;
  std::atomic<bool> alertsOn{true};
  AnnualSeasonAlerts alerts{services, notifier, marksFile};
  AnnualSeasonSchedule schedule{services, alerts};
};

TEST(AnnualSeasonScheduleTest, ReadsAtStartEveryHalfHourAndAtSixInTheEvening) {
  SeasonScheduleHarness h;
  h.Serve(SeasonAnswer({}));
  h.alertsOn = false;  // a watcher runs the monitors
  h.TickAt(MakeMarketTime(2026, 3, 27, 17, 0, 0));
  EXPECT_EQ(h.Reads(), 1u) << "a start reads";
  ASSERT_EQ(h.schedule.Latest()->stocks.size(), 2u);
  h.TickAt(MakeMarketTime(2026, 3, 27, 17, 29, 0));
  EXPECT_EQ(h.Reads(), 1u);
  h.Serve("");  // the service fails
  h.TickAt(MakeMarketTime(2026, 3, 27, 17, 30, 0));
  EXPECT_EQ(h.Reads(), 2u) << "half an hour on";
  EXPECT_EQ(h.schedule.Latest()->stocks.size(), 2u) << "a failed read keeps the last answer";
  h.Serve(SeasonAnswer({}));
  h.TickAt(MakeMarketTime(2026, 3, 27, 17, 59, 0));
  EXPECT_EQ(h.Reads(), 2u);
  h.TickAt(MakeMarketTime(2026, 3, 27, 18, 0, 0));
  EXPECT_EQ(h.Reads(), 3u) << "at six, whatever the half hour";
  EXPECT_TRUE(h.FeishuTexts().empty()) << "the watcher alerts, not this window";

  h.alertsOn = true;
  h.TickAt(MakeMarketTime(2026, 3, 27, 18, 1, 0));
  EXPECT_EQ(h.Reads(), 3u);
  EXPECT_EQ(h.FeishuTexts(), std::vector<std::string>{"年报预约披露提醒：600001 *ST甲 明日(2026-03-28)披露年报"})
      << "the window alerts once it runs the monitors";
  h.TickAt(MakeMarketTime(2026, 3, 27, 18, 2, 0));
  EXPECT_EQ(h.FeishuTexts().size(), 1u);
}

}  // namespace
}  // namespace kestrova
