// A desktop started on a run directory whose monitors kestrova-watch runs:
// it starts none of them and says so in its log and status bar, where the
// watcher's status shows; once the watcher has let go of the lock, the next
// refresh tick hands the monitors to the window. And the bot's secret box:
// a password box whose text goes to the owner-only secret file only.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "announce/FeishuSign.h"
#include "shell/ControlStates.h"
#include "shell/MainFormControls.h"
#include "shell/MonitorLock.h"
#include "shell/WatchStatusFile.h"
#include "shell/ui/FormBinder.h"
#include "stlist/StListHarness.h"
#include "support/UiHarness.h"

namespace kestrova {
namespace {

using namespace mainform;
using nlohmann::json;
using ui::ToQ;

constexpr char kHook[] = "/open-apis/bot/v2/hook/desk";
constexpr char kCourtSearch[] = "/pcajxxw/searchKey/gjsslb";

json FeedItem(const std::string& artCode) {
  return {{"stname", "ST老一"},     {"leixing", "重大事项"}, {"title", "关于控股股东股份质押的公告"},
          {"sid", "600001"},        {"ann_code", artCode},   {"data_time", "2026-12-14 15:31:02"}};
}

// The program's server, Feishu and the court site on one loopback fake: the
// list, a feed of two alert-worthy announcements with their interpretations,
// and a court answer with activity of the last hours.
struct Fakes {
  Fakes() {
    server.Answer("GET", "/api/stlist.php", test::Reply(200, test::Fixture("st_full_list.json")));
    json feed = {{"totle", "2"}, {"data", {FeedItem("AN_ALERTED"), FeedItem("AN_NEW")}}};
    server.Answer("GET", "/api/stann.php", test::Reply(200, feed.dump()));
    server.Answer("GET", "/display_im.php", test::Reply(200, "质押比例下降###控股股东解除质押1000万股"));
    server.Answer("POST", kHook, test::Reply(200, R"({"code":0,"msg":"success","data":{}})"));
    server.Answer("POST", kCourtSearch,
                  test::Reply(200, R"(<div id="gjsslb"><ul><li><span class="time">3小时前</span></li></ul></div>)"));
  }

  void PointAt(Endpoints& e) const {
    e.serverAddress = "127.0.0.1";
    e.apiPort = server.Port();
    e.displayPort = server.Port();
    e.fullListUrl = server.BaseUrl() + "/api/stlist.php?api_key=";
    e.feishuBase = server.BaseUrl();
    e.courtBase = server.BaseUrl();
  }

  std::size_t Count(const char* path) const { return server.RequestsTo(path).size(); }

  test::FakeHttpServer server;
};

// Feishu alerts on, the court monitor starting with the list, one company
// on the court list.
void WriteRunDirectory(const std::filesystem::path& dir, const Fakes& fakes) {
  std::filesystem::create_directories(dir / "data");
  std::filesystem::create_directories(dir / "Data");
  WriteFileAtomically(dir / "config.ini",
                      Utf8ToGbk("[单选框]\r\n单选框_线路一=真\r\n[选择框]\r\n选择框_飞书群提醒=真\r\n"
                                "选择框_重整_自动开启=真\r\n[编辑框]\r\n编辑框_飞书webhook地址=" +
                                fakes.server.BaseUrl() + kHook + "\r\n"));
  WriteFileAtomically(dir / "Data" / "pccz.pr", Utf8ToGbk("老一股份有限公司"));
}

TEST(MonitorHandoverTest, AWatcherHoldingTheLockKeepsTheWindowsMonitorsOffUntilItEnds) {
  test::TestServices t(MakeMarketTime(2026, 12, 14, 16, 0, 0));  // a Monday after the close: feed and court hours
  Fakes fakes;
  fakes.PointAt(t.endpoints);
  WriteRunDirectory(t.dir.Path(), fakes);
  ASSERT_TRUE(WriteWatchStatus(WatchStatusPath(t.dir.Path()),
                               {{"announcements", "2026-12-14 15:59:30", "ok", "2026-12-14 16:00:00"}}));
  MonitorLock watcher(t.dir.Path());
  ASSERT_TRUE(watcher.TryAcquire("kestrova-watch"));

  test::UiHarness h(t.services, test::kNoEcho);
  Program& program = h.program;
  ui::MainWindow& window = h.Window();
  ASSERT_TRUE(program.life.OnCreated());
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.ListView()->model()->rowCount() == 40; }, 10000));
  // What the watcher has alerted is in the shared store.
  ASSERT_TRUE(program.store.AddAnnouncement({"ST老一", "重大事项", "关于控股股东股份质押的公告",
                                             "2026-12-14 15:31:02", "AN_ALERTED", "600001"},
                                            SendFlag::Alerted));

  EXPECT_FALSE(program.monitors.MonitorsOn());
  EXPECT_NE(t.shell.LogText().find(kWatcherRunsNotice), std::string::npos);
  auto* watcherPart = window.findChild<QLabel*>(ToQ(std::string(kStatusBar) + "_part7"));
  ASSERT_NE(watcherPart, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return watcherPart->isVisible() && watcherPart->text().contains(ToQ(kWatcherRunsNotice)) &&
           watcherPart->text().contains(ToQ("公告 2026-12-14 15:59:30 正常"));
  }));

  // A refresh tick, and the user's own starts, while the watcher holds the
  // lock: no feed pass, no court search, no watchlist round, no post.
  ASSERT_TRUE(WriteWatchStatus(WatchStatusPath(t.dir.Path()),
                               {{"announcements", "2026-12-14 16:00:00", "ok", "2026-12-14 16:00:30"}}));
  ASSERT_TRUE(t.workers.WaitIdle(std::chrono::seconds(10)));
  program.StartCourtMonitor();
  EXPECT_NE(t.shell.WorkStatus().find(kWatcherRunsNotice), std::string::npos) << "a refused start says why";
  program.watchlist.polling.StartMonitoring();
  program.life.Startup().refreshTick();
  ASSERT_TRUE(t.workers.WaitIdle(std::chrono::seconds(10)));
  EXPECT_EQ(fakes.Count("/api/stann.php"), 0u);
  EXPECT_EQ(fakes.Count(kCourtSearch), 0u);
  EXPECT_EQ(fakes.Count(kHook), 0u);
  EXPECT_FALSE(program.court.TimerRunning());
  EXPECT_FALSE(program.watchlist.polling.Monitoring());
  EXPECT_TRUE(QTest::qWaitFor([&] { return watcherPart->text().contains(ToQ("公告 2026-12-14 16:00:00 正常")); }))
      << "the watcher's status is read again on every tick";

  // The watcher ends: the next tick hands the monitors over, and only what
  // the watcher had not alerted is alerted.
  watcher.Release();
  program.life.Startup().refreshTick();
  ASSERT_TRUE(t.workers.WaitIdle(std::chrono::seconds(10)));
  EXPECT_TRUE(program.monitors.MonitorsOn());
  EXPECT_NE(t.shell.LogText().find(kMonitorsTakenOver), std::string::npos);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !watcherPart->isVisible(); }));
  EXPECT_EQ(fakes.Count("/api/stann.php"), 1u);
  EXPECT_EQ(fakes.Count(kCourtSearch), 1u);
  EXPECT_TRUE(program.court.TimerRunning()) << "the court monitor starts as the list's start would have";
  std::vector<std::string> posts;
  for (const test::RecordedRequest& post : fakes.server.RequestsTo(kHook)) {
    posts.push_back(post.body);
  }
  ASSERT_EQ(posts.size(), 2u) << "the new announcement and the court activity, once each";
  EXPECT_EQ(std::count_if(posts.begin(), posts.end(),
                          [](const std::string& body) { return body.find("重整网有新动态") != std::string::npos; }),
            1);
  EXPECT_EQ(std::count_if(posts.begin(), posts.end(),
                          [](const std::string& body) { return body.find("AN_NEW") != std::string::npos; }),
            1);
  EXPECT_TRUE(program.Shutdown(t.web, std::chrono::seconds(5)));
}

TEST(MonitorHandoverTest, TheBotSecretIsAPasswordBoxKeptInItsOwnerOnlyFile) {
  test::TestServices t;
  std::filesystem::create_directories(t.dir.Path() / "data");
  test::UiHarness h(t.services, test::kNoEcho);
  Program& program = h.program;
  ui::MainWindow& window = h.Window();
  ASSERT_TRUE(program.life.OnCreated());
  window.show();
  auto* box = window.findChild<QLineEdit*>(ToQ(kFeishuSecretEdit));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->echoMode(), QLineEdit::Password);

  box->setText("s3cret-of-the-bot");
  emit box->editingFinished();
  const std::filesystem::path file = FeishuSecretPath(t.dir.Path());
  EXPECT_EQ(ReadFeishuSecret(file), "s3cret-of-the-bot");
  using std::filesystem::perms;
  EXPECT_EQ(std::filesystem::status(file).permissions() & perms::all, perms::owner_read | perms::owner_write);

  program.life.OnDestroy();  // saves the window's settings
  std::string config = ReadWholeFile(t.dir.Path() / kConfigFileName).value_or("");
  EXPECT_NE(config.find(Utf8ToGbk(std::string(kWebhookEdit))), std::string::npos) << "the settings were saved";
  EXPECT_EQ(config.find("s3cret"), std::string::npos);
  EXPECT_EQ(t.shell.LogText().find("s3cret"), std::string::npos);
  EXPECT_TRUE(program.Shutdown(t.web, std::chrono::seconds(5)));
}

}  // namespace
}  // namespace kestrova
