// The "年报季预判" window under the offscreen platform, opened from the main
// window's 功能 page: the service's rows in their order with the postponed
// date in red, figures the service has not as "--", the caveat under the
// table, a click that selects the stock in the ST list and the list's
// export on the menu.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "riskboard/ui/AnnualSeasonWindow.h"
#include "shell/MainFormControls.h"
#include "shell/ui/FormBinder.h"
#include "support/UiHarness.h"

namespace kestrova {
namespace {

using ui::ToQ;

// Two stocks as the data service sends them.
constexpr char kSeasonAnswer[] = R"({"period":"2025-12-31","data":[
{"code":"300005","name":"*ST创业","category":"*ST","first_appointed":"2026-03-20","appointed":"2026-03-20",
 "changes":"","published":"","postponed":false,"may_miss":false,"notice_date":"2026-01-25","predict_type":"续亏",
 "net_profit":"-0.50–-0.30亿","net_profit_deducted":"--","total_profit":"--","revenue_deducted":"0.80–0.90亿",
 "net_assets":"--","report":"","opinion":"","verdict":"触及终止上市","board":"创业板",
 "reason":"预告扣除后营收 0.80–0.90亿 < 1亿；预告净利润 -0.50–-0.30亿 < 0 → 触及终止上市（创业板）","unknown_lines":[]},
{"code":"600002","name":"*ST老二","category":"*ST","first_appointed":"2026-04-10","appointed":"2026-04-28",
 "changes":"2026-04-28","published":"","postponed":true,"may_miss":false,"notice_date":"","predict_type":"",
 "net_profit":"","net_profit_deducted":"--","total_profit":"--","revenue_deducted":"--","net_assets":"--",
 "report":"","opinion":"","verdict":"待定","board":"主板","reason":"扣除后营收未知 → 待定（主板）","unknown_lines":[]}]})";

TEST(AnnualSeasonWindowTest, OpensFromTheButtonFillsAndSelectsTheStock) {
  test::TestServices t;
  test::UiHarness h(t.services, test::kQuickEcho);
  Program& program = h.program;
  for (const char* code : {"600002", "300005"}) {
    StRow row;
    row.cells[kColSequence] = "1";
    row.cells[kColCode] = code;
    row.cells[kColName] = code == std::string("600002") ? "*ST老二" : "*ST创业";
    program.stList.AppendRow(row);
  }
  program.annualSeason.Connect().read = [] { return std::string(kSeasonAnswer); };
  ui::MainWindow& window = h.Window();
  ASSERT_TRUE(h.ShowWindow());

  auto* button = window.findChild<QPushButton*>(ToQ(mainform::kAnnualSeasonButton));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), ToQ("年报季"));
  QTest::mouseClick(button, Qt::LeftButton);
  auto* season = window.findChild<ui::AnnualSeasonWindow*>();
  ASSERT_NE(season, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(season));
  EXPECT_EQ(season->windowTitle(), ToQ("年报季预判"));

  QTableWidget* grid = season->Grid();
  ASSERT_TRUE(QTest::qWaitFor([&] { return grid->rowCount() == 2 && grid->item(1, 0); }, 10000));
  QStringList titles;
  for (int c = 0; c < grid->columnCount(); ++c) {
    titles << grid->horizontalHeaderItem(c)->text();
  }
  EXPECT_EQ(titles, (QStringList{ToQ("代码"), ToQ("名称"), ToQ("类别"), ToQ("预约披露日"), ToQ("预告类型"),
                                 ToQ("预告净利润"), ToQ("预告扣除后营收"), ToQ("年报/快报"), ToQ("审计意见"),
                                 ToQ("判断"), ToQ("依据")}));
  EXPECT_EQ(grid->item(0, 0)->text(), ToQ("300005")) << "the service's order: by appointed date";
  EXPECT_EQ(grid->item(0, 6)->text(), ToQ("0.80–0.90亿"));
  EXPECT_EQ(grid->item(0, 9)->text(), ToQ("触及终止上市"));
  EXPECT_EQ(grid->item(1, 3)->text(), ToQ("2026-04-28（首次2026-04-10）"));
  EXPECT_EQ(grid->item(1, 3)->foreground().color(), QColor(Qt::red)) << "a postponement in red";
  EXPECT_NE(grid->item(0, 3)->foreground().color(), QColor(Qt::red));
  EXPECT_EQ(grid->item(1, 5)->text(), ToQ("--")) << "a missing figure is never 0";
  EXPECT_EQ(grid->item(1, 9)->text(), ToQ("待定；年报延期"));
  auto* caveat = season->findChild<QLabel*>("annualSeasonCaveat");
  ASSERT_NE(caveat, nullptr);
  EXPECT_EQ(caveat->text(), ToQ("按交易所规则由公开数据推算，仅供参考，不构成投资建议"));

  std::unique_ptr<QMenu> menu(season->BuildGridMenu());
  QStringList items;
  for (QAction* action : menu->actions()) {
    items << action->text();
  }
  EXPECT_TRUE(items.contains(ToQ("导出CSV…")));
  menu.reset();

  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualItemRect(grid->item(1, 0)).center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return program.stList.CurrentCode() == "600002"; }));

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(window.findChildren<ui::AnnualSeasonWindow*>().size(), 1) << "one window at a time";
  season->close();
}

}  // namespace
}  // namespace kestrova
