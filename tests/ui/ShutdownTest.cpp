// Closing the main window while a full fetch and a price refresh hang on a
// peer that does not answer: the workers are released and stopped within a
// second, before the window and the models they report to are freed. Run
// under AddressSanitizer by the test command, this also proves that no late
// notification reaches a freed object.
#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>
#include <atomic>

#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "stlist/StListHarness.h"
#include "support/UiHarness.h"

namespace kestrova {
namespace {

TEST(ShutdownTest, ClosingDuringAFetchAndARefreshEndsWithinASecond) {
  test::TestServices t;  // Monday 10:00: the refresh is a price refresh
  test::FakeHttpServer server;
  std::atomic<int> listAnswers{0};
  server.Answer("GET", "/api/stlist.php", [&](const test::RecordedRequest&) {
    test::ScriptedAnswer answer = test::Reply(200, test::Fixture("st_full_list.json"));
    if (listAnswers++ > 0) {
      answer.delay = std::chrono::seconds(60);
    }
    return answer;
  });
  test::ScriptedAnswer stalled = test::Reply(200, "{}");
  stalled.delay = std::chrono::seconds(60);
  server.Answer("GET", "/api/stweb.php", stalled);
  t.endpoints = test::LoopbackEndpoints(server);
  std::filesystem::create_directories(t.dir.Path() / "data");
  WriteFileAtomically(t.dir.Path() / "config.ini", Utf8ToGbk("[单选框]\r\n单选框_线路一=真\r\n"));

  test::UiHarness h(t.services, test::kQuickEcho);
  Program& program = h.program;
  ui::MainWindow& window = h.Window();
  ASSERT_TRUE(program.life.OnCreated());
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.ListView()->model()->rowCount() == 40; }, 10000));

  program.refresh.DataUpdate();  // the price refresh hangs
  ASSERT_TRUE(server.WaitForRequests(server.Requests().size() + 1, std::chrono::seconds(5)));
  program.fullFetch.Start();     // and so does the second fetch
  ASSERT_TRUE(QTest::qWaitFor([&] { return listAnswers.load() == 2; }, 5000));

  window.close();
  auto closed = std::chrono::steady_clock::now();
  EXPECT_TRUE(program.Shutdown(t.web, std::chrono::seconds(5)));
  EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(1));
  EXPECT_EQ(t.workers.Running(), 0u);
  EXPECT_TRUE(std::filesystem::exists(t.dir.Path() / "config.ini"));
}

}  // namespace
}  // namespace kestrova
