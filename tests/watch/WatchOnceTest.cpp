// kestrova-watch --once as cron runs it, on a machine without a display:
// the program itself, started with no DISPLAY and no QT_QPA_PLATFORM, against
// loopback fakes of the program's server, East Money's quote host, the court
// site and a Feishu bot that checks signatures. Each run posts once per new
// announcement, per crossed alert price and per new court activity; what has
// alerted stays alerted in the next run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <optional>
#include <tuple>

#include "announce/FeishuSign.h"
#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "shell/MonitorLock.h"
#include "shell/WatchStatusFile.h"
#include "support/FakeHttpServer.h"
#include "stlist/StListHarness.h"
#include "support/TempDir.h"
#include "watchlist/WatchFile.h"
#include "watchlist/WatchHarness.h"

extern char** environ;

namespace kestrova {
namespace {

using nlohmann::json;

constexpr char kHook[] = "/open-apis/bot/v2/hook/cron";
constexpr char kCourtSearch[] = "/pcajxxw/searchKey/gjsslb";
constexpr char kSecret[] = "bot-secret";

json FeedItem(const std::string& artCode, const std::string& title) {
  return {{"stname", "ST老一"}, {"leixing", "重大事项"}, {"title", title},
          {"sid", "600001"},    {"ann_code", artCode},   {"data_time", "2026-12-14 15:31:02"}};
}

struct Outcome {
  int exitCode = -1;
  std::string errors;  // what it said on standard error
};

// Runs the program as cron would: its own process, no display to be had.
Outcome RunWatchOnce(const std::filesystem::path& runDirectory, std::filesystem::path errorsPath = {},
                     const std::string& clock = "2026-12-14 16:00:00") {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=") &&
        !text.starts_with("QT_QPA_PLATFORM=")) {
      environment.emplace_back(text);
    }
  }
  // Its pacing and data service meet other processes of this run only.
  environment.push_back("KESTROVA_SHARED_DIR=" + (runDirectory / "shared").string());
  std::vector<char*> envp;
  for (std::string& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);
  std::string program = KESTROVA_WATCH_BINARY;
  std::string dir = runDirectory.string();
  std::vector<std::string> arguments = {program, "--run-dir", dir, "--clock", clock, "--once"};
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  const std::string errorsFile = (errorsPath.empty() ? runDirectory / "stderr.txt" : errorsPath).string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = 0;
  Outcome outcome;
  if (posix_spawn(&child, program.c_str(), &files, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
      outcome.exitCode = WEXITSTATUS(status);
    }
  }
  posix_spawn_file_actions_destroy(&files);
  outcome.errors = ReadWholeFile(errorsFile).value_or("");
  return outcome;
}

// One loopback server plays every outside service of the run directory.
struct OutsideWorld {
  OutsideWorld() {
    server.Answer("GET", "/api/stlist.php", test::Reply(200, test::Fixture("st_full_list.json")));
    ServeFeed({FeedItem("AN_SEEN", "关于控股股东股份质押的公告")});
    server.Answer("GET", "/display_im.php", test::Reply(200, "质押比例下降###控股股东解除质押1000万股"));
    // The program's own quote: 7.15 yuan.
    server.Answer("GET", test::kPublicQuotePath,
                  test::Reply(200, test::PublicQuotesAnswer({{"600001", test::PublicQuoteAnswer(7.15, -3.49, 123456789)}})));
    server.Answer("POST", kCourtSearch,
                  test::Reply(200, R"(<div id="gjsslb"><ul><li><span class="time">3小时前</span></li></ul></div>)"));
    // The bot checks every post's signature with its secret, as Feishu does.
    server.Answer("POST", kHook, [this](const test::RecordedRequest& r) {
      if (hookDown) {
        test::ScriptedAnswer cut = test::Reply(200, "");
        cut.cut = true;
        return cut;
      }
      json post = json::parse(r.body, nullptr, false);
      bool signedWell = post.is_object() && post.contains("timestamp") && post.contains("sign") &&
                        post["sign"] == FeishuSignature(post["timestamp"].get<std::string>(), kSecret);
      return test::Reply(200, signedWell ? R"({"code":0,"msg":"success"})" : R"({"code":19021,"msg":"sign match fail"})");
    });
  }

  void ServeFeed(const std::vector<json>& items) {
    json feed = {{"totle", std::to_string(items.size())}, {"data", items}};
    server.Answer("GET", "/api/stann.php", test::Reply(200, feed.dump()));
  }

  std::string EndpointsIni() const {
    std::string base = server.BaseUrl();
    return "[endpoints]\nserver_address=127.0.0.1\napi_port=" + std::to_string(server.Port()) +
           "\ndisplay_port=" + std::to_string(server.Port()) + "\nquote_base=" + base + "\nhistory_base=" + base +
           "\ncourt_base=" + base + "\nfeishu_base=" + base + "\n";
  }

  // The posts so far, as the bot received them.
  std::vector<json> Posts() const {
    std::vector<json> posts;
    for (const test::RecordedRequest& r : server.RequestsTo(kHook)) {
      posts.push_back(json::parse(r.body));
    }
    return posts;
  }

  std::atomic<bool> hookDown{false};  // the bot closes every connection unanswered
  test::FakeHttpServer server;
};

std::string TextOf(const json& post) {
  return post.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::size_t CountContaining(const std::vector<json>& posts, std::size_t from, const std::string& text) {
  std::size_t count = 0;
  for (std::size_t i = from; i < posts.size(); ++i) {
    count += TextOf(posts[i]).find(text) != std::string::npos ? 1 : 0;
  }
  return count;
}

TEST(WatchOnceTest, EachRunPostsWhatIsNewOnceAndASecondRunNothing) {
  OutsideWorld world;
  test::TempDir dir;
  const std::filesystem::path run = dir.Path();
  std::filesystem::create_directories(run / "Data");
  ASSERT_TRUE(WriteFileAtomically(run / "endpoints.ini", world.EndpointsIni()));
  ASSERT_TRUE(WriteFileAtomically(
      run / "config.ini",
      Utf8ToGbk("[单选框]\r\n单选框_线路一=真\r\n[选择框]\r\n选择框_飞书群提醒=真\r\n选择框_重整_自动开启=真\r\n"
                "备选_选择框_飞书群提醒=真\r\n[编辑框]\r\n编辑框_飞书webhook地址=" +
                world.server.BaseUrl() + kHook + "\r\n")));
  // One watchlist row whose third alert price (7.2) the quote (7.15) has
  // crossed; one company on the court list.
  ASSERT_TRUE(WriteFileAtomically(WatchFile::PathIn(run),
                                  Utf8ToGbk("序号,股票代码,股票名称,当前涨幅,最新价,提醒价,成交额,提醒3,标记,备注,提醒2\r\n"
                                            "1,600001,ST老一,,,8,,7.2,,重整预期,7.5\r\n")));
  ASSERT_TRUE(WriteFileAtomically(run / "Data" / "pccz.pr", Utf8ToGbk("老一股份有限公司")));
  ASSERT_TRUE(WriteFeishuSecret(FeishuSecretPath(run), kSecret));
  // A write a crash cut short, of a process long gone.
  const std::filesystem::path leftover = run / "data" / "watch-marks.json.tmp.999999999.4";
  std::filesystem::create_directories(leftover.parent_path());
  ASSERT_TRUE(WriteFileAtomically(leftover, "{"));

  // First run on a new run directory: what the feed already lists is taken
  // in silently; the crossed price and the court activity alert.
  Outcome first = RunWatchOnce(run);
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  EXPECT_FALSE(std::filesystem::exists(leftover)) << "removed at start";
  EXPECT_NE(first.errors.find("announcements of 40 ST stocks, 1 watchlist rows, 1 companies in court"),
            std::string::npos)
      << first.errors;
  EXPECT_NE(first.errors.find("log: " + (run / "log" / "2026-12-14.log").string() + "\n"), std::string::npos)
      << "the day's own log file, by the market clock\n"
      << first.errors;
  std::vector<json> posts = world.Posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(CountContaining(posts, 0, "已跌破第三提醒价"), 1u);
  EXPECT_EQ(CountContaining(posts, 0, "重整网有新动态"), 1u);

  // Two alert-worthy announcements arrive (and one that is not).
  world.ServeFeed({FeedItem("AN_SEEN", "关于控股股东股份质押的公告"), FeedItem("AN_NEW1", "关于重大资产出售的公告"),
                   FeedItem("AN_NEW2", "关于控制权变更的公告"), FeedItem("AN_QUIET", "董事会会议纪要")});
  Outcome second = RunWatchOnce(run);
  ASSERT_EQ(second.exitCode, 0) << second.errors;
  posts = world.Posts();
  ASSERT_EQ(posts.size(), 4u) << "one post per new announcement; the price and the court alerted today already";
  EXPECT_EQ(CountContaining(posts, 2, "AN_NEW1"), 1u);
  EXPECT_EQ(CountContaining(posts, 2, "AN_NEW2"), 1u);

  Outcome third = RunWatchOnce(run);
  ASSERT_EQ(third.exitCode, 0) << third.errors;
  EXPECT_EQ(world.Posts().size(), 4u) << "nothing new, nothing sent";
  for (const test::RecordedRequest& post : world.server.RequestsTo(kHook)) {
    EXPECT_EQ(json::parse(post.body).value("sign", ""),
              FeishuSignature(json::parse(post.body).value("timestamp", ""), kSecret));
  }
  std::vector<MonitorRoundStatus> status = ReadWatchStatus(WatchStatusPath(run));
  ASSERT_EQ(status.size(), 3u);
  for (const MonitorRoundStatus& monitor : status) {
    EXPECT_EQ(monitor.outcome, "ok") << monitor.monitor;
  }

  // The bot closes the connection: the alert is logged, the run says it
  // could not deliver it, and the next run posts it, once.
  world.hookDown = true;
  world.ServeFeed({FeedItem("AN_SEEN", "关于控股股东股份质押的公告"), FeedItem("AN_NEW3", "关于重大资产重组的公告")});
  Outcome fourth = RunWatchOnce(run);
  EXPECT_EQ(fourth.exitCode, 1) << fourth.errors;
  EXPECT_NE(fourth.errors.find("not delivered to Feishu"), std::string::npos) << fourth.errors;
  std::string log = ReadWholeFile(run / "log" / "2026-12-14.log").value_or("");
  EXPECT_NE(log.find("飞书关闭了连接"), std::string::npos) << "said in words";
  const std::size_t tried = world.Posts().size();
  world.hookDown = false;
  Outcome fifth = RunWatchOnce(run);
  EXPECT_EQ(fifth.exitCode, 0) << fifth.errors;
  posts = world.Posts();
  ASSERT_EQ(posts.size(), tried + 1);
  EXPECT_EQ(CountContaining(posts, tried, "AN_NEW3"), 1u);
  Outcome sixth = RunWatchOnce(run);
  EXPECT_EQ(sixth.exitCode, 0) << sixth.errors;
  EXPECT_EQ(world.Posts().size(), tried + 1) << "never twice";

  // A secret others may read is not used, and the journal hears of it.
  std::filesystem::permissions(FeishuSecretPath(run), std::filesystem::perms::group_read,
                               std::filesystem::perm_options::add);
  Outcome seventh = RunWatchOnce(run);
  EXPECT_NE(seventh.errors.find("chmod 600"), std::string::npos) << seventh.errors;
}

TEST(WatchOnceTest, TheAnnualSeasonsAlertsGoOutOnceAcrossRuns) {
  OutsideWorld world;
  // 600001 (of the ST list) is appointed for tomorrow and postponed; 600002
  // of the list is not due; 688999 is in no list.
  json season = {{"period", "2025-12-31"}, {"data", json::array()}};
  for (const auto& [code, first, appointed] :
       {std::tuple{"600001", "2026-03-20", "2026-03-28"}, std::tuple{"600002", "2026-04-20", "2026-04-20"},
        std::tuple{"688999", "2026-03-20", "2026-03-28"}}) {
    season["data"].push_back({{"code", code}, {"name", std::string("N") + code}, {"first_appointed", first},
                              {"appointed", appointed}, {"changes", std::string(appointed) == first ? "" : appointed},
                              {"published", ""}, {"postponed", std::string(appointed) > first},
                              {"may_miss", false}, {"verdict", ""}});
  }
  world.server.Answer("GET", "/api/annual_season.php", test::Reply(200, season.dump()));
  test::TempDir dir;
  const std::filesystem::path run = dir.Path();
  ASSERT_TRUE(WriteFileAtomically(run / "endpoints.ini", world.EndpointsIni()));
  ASSERT_TRUE(WriteFileAtomically(
      run / "config.ini",
      Utf8ToGbk("[单选框]\r\n单选框_线路一=真\r\n[选择框]\r\n选择框_飞书群提醒=真\r\n备选_选择框_飞书群提醒=真\r\n"
                "[编辑框]\r\n编辑框_飞书webhook地址=" + world.server.BaseUrl() + kHook + "\r\n")));
  ASSERT_TRUE(WriteFeishuSecret(FeishuSecretPath(run), kSecret));

  Outcome first = RunWatchOnce(run, {}, "2026-03-27 18:30:00");
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  std::vector<json> posts = world.Posts();
  EXPECT_EQ(CountContaining(posts, 0, "年报预约披露提醒：600001 N600001 明日(2026-03-28)披露年报"), 1u);
  EXPECT_EQ(CountContaining(posts, 0, "年报延期：600001 N600001 原定2026-03-20 改为2026-03-28"), 1u);
  EXPECT_EQ(CountContaining(posts, 0, "600002"), 0u);
  EXPECT_EQ(CountContaining(posts, 0, "688999"), 0u) << "a stock in no list never alerts";
  Outcome second = RunWatchOnce(run, {}, "2026-03-27 19:00:00");
  ASSERT_EQ(second.exitCode, 0) << second.errors;
  EXPECT_EQ(world.Posts().size(), posts.size()) << "never twice";
}

TEST(WatchOnceTest, StartUpRefusalsSayWhatTheyAre) {
  struct Case {
    const char* label;
    std::function<std::filesystem::path(const std::filesystem::path&)> prepare;  // the run directory
    int exitCode;
    const char* said;
  };
  std::optional<MonitorLock> running;
  const Case cases[] = {
      {"another process holds the lock",
       [&](const std::filesystem::path& dir) {
         running.emplace(dir);
         EXPECT_TRUE(running->TryAcquire("kestrova-watch"));
         return dir;
       },
       3, "already running"},
      {"the lock file cannot be opened",
       [](const std::filesystem::path& dir) {
         std::filesystem::create_directories(dir / kMonitorLockFileName);
         return dir;
       },
       4, "cannot open"},
      {"no such directory", [](const std::filesystem::path& dir) { return dir / "missing"; }, 4, "does not exist"},
      {"a file, not a directory",
       [](const std::filesystem::path& dir) {
         EXPECT_TRUE(WriteFileAtomically(dir / "file", "x"));
         return dir / "file";
       },
       4, "is not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    running.reset();
    std::filesystem::path run = c.prepare(dir.Path());
    Outcome refused = RunWatchOnce(run, dir.Path() / "stderr.txt");
    EXPECT_EQ(refused.exitCode, c.exitCode);
    EXPECT_NE(refused.errors.find(c.said), std::string::npos) << refused.errors;
    if (c.exitCode != 3) {
      EXPECT_EQ(refused.errors.find("already running"), std::string::npos) << refused.errors;
    }
  }
}

}  // namespace
}  // namespace kestrova
