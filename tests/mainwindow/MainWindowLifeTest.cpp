#include "mainwindow/MainWindowLife.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "shell/ControlStates.h"
#include "shell/MainFormControls.h"
#include "shell/Shell.h"
#include "shell/StartupFiles.h"
#include "shell/Workers.h"
#include "common/Endpoints.h"
#include "common/WebFetch.h"
#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "support/TestServices.h"

namespace kestrova {
namespace {

class MainWindowLifeTest : public ::testing::Test, public test::TestServices {
 protected:
  MainWindowLifeTest() : life(services, form, dir.Path() / "kestrova") {
    mainform::AddMainFormControls(form);
    ::setenv("HOME", (dir.Path() / "home").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }

  std::string Pragma(const std::string& name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(AnnouncementDatabasePath(dir.Path()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    std::string value;
    if (sqlite3_prepare_v2(db, ("PRAGMA " + name).c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
  }

  Form form;
  MainWindowLife life;
};

TEST_F(MainWindowLifeTest, FirstStartWritesTemplateDatabaseOnce) {
  std::filesystem::create_directories(dir.Path() / "data");
  ASSERT_TRUE(life.OnCreated());
  EXPECT_EQ(platform.Waited(), std::chrono::milliseconds(2000));
  EXPECT_EQ(Pragma("journal_mode"), "wal");
  EXPECT_EQ(Pragma("page_size"), "1024");
  EXPECT_EQ(Pragma("encoding"), "UTF-8");
  sqlite3* db = nullptr;
  sqlite3_open(AnnouncementDatabasePath(dir.Path()).c_str(), &db);
  EXPECT_EQ(sqlite3_exec(db,
                         "INSERT INTO stann (stname, leixing, title, sid, ann_code, url, data_time, send_flag) "
                         "VALUES ('a','b','c','d','e',NULL,'f',3)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_TRUE(life.RefreshTimerRunning());
  life.OnDestroy();

  // A second start leaves the file (and its row) alone and does not wait.
  MainWindowLife second(services, form, dir.Path() / "kestrova");
  ASSERT_TRUE(second.OnCreated());
  EXPECT_EQ(platform.Waited(), std::chrono::milliseconds(2000));
  sqlite3_open(AnnouncementDatabasePath(dir.Path()).c_str(), &db);
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM stann", -1, &count, nullptr);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 1);
  sqlite3_finalize(count);
  sqlite3_close(db);
  second.OnDestroy();
}

TEST_F(MainWindowLifeTest, BrokenInstallationShowsMessageAndStops) {
  for (bool directoryInTheWay : {false, true}) {
    if (directoryInTheWay) {
      std::filesystem::create_directories(AnnouncementDatabasePath(dir.Path()));
    }
    bool fullFetchStarted = false;
    life.Startup().startFullFetch = [&] { fullFetchStarted = true; };
    EXPECT_FALSE(life.OnCreated());
    workers.WaitIdle();
    EXPECT_FALSE(fullFetchStarted);
    EXPECT_FALSE(life.RefreshTimerRunning());
    EXPECT_EQ(std::filesystem::exists(dir.Path() / "data"), directoryInTheWay) << "no data folder is created";
  }
  auto messages = platform.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].title, "kestra 缺少必须文件");
  EXPECT_TRUE(messages[0].text.starts_with("数据库文件没有找到,请将软件解压出来才能使用"));
}

TEST_F(MainWindowLifeTest, StartRestoresRunsHooksInOrderAndShutdownSaves) {
  std::filesystem::create_directories(dir.Path() / "data");
  std::filesystem::create_directories(dir.Path() / "home" / "Desktop");
  WriteFileAtomically(dir.Path() / "config.ini", Utf8ToGbk("[选择框]\r\n选择框_过滤ST=真\r\n"));
  std::vector<std::string> steps;
  std::mutex stepsMutex;
  auto record = [&](const char* step) {
    std::lock_guard lock(stepsMutex);
    steps.emplace_back(step);
  };
  life.Startup().openStore = [&] {
    record("store");
    EXPECT_TRUE(form.Checked(mainform::kFilterStCheck)) << "states are restored before the store opens";
  };
  life.Startup().startDataService = [&] { record("data service"); };
  life.Startup().loadDailyChart = [&] {
    record("chart");
    return true;
  };
  life.Startup().loadCourtList = [&] { record("court"); };
  life.Startup().createNewsWindow = [&] {
    record("news");
    return true;
  };
  life.Shutdown().destroyNewsWindow = [&] { record("destroy news"); };
  life.Shutdown().destroyWatchlistWindow = [&] { record("destroy watchlist"); };
  life.Shutdown().destroyAiWindow = [&] { record("destroy ai"); };
  life.Shutdown().destroyDailyChartWindow = [&] { record("destroy chart"); };
  life.Shutdown().releaseStoreThread = [&] { record("release store"); };
  life.Shutdown().stopDataService = [&] { record("stop data service"); };

  ASSERT_TRUE(life.OnCreated());
  EXPECT_EQ(steps, (std::vector<std::string>{"store", "data service", "chart", "court", "news"}));
  EXPECT_TRUE(form.Enabled(mainform::kDailyChartCheck));
  EXPECT_TRUE(form.Enabled(mainform::kNewsWindowButton));
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "home" / "Desktop" / "Kestra.desktop"));

  form.SetText(mainform::kWebhookEdit, "https://open.feishu.cn/x");
  EXPECT_TRUE(life.OnCanClose());
  EXPECT_TRUE(life.Closing());
  life.OnDestroy();
  EXPECT_FALSE(life.RefreshTimerRunning());
  ASSERT_GE(steps.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(steps.end() - 6, steps.end()),
            (std::vector<std::string>{"destroy news", "destroy watchlist", "destroy ai", "destroy chart",
                                      "release store", "stop data service"}));
  std::string saved = GbkToUtf8(ReadWholeFile(dir.Path() / "config.ini").value_or(""));
  EXPECT_NE(saved.find("编辑框_飞书webhook地址=https://open.feishu.cn/x\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kestrova
