// The main window's controls of the exchange scans and the announcement
// lists of one stock, in a real window: "ST进展" fills column 10 from the
// announcement host, F5 and F6 in the list ask for the selected stock's
// important and restructuring lists.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <mutex>

#include "program/Program.h"
#include "shell/MainFormControls.h"
#include "mainwindow/ui/MainWindow.h"
#include "program/ui/MainWindowActions.h"
#include "shell/ui/FormBinder.h"
#include "support/FakeAnnouncementHost.h"
#include "support/TestServices.h"

namespace kestrova {
namespace {

using namespace mainform;
using ui::ToQ;

class NoPinger final : public Pinger {
 public:
  int EchoMilliseconds(const std::string&, int, std::chrono::milliseconds) override { return -1; }
  PingMethod LastMethod() const override { return PingMethod::TcpConnect; }
};

TEST(ScanControlsTest, ScanButtonAndFunctionKeysActOnTheList) {
  test::TestServices t;
  test::FakeAnnouncementHost host;
  t.endpoints.announcementListBase = host.server.BaseUrl();
  host.SetPage("600001", 1, {test::AnnItem("AN1", "关于股票被实施退市风险警示的公告", "2025-05-06 18:00:00:000")});
  NoPinger pinger;
  Program program(t.services, pinger, t.dir.Path() / "kestrova");
  StRow row;
  row.cells[kColSequence] = "1";
  row.cells[kColCode] = "600001";
  row.cells[kColName] = "*ST甲";
  program.stList.AppendRow(row);

  std::mutex mutex;
  std::vector<StockAnnouncementLists::Request> asked;
  program.stockLists.Connect().beginList = [&](const StockAnnouncementLists::Request& request, const std::string&) {
    std::lock_guard lock(mutex);
    asked.push_back(request);
  };

  ui::MainWindow window(t.services, program.mainForm, program.stList, program.life);
  ui::ConnectMainWindow(window, program);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  auto* scan = window.findChild<QPushButton*>(ToQ(kScanProgressButton));
  ASSERT_NE(scan, nullptr);
  EXPECT_EQ(scan->text(), ToQ("ST进展"));
  QTest::mouseClick(scan, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return program.stList.Cell(0, kColStReasons) == "2025-05-06|关于股票被实施退市风险警示的公告|AN1"; },
      20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return scan->isEnabled(); }, 20000));

  QTableView* view = window.ListView();
  program.stList.SetCurrentCode("600001");
  view->setFocus();
  QTest::keyClick(view, Qt::Key_F5);
  QTest::keyClick(view, Qt::Key_F6);
  ASSERT_TRUE(t.workers.WaitIdle(std::chrono::seconds(60)));
  std::lock_guard lock(mutex);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].kind, StockListKind::Important);
  EXPECT_EQ(asked[1].kind, StockListKind::Restructuring);
  EXPECT_EQ(asked[1].code, "600001");
  EXPECT_EQ(asked[1].name, "*ST甲");
}

}  // namespace
}  // namespace kestrova
