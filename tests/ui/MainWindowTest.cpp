// The main window under the offscreen platform: it opens, shows the list's
// titles and hidden columns, and its controls follow the main form both ways.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "shell/MainFormControls.h"
#include "mainwindow/MainWindowLife.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "shell/ui/FormBinder.h"
#include "mainwindow/ui/MainWindow.h"
#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/WebFetch.h"
#include "stlist/StList.h"
#include "support/TestServices.h"

namespace kestrova {
namespace {

using ui::ToQ;

class MainWindowTest : public ::testing::Test, public test::TestServices {
 protected:
  MainWindowTest() : life(services, form, dir.Path() / "k") {
    mainform::AddMainFormControls(form);
  }
  template <typename W>
  W* Find(QWidget& window, std::string_view name) {
    return window.findChild<W*>(ToQ(name));
  }

  Form form;
  StList list;
  MainWindowLife life;
};

TEST_F(MainWindowTest, OpensWithListTitlesPagesAndBoundControls) {
  ui::MainWindow window(services, form, list, life);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.windowTitle(), ToQ("KestrovaV4.1 <AI版>  "));

  QTableView* view = Find<QTableView>(window, mainform::kStList);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->model()->columnCount(), 27);
  EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), ToQ("股票代码"));
  EXPECT_TRUE(view->isColumnHidden(7));
  EXPECT_TRUE(view->isColumnHidden(12));
  EXPECT_TRUE(view->isColumnHidden(16));
  EXPECT_EQ(view->columnWidth(10), 300);

  auto* tabs = Find<QTabWidget>(window, mainform::kTabControl);
  ASSERT_NE(tabs, nullptr);
  QStringList pages;
  for (int i = 0; i < tabs->count(); ++i) {
    pages << tabs->tabText(i);
  }
  EXPECT_EQ(pages, (QStringList{ToQ("功能"), ToQ("重整监控"), ToQ("设置"), ToQ("过滤")}));
  EXPECT_EQ(tabs->currentIndex(), 0);

  // Model to widget, from a worker thread.
  std::thread worker([&] {
    form.SetChecked(mainform::kFilterStCheck, true);
    form.SetText(mainform::kWebhookEdit, "https://open.feishu.cn/hook");
    list.AppendRow([] {
      StRow row;
      row.cells[kColCode] = "000001";
      row.cells[kColName] = "*ST甲";
      return row;
    }());
    shell.AppendLog("worker says hi");
  });
  worker.join();
  auto* filter = Find<QCheckBox>(window, mainform::kFilterStCheck);
  auto* webhook = Find<QLineEdit>(window, mainform::kWebhookEdit);
  auto* log = Find<QPlainTextEdit>(window, mainform::kLogBox);
  ASSERT_TRUE(filter && webhook && log);
  EXPECT_TRUE(QTest::qWaitFor([&] { return filter->isChecked() && view->model()->rowCount() == 1; }));
  EXPECT_EQ(webhook->text(), ToQ("https://open.feishu.cn/hook"));
  EXPECT_TRUE(log->toPlainText().contains("worker says hi"));

  // Widget to model, as a user would.
  tabs->setCurrentIndex(2);
  auto* lineTwo = Find<QRadioButton>(window, mainform::kLineTwoRadio);
  ASSERT_NE(lineTwo, nullptr);
  QTest::mouseClick(lineTwo, Qt::LeftButton);
  EXPECT_TRUE(form.Checked(mainform::kLineTwoRadio));
  QTest::mouseClick(lineTwo, Qt::LeftButton);
  EXPECT_TRUE(form.Checked(mainform::kLineTwoRadio)) << "a second click keeps a radio button checked";
  webhook->setFocus();
  webhook->clear();
  QTest::keyClicks(webhook, "https://open.feishu.cn/new");
  EXPECT_EQ(form.Text(mainform::kWebhookEdit), "https://open.feishu.cn/new");

  // Status bar parts 3 to 6 show what the refreshes write.
  shell.SetStatusBarPart(4, "今日涨跌家数:1:0:1 比值：1");
  auto* part4 = window.findChild<QLabel*>(ToQ(std::string(mainform::kStatusBar) + "_part4"));
  ASSERT_NE(part4, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return part4->text() == ToQ("今日涨跌家数:1:0:1 比值：1"); }));
  EXPECT_TRUE(part4->isVisible());
  EXPECT_GT(part4->width(), 50);
  EXPECT_GE(part4->mapTo(&window, QPoint(0, 0)).y(), 600);

  // The clear button empties the log.
  tabs->setCurrentIndex(0);
  QTest::mouseClick(Find<QPushButton>(window, mainform::kClearLogButton), Qt::LeftButton);
  EXPECT_EQ(shell.LogText(), "");
  EXPECT_TRUE(QTest::qWaitFor([&] { return log->toPlainText().isEmpty(); }));
}

TEST_F(MainWindowTest, SettingTypedInTheWindowIsThereAfterRestart) {
  std::filesystem::create_directories(dir.Path() / "data");
  ASSERT_TRUE(life.OnCreated());
  {
    ui::MainWindow window(services, form, list, life);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Find<QTabWidget>(window, mainform::kTabControl)->setCurrentIndex(3);
    auto* blacklist = Find<QPlainTextEdit>(window, mainform::kBlacklistEdit);
    blacklist->setFocus();
    // Typed text arrives as an insertion, as an input method delivers it.
    blacklist->insertPlainText(ToQ("|*ST\"甲\""));
    QTest::keyClick(blacklist, Qt::Key_Return);
    blacklist->insertPlainText(ToQ("|ST乙"));
    QTest::mouseClick(Find<QCheckBox>(window, mainform::kFilterBlacklistCheck), Qt::LeftButton);
    window.close();
    life.OnDestroy();
  }

  Form again;
  mainform::AddMainFormControls(again);
  MainWindowLife secondLife(services, again, dir.Path() / "k");
  ASSERT_TRUE(secondLife.OnCreated());
  ui::MainWindow window(services, again, list, secondLife);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(Find<QPlainTextEdit>(window, mainform::kBlacklistEdit)->toPlainText(), ToQ("|*ST\"甲\"\n|ST乙"));
  EXPECT_TRUE(Find<QCheckBox>(window, mainform::kFilterBlacklistCheck)->isChecked());
  secondLife.OnDestroy();
}

}  // namespace
}  // namespace kestrova
