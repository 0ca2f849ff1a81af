// The main window's controls of the exchange scans and the announcement
// lists of one stock, in a real window: "ST进展" fills column 10 from the
// announcement host, F5 and F6 in the list ask for the selected stock's
// important and restructuring lists.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <mutex>

#include "shell/MainFormControls.h"
#include "shell/ui/FormBinder.h"
#include "support/FakeAnnouncementHost.h"
#include "support/TestServices.h"
#include "support/UiHarness.h"

namespace kestrova {
namespace {

using namespace mainform;
using ui::ToQ;

TEST(ScanControlsTest, ScanButtonAndFunctionKeysActOnTheList) {
  test::TestServices t;
  test::FakeAnnouncementHost host;
  t.endpoints.announcementListBase = host.server.BaseUrl();
  host.SetPage("600001", 1, {test::AnnItem("AN1", "关于股票被实施退市风险警示的公告", "2025-05-06 18:00:00:000")});
  test::UiHarness h(t.services, test::kNoEcho);
  Program& program = h.program;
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

  ui::MainWindow& window = h.Window();
  ASSERT_TRUE(h.ShowWindow());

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
