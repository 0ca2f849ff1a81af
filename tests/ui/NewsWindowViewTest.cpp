// Window 4 under the offscreen platform, opened from the main window's
// button over a real announcement store: hidden at start, the panel's rows,
// the preview of a selected row and of other keys, the menu "操作", the mode
// radios of a one-stock list, the prompt on Qt's clipboard, and closing it
// hides it and gives the button back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "program/Program.h"
#include "shell/MainFormControls.h"
#include "mainwindow/ui/MainWindow.h"
#include "program/ui/MainWindowActions.h"
#include "newswindow/InterpretationCache.h"
#include "newswindow/NewsFormControls.h"
#include "newswindow/NewsWindowHarness.h"
#include "newswindow/ui/NewsWindowView.h"
#include "shell/ui/FormBinder.h"
#include "shell/ui/QtPlatform.h"
#include "support/UiHarness.h"

namespace kestrova {
namespace {

using namespace newsform;
using test::Eventually;
using ui::ToQ;

TEST(NewsWindowViewTest, OpensFromTheButtonShowsPreviewAndMenuAndClosesIntoTheButton) {
  test::NewsWindowHarness h;
  h.Store("AN1", "关于股份质押的公告", "2026-12-14 15:31:02");
  h.Store("AN2", "关于诉讼的公告", "2026-12-14 16:05:09");
  InterpretationCache cache(h.dir.Path());
  std::filesystem::create_directories(cache.FileOf("AN2").parent_path());
  ASSERT_TRUE(std::filesystem::exists(cache.FileOf("AN2").parent_path()));
  {
    std::ofstream out(cache.FileOf("AN2"), std::ios::binary);
    out << "cached";
  }

  ui::MainWindow window(h.fastServices, h.program.mainForm, h.program.stList, h.program.life);
  ui::ConnectMainWindow(window, h.program);
  auto* news = window.findChild<ui::NewsWindowView*>();
  ASSERT_NE(news, nullptr);
  EXPECT_FALSE(news->isVisible());
  EXPECT_EQ(news->windowTitle(), ToQ(kWindowTitle));

  h.program.mainForm.SetEnabled(mainform::kNewsWindowButton, true);
  auto* button = window.findChild<QPushButton*>(ToQ(mainform::kNewsWindowButton));
  ASSERT_TRUE(Eventually([&] { return button->isEnabled(); }));
  button->click();
  ASSERT_TRUE(Eventually([&] { return news->isVisible() && news->List()->rowCount() == 2; }));
  EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(news->findChild<QRadioButton*>(ToQ(kLatestAnnRadio))->isChecked());
  EXPECT_EQ(news->List()->item(0, 2)->text(), ToQ("关于诉讼的公告"));
  EXPECT_TRUE(news->List()->isColumnHidden(4));
  EXPECT_EQ(news->List()->columnWidth(2), 430);

  news->List()->setCurrentCell(0, 2);
  auto* preview = news->findChild<QLabel*>(ToQ(kPreviewLabel));
  EXPECT_TRUE(Eventually([&] { return preview->text() == "cached"; }));

  // Any key other than Up and Down shows the first row's interpretation.
  news->List()->setCurrentCell(1, 2);
  EXPECT_TRUE(Eventually([&] { return preview->text() == ToQ("关于股份质押的公告"); }));
  QTest::keyClick(news->List(), Qt::Key_A);
  EXPECT_TRUE(Eventually([&] { return preview->text() == "cached"; }));

  QMenu* menu = news->BuildMenu(0);
  ASSERT_NE(menu, nullptr);
  QStringList items;
  for (QAction* action : menu->actions()) {
    items << action->text();
  }
  EXPECT_EQ(items, (QStringList{"打开..", "复制信息给Ai", "复制多信息给AI", "批量复制信息给AI", "获取该股所有公告", "定位", "", "导出CSV…"}));
  delete menu;

  // A one-stock list unchecks every mode radio, visibly.
  h.news().BeginStockList(false);
  auto anyRadioChecked = [&] {
    for (auto* radio : news->findChildren<QRadioButton*>()) {
      if (radio->isChecked()) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(Eventually([&] { return !anyRadioChecked(); }));

  news->close();
  EXPECT_TRUE(Eventually([&] { return !news->isVisible() && news->List()->rowCount() == 0; }));
  EXPECT_TRUE(Eventually([&] { return button->isEnabled(); }));
  EXPECT_FALSE(h.news().AnnouncementTimerRunning());

  // Reopened, it fills again from the store.
  h.Store("AN3", "关于仲裁的公告");
  button->click();
  EXPECT_TRUE(Eventually([&] { return news->isVisible() && news->List()->rowCount() == 3; }));
  h.news().OnCloseRequested();
  ASSERT_TRUE(h.Settle());
}

TEST(NewsWindowViewTest, PromptReachesQtsClipboard) {
  test::NewsWindowHarness h;
  ui::QtPlatform qt;
  Services services{h.clock, qt, h.workers, h.shell, h.web, h.fastPacer, h.endpoints, h.dir.Path()};
  Program program(services, h.pinger, h.dir.Path() / "kestrova");
  NewsList::Generation g = program.newsWindow.BeginStockList(false);
  ASSERT_TRUE(program.newsWindow.ShowStockList(
      g, {NewsRow{"*ST甲", "临时公告", " 关于签署重整投资协议的公告", "600001", "AN7", "", "2026-12-14"}}));
  program.newsWindow.CopyRowPrompt(program.newsWindow.List().Row(0)->id);
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            ToQ("我是一名投资者，请把下面重整投资人协议的重要内容，做成一个表格，方便我记录，公告链接："
                "https://pdf.dfcfw.com/pdf/H2_AN7_1.pdf"));
}

}  // namespace
}  // namespace kestrova
