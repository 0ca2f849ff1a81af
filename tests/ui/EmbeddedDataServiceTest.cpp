// The program with no server named in endpoints.ini: it runs the data service
// inside itself, its lines lead there, the status bar tells how far the
// service got and the list fills as the board arrives. Every East Money host
// of these runs is a loopback fake (or a refused port): nothing reaches out.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <regex>

#include "program/Program.h"
#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "common/ProfileFile.h"
#include "shell/MainFormControls.h"
#include "mainwindow/ui/MainWindow.h"
#include "program/ui/MainWindowActions.h"
#include "program/ConnectEmbeddedDataService.h"
#include "program/ui/EmbeddedServicePolling.h"
#include "shell/ui/FormBinder.h"
#include "stlist/StListHarness.h"
#include "support/UiHarness.h"

namespace kestrova {
namespace {

using ui::ToQ;

// An endpoints.ini that names no server; every outside host is `eastMoney`.
void WriteEndpoints(const std::filesystem::path& dir, const std::string& eastMoney, const std::string& server = {}) {
  std::string text = "[endpoints]\n" + server;
  for (const char* key : {"announcement_list_base", "news_list_base", "datacenter_base", "datacenter_web_base",
                          "company_info_base", "quote_base", "history_base", "kline_picture_base", "pdf_base",
                          "finance_news_base", "feishu_base", "lark_base", "court_base", "announcement_text_base"}) {
    text += std::string(key) + "=" + eastMoney + "\n";
  }
  text += "[pacing]\neastmoney_pause_ms=10\n";
  WriteFileAtomically(dir / kEndpointsFileName, text);
}

// The program as main() assembles it, in a run directory of the test's own.
struct EmbeddedProgram {
  EmbeddedProgram() {
    std::filesystem::create_directories(t.dir.Path() / "data");
    WriteFileAtomically(t.dir.Path() / "config.ini", Utf8ToGbk("[单选框]\r\n单选框_线路二=真\r\n"));
  }

  // Loads endpoints.ini, builds the program and its window and runs the
  // start-up steps.
  void Open() {
    t.endpoints = Endpoints::Load(t.dir.Path() / kEndpointsFileName);
    embedded = std::make_unique<EmbeddedDataService>(t.shell, t.clock, t.endpoints, t.dir.Path() / "data",
                                                     t.dir.Path() / "log", &t.eastMoney);
    if (!sharedFolder.empty()) {
      embedded->ShareWithOtherProcesses(sharedFolder);
    }
    program = std::make_unique<Program>(t.services, pinger, t.dir.Path() / "kestrova");
    ConnectEmbeddedDataService(*program, *embedded);
    window = std::make_unique<ui::MainWindow>(t.services, program->mainForm, program->stList, program->life);
    ui::ConnectMainWindow(*window, *program);
    ui::PollEmbeddedDataService(window.get(), *embedded, std::chrono::milliseconds(20));
    ASSERT_TRUE(program->life.OnCreated());
    window->show();
  }

  ~EmbeddedProgram() {
    if (window) {
      window->close();
      EXPECT_TRUE(program->Shutdown(t.web, std::chrono::seconds(5)));
      window.reset();
    }
  }

  int Rows() { return window->ListView()->model()->rowCount(); }
  std::string StatusPart() {
    auto* label = window->findChild<QLabel*>(ToQ(std::string(mainform::kStatusBar) + "_part2"));
    return label == nullptr ? "<no label>" : label->text().toStdString();
  }
  bool FailureShown() {
    for (const auto& message : t.platform.Messages()) {
      if (message.title == "与服务器无法连接") {
        return true;
      }
    }
    return t.shell.LogText().find("与服务器无法连接") != std::string::npos;
  }

  test::TestServices t;
  std::filesystem::path sharedFolder;  // where the processes of one user meet; none: alone
  test::FixedPinger pinger{test::kQuickEcho};
  std::unique_ptr<EmbeddedDataService> embedded;
  std::unique_ptr<Program> program;
  std::unique_ptr<ui::MainWindow> window;
};

TEST(EmbeddedDataServiceTest, StatusTextFollowsTheProgress) {
  struct Case {
    dataservice::ServiceProgress progress;
    const char* text;
  };
  const Case cases[] = {
      {{}, "数据服务：准备中"},
      {{.boardFailuresInRow = 1}, "数据服务：准备中"},
      {{.boardFailuresInRow = 2}, kDataServiceUnreachable},
      {{.boardUnreachable = true}, kDataServiceUnreachable},
      // Stocks kept from an earlier run, no answer since the start.
      {{.stocks = 180, .boardFailuresInRow = 3}, kDataServiceUnreachable},
      {{.stocks = 180, .boardAnswered = true}, "数据服务：准备中 0/180"},
      {{.stocks = 180, .factsDone = 120, .announcementsDone = 35, .boardAnswered = true}, "数据服务：准备中 35/180"},
      {{.stocks = 180, .factsDone = 180, .announcementsDone = 180, .boardAnswered = true}, "数据服务：就绪"},
      // A later board failure (the sources answered once) is no outage.
      {{.stocks = 180, .factsDone = 180, .announcementsDone = 180, .boardAnswered = true, .boardFailuresInRow = 4},
       "数据服务：就绪"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DataServiceStatusText(c.progress), c.text);
  }
}

TEST(EmbeddedDataServiceTest, ListFillsFromTheServiceInsideOverTheCheckedLine) {
  test::FakeHttpServer quoteHost;
  // The board comes a moment after the first full fetch asked: that fetch
  // finds the service empty.
  test::ScriptedAnswer board = test::Reply(200, test::Fixture("eastmoney/quote_clist_st_board.json"));
  board.delay = std::chrono::milliseconds(800);
  quoteHost.Answer("GET", "/api/qt/clist/get", board);
  EmbeddedProgram p;
  WriteEndpoints(p.t.dir.Path(), quoteHost.BaseUrl());
  p.Open();

  ASSERT_TRUE(p.embedded->Running());
  const int port = p.embedded->Port();
  EXPECT_GT(port, 0);
  EXPECT_EQ(p.t.endpoints.serverAddress, "127.0.0.1");
  EXPECT_EQ(p.t.endpoints.apiPort, port);
  EXPECT_EQ(p.t.endpoints.line2Host, "127.0.0.1:" + std::to_string(port));
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  for (int line : {1, 2, 3}) {
    EXPECT_EQ(p.program->lines.ApiBase(line), base) << line;
  }
  EXPECT_EQ(p.program->lines.DisplayBase(1), base);
  EXPECT_EQ(p.program->lines.DisplayBase(2), base + "/api");
  EXPECT_EQ(p.t.endpoints.publicDataBase, base);
  // The settings say line two: whichever line is checked leads to the service.
  EXPECT_EQ(p.program->lines.CurrentLine(), 2);
  EXPECT_EQ(p.program->lines.LineUrl(p.t.endpoints.fullListUrl),
            "http://127.0.0.1:" + std::to_string(port) + "/api/stlist.php?api_key=");
  EXPECT_TRUE(std::filesystem::exists(p.t.dir.Path() / "data" / "dataservice.db"));

  // Before the board: the empty answer is no line failure.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.t.shell.WorkStatus().find(kDataServiceListLater) != std::string::npos; },
                              10000))
      << p.t.shell.WorkStatus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return p.StatusPart() == kDataServicePreparing; }, 10000)) << p.StatusPart();
  EXPECT_EQ(p.Rows(), 0);

  ASSERT_TRUE(QTest::qWaitFor([&] { return p.Rows() == 5; }, 10000)) << p.t.shell.LogText();
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::regex_match(p.StatusPart(), std::regex("数据服务：准备中 \\d+/5|数据服务：就绪")); },
                              5000))
      << p.StatusPart();
  EXPECT_FALSE(p.FailureShown());
  EXPECT_NE(p.window->findChild<QTabWidget*>(ToQ(mainform::kTabControl))->currentIndex(), mainform::kSettingsPageIndex);
  EXPECT_EQ(quoteHost.RequestsTo("/api/qt/clist/get").size(), 1u);
}

TEST(EmbeddedDataServiceTest, WithoutInternetTheUserIsToldOnceAndNoLineIsBlamed) {
  EmbeddedProgram p;
  // Nothing listens on port 1: every request is refused at once.
  WriteEndpoints(p.t.dir.Path(), "http://127.0.0.1:1");
  p.Open();

  ASSERT_TRUE(QTest::qWaitFor([&] { return p.StatusPart() == kDataServiceUnreachable; }, 10000)) << p.StatusPart();
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.program->mainForm.Enabled(mainform::kFetchAllButton); }, 10000));
  QTest::qWait(100);  // polls go on: the line is said once
  std::string log = p.t.shell.LogText();
  std::size_t first = log.find(kDataServiceUnreachable);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(kDataServiceUnreachable, first + 1), std::string::npos) << log;
  EXPECT_FALSE(p.FailureShown()) << log;
  EXPECT_EQ(p.Rows(), 0);
}

TEST(EmbeddedDataServiceTest, ClosingWhileTheServiceWaitsOnTheQuoteHostIsQuick) {
  test::FakeHttpServer quoteHost;
  test::ScriptedAnswer stalled = test::Reply(200, test::Fixture("eastmoney/quote_clist_st_board.json"));
  stalled.delay = std::chrono::seconds(60);
  quoteHost.Answer("GET", "/api/qt/clist/get", stalled);
  EmbeddedProgram p;
  WriteEndpoints(p.t.dir.Path(), quoteHost.BaseUrl());
  p.Open();
  ASSERT_TRUE(quoteHost.WaitForRequests(1, std::chrono::seconds(5)));

  p.window->close();
  auto closed = std::chrono::steady_clock::now();
  EXPECT_TRUE(p.program->Shutdown(p.t.web, std::chrono::seconds(5)));
  EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(1));
  EXPECT_FALSE(p.embedded->Running());
  p.window.reset();
}

TEST(EmbeddedDataServiceTest, WithAServerNamedNoServiceStarts) {
  test::FakeHttpServer server;
  server.Answer("GET", "/api/stlist.php", test::Reply(200, test::Fixture("st_full_list.json")));
  EmbeddedProgram p;
  WriteEndpoints(p.t.dir.Path(), "http://127.0.0.1:1",
                 "server_address=127.0.0.1\napi_port=" + std::to_string(server.Port()) + "\n");
  WriteFileAtomically(p.t.dir.Path() / "config.ini", Utf8ToGbk("[单选框]\r\n单选框_线路一=真\r\n"));
  p.Open();

  ASSERT_TRUE(QTest::qWaitFor([&] { return p.Rows() == 40; }, 10000)) << p.t.shell.LogText();
  EXPECT_FALSE(p.embedded->Running());
  EXPECT_EQ(p.embedded->Port(), 0);
  EXPECT_EQ(p.t.endpoints.apiPort, server.Port());
  EXPECT_EQ(p.t.endpoints.line2Host, "line2.kestrova.invalid");
  EXPECT_FALSE(std::filesystem::exists(p.t.dir.Path() / "data" / "dataservice.db"));
  QTest::qWait(50);
  EXPECT_EQ(p.StatusPart(), "");
}

// The first start of a desktop whose endpoints.ini names a server: no line
// is chosen yet, so the speed test chooses one before the list is asked for,
// and the list comes in without a box.
TEST(EmbeddedDataServiceTest, FirstStartWithAServerNamedChoosesALineAndFillsTheList) {
  test::FakeHttpServer server;
  server.Answer("GET", "/api/stlist.php", test::Reply(200, test::Fixture("st_full_list.json")));
  EmbeddedProgram p;
  std::filesystem::remove(p.t.dir.Path() / "config.ini");
  WriteEndpoints(p.t.dir.Path(), "http://127.0.0.1:1",
                 "server_address=127.0.0.1\napi_port=" + std::to_string(server.Port()) + "\n");
  p.Open();

  ASSERT_TRUE(QTest::qWaitFor([&] { return p.Rows() == 40; }, 10000)) << p.t.shell.LogText();
  EXPECT_TRUE(p.t.platform.Messages().empty()) << p.t.platform.Messages().front().title;
  auto* lineOne = p.window->findChild<QRadioButton*>(ToQ(mainform::kLineOneRadio));
  ASSERT_NE(lineOne, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return lineOne->isChecked(); }));
  EXPECT_NE(p.t.shell.LogText().find("已选择最快的线路一并保存"), std::string::npos) << p.t.shell.LogText();
  EXPECT_EQ(ProfileFile::Load(p.t.dir.Path() / "config.ini").Get("单选框", mainform::kLineOneRadio), "真");
}

// Two desktops (or a desktop and a watcher) of one user on one machine: the
// second uses the service the first runs, keys and all, instead of asking
// East Money a second time; when the first ends, the second takes the service
// over where its lines already lead.
TEST(EmbeddedDataServiceTest, OneServicePerUserAndMachineTakenOverWhenItsOwnerEnds) {
  test::FakeHttpServer quoteHost;
  quoteHost.Answer("GET", "/api/qt/clist/get", test::Reply(200, test::Fixture("eastmoney/quote_clist_st_board.json")));
  test::TempDir shared;
  auto first = std::make_unique<EmbeddedProgram>();
  first->sharedFolder = shared.Path();
  WriteEndpoints(first->t.dir.Path(), quoteHost.BaseUrl());
  first->Open();
  ASSERT_TRUE(first->embedded->Running());
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->Rows() == 5; }, 10000)) << first->t.shell.LogText();
  const int port = first->embedded->Port();
  const std::size_t boardReads = quoteHost.RequestsTo("/api/qt/clist/get").size();

  EmbeddedProgram second;
  second.sharedFolder = shared.Path();
  WriteEndpoints(second.t.dir.Path(), quoteHost.BaseUrl());
  second.Open();
  EXPECT_TRUE(second.embedded->UsesAnother());
  EXPECT_FALSE(second.embedded->Running());
  EXPECT_EQ(second.t.endpoints.apiPort, port);
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.Rows() == 5; }, 10000)) << second.t.shell.LogText();
  EXPECT_FALSE(second.FailureShown());
  EXPECT_FALSE(std::filesystem::exists(second.t.dir.Path() / "data" / "dataservice.db"));
  EXPECT_EQ(quoteHost.RequestsTo("/api/qt/clist/get").size(), boardReads) << "East Money was asked once";
  const std::filesystem::path claimFile = shared.Path() / kDataServiceClaimFileName;
  EXPECT_EQ(std::filesystem::status(claimFile).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  first.reset();  // its owner ends
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.embedded->Running(); }, 5000)) << second.t.shell.LogText();
  EXPECT_EQ(second.embedded->Port(), port);
  EXPECT_FALSE(second.embedded->UsesAnother());
  EXPECT_NE(second.t.shell.LogText().find("本程序接管数据服务"), std::string::npos) << second.t.shell.LogText();
  EXPECT_TRUE(QTest::qWaitFor([&] { return quoteHost.RequestsTo("/api/qt/clist/get").size() > boardReads; }, 5000))
      << "the new owner reads the board";

  // A file others could read may have given its key away: not used.
  std::filesystem::permissions(claimFile, std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  EmbeddedProgram third;
  third.sharedFolder = shared.Path();
  WriteEndpoints(third.t.dir.Path(), quoteHost.BaseUrl());
  third.Open();
  EXPECT_TRUE(third.embedded->Running());
  EXPECT_NE(third.t.shell.LogText().find("readable by other users"), std::string::npos) << third.t.shell.LogText();
}

}  // namespace
}  // namespace kestrova
