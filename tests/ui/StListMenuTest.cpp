// The ST list's menu "右击" read from the real widget: every item and
// submenu in order with its separators, and a few items acting on the stock
// the menu was built for even after the list was re-ordered.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include "shell/MainFormControls.h"
#include "shell/ui/FormBinder.h"
#include "stlist/ui/StListMenu.h"
#include "support/TestServices.h"
#include "support/UiHarness.h"

namespace kestrova {
namespace {

using ui::ToQ;

// The menu as text: items by their text, "-" for a separator, a submenu as
// "text>" followed by its items and "<".
QStringList Outline(const QMenu* menu) {
  QStringList lines;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator()) {
      lines << "-";
    } else if (action->menu() != nullptr) {
      lines << action->text() + ">";
      lines << Outline(action->menu());
      lines << "<";
    } else {
      lines << action->text();
    }
  }
  return lines;
}

QAction* Find(const QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) {
      return action;
    }
    if (action->menu() != nullptr) {
      if (QAction* inner = Find(action->menu(), text)) {
        return inner;
      }
    }
  }
  return nullptr;
}

TEST(StListMenuTest, ItemsInOrderActOnTheStockTheyWereBuiltFor) {
  test::TestServices t;
  test::UiHarness h(t.services, test::kQuickEcho);
  Program& program = h.program;
  for (std::string code : {"600001", "920001"}) {
    StRow row;
    row.cells[kColSequence] = std::to_string(program.stList.RowCount() + 1);
    row.cells[kColCode] = code;
    row.cells[kColName] = "*ST" + code;
    row.cells[kColCompanyName] = "公司" + code;
    program.stList.AppendRow(row);
  }
  QWidget parent;
  std::unique_ptr<QMenu> menu(ui::BuildStListMenu(&parent, program.listActions, program.filters, "920001"));
  EXPECT_EQ(menu->objectName(), ToQ("右击"));

  QStringList expected;
  for (const char* line :
       {"个股走势", "复制>", "股票代码", "股票名称", "公司名称", "ST原因", "业绩信息", "行业背景", "股东人数", "<", "-",
        "深入分析>", "深度信息整理", "人气排名", "公司基本面>", "操盘必读", "业绩报表", "公司概况", "主营分析",
        "概念题材", "公司大事", "财务分析", "股东研究", "股票质押", "<", "东财贴吧", "问董秘", "司法法拍", "网络搜索",
        "一键打开所有", "<", "-", "打开事件驱动公告", "打开ST进展公告", "打开重整进展公告", "打开被ST的公告",
        "打开.立案与处罚.公告", "-", "[查看重要公告] &F5", "查看该股所有公告", "该股(预)重整所有公告 &F6", "-",
        "加入到重整监控", "-", "加入黑名单", "加入到自选"}) {
    expected << ToQ(line);
  }
  EXPECT_EQ(Outline(menu.get()), expected);

  // A worker re-orders the list while the menu is open.
  program.stList.SortByColumn(kColCode, SortKind::Text, false);
  Find(menu.get(), ToQ("个股走势"))->trigger();
  Find(menu.get(), ToQ("公司名称"))->trigger();
  Find(menu.get(), ToQ("加入黑名单"))->trigger();
  Find(menu.get(), ToQ("一键打开所有"))->trigger();
  ASSERT_EQ(t.platform.Opened().size(), 14u);
  EXPECT_EQ(t.platform.Opened()[0], "http://quote.eastmoney.com/sz920001.html");
  EXPECT_EQ(t.platform.Clipboard(), "公司920001");
  EXPECT_EQ(program.mainForm.Text(mainform::kBlacklistEdit), "|*ST920001");
}

}  // namespace
}  // namespace kestrova
