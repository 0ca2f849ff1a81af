// Window 6 under the offscreen platform: it opens from the main window's
// button, shows the list's titles, widths and hidden column, and its rows,
// marks and controls follow the watchlist core.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <thread>
#include <vector>

#include "../watchlist/WatchHarness.h"
#include "mainwindow/ui/MainWindow.h"
#include "program/ui/MainWindowActions.h"
#include "shell/ui/FormBinder.h"
#include "watchlist/WatchColumns.h"
#include "watchlist/ui/WatchTableModel.h"
#include "program/ui/WatchlistOpener.h"
#include "watchlist/ui/WatchlistWindow.h"

namespace kestrova {
namespace {

using ui::ToQ;
using namespace watchform;

template <typename W>
W* Find(QWidget& window, std::string_view name) {
  return window.findChild<W*>(ToQ(name));
}

TEST(WatchlistWindowTest, OpensFromTheMainButtonAndFollowsTheWatchlist) {
  test::WatchHarness h(MakeMarketTime(2026, 12, 14, 16, 0, 0));  // after hours: a round ends monitoring
  h.Add("600001", "10", "9", "8", "甲");
  h.Add("600002", "5", "", "4", "乙");
  h.PublicQuotes({});
  {
    ui::MainWindow main(h.services, h.program.mainForm, h.program.stList, h.program.life);
    ui::ConnectMainWindow(main, h.program);
    auto* opener = main.findChild<ui::WatchlistOpener*>();
    ASSERT_NE(opener, nullptr);
    auto* button = Find<QPushButton>(main, mainform::kWatchlistButton);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), ToQ("自选监控系统"));
    button->click();

    ui::WatchlistWindow* window = opener->Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(!button->isEnabled());
    // The window opens under its own title; the first round, on a worker,
    // may already have put its caption there.
    const QString title = window->windowTitle();
    EXPECT_TRUE(title == ToQ("ST备选监控系统v1.8") || title.startsWith(ToQ("ST自选监控系统v1.5  - Kestra     - 最后更新时间:")))
        << title.toStdString();

    QTableView* view = Find<QTableView>(*window, kList);
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->columnCount(), 11);
    EXPECT_EQ(model->headerData(10, Qt::Horizontal).toString(), ToQ("提醒2"));
    EXPECT_TRUE(view->isColumnHidden(watch::kColAlert3));
    EXPECT_EQ(view->columnWidth(watch::kColRemark), 300);
    EXPECT_EQ(model->rowCount(), 2) << "the watch file was loaded";
    EXPECT_EQ(model->data(model->index(0, watch::kColName), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);

    // The first round ran after hours: monitoring ended and the box says so.
    h.workers.WaitIdle();
    auto* monitor = Find<QCheckBox>(*window, kMonitorCheck);
    ASSERT_NE(monitor, nullptr);
    QTRY_COMPARE(monitor->text(), ToQ("监控"));
    EXPECT_FALSE(monitor->isChecked());

    // Model to view, from a worker: a quote, the alerted mark, the caption.
    std::thread worker([&] {
      h.watch().list.EditRowByCode("600002", [](WatchList::RowEditor& row) {
        row.Write(watch::kColPrice, "3.9");
        row.SetAlerted();
      });
      h.form().SetCaption(kCaption, "ST自选监控系统v1.5  - Kestra     - 最后更新时间:2026-12-14 16:00:00");
      h.form().SetCaption(kStatusBar2, "该股票暂无MA均线");
    });
    worker.join();
    QTRY_COMPARE(model->data(model->index(1, watch::kColPrice)).toString(), ToQ("3.9"));
    EXPECT_TRUE(static_cast<ui::WatchTableModel*>(model)->AlertedAt(1));
    EXPECT_FALSE(model->data(model->index(1, 0), Qt::DecorationRole).isNull()) << "the alerted row's state image";
    EXPECT_TRUE(model->data(model->index(0, 0), Qt::DecorationRole).isNull());
    QTRY_COMPARE(window->windowTitle(), ToQ("ST自选监控系统v1.5  - Kestra     - 最后更新时间:2026-12-14 16:00:00"));
    QTRY_COMPARE(Find<QLabel>(*window, kStatusBar2)->text(), ToQ("该股票暂无MA均线"));

    // A row click fills the edit group; typing and the button add a row.
    QRect cell = view->visualRect(model->index(0, watch::kColCode));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_COMPARE(Find<QLineEdit>(*window, kAlert2Edit)->text(), ToQ("9"));
    EXPECT_EQ(Find<QLineEdit>(*window, kCodeEdit)->text(), ToQ("600001"));
    h.workers.WaitIdle();

    // Up and Down in the list: the chart follows the row the key moves to.
    std::vector<std::string> charts;
    h.watch().records.Connect().showDailyChart = [&charts](const std::string& code) { charts.push_back(code); };
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Up);
    EXPECT_EQ(charts, (std::vector<std::string>{"600002", "600001"}));
    EXPECT_EQ(view->currentIndex().row(), 0);
    h.watch().records.Connect().showDailyChart = nullptr;
    Find<QLineEdit>(*window, kCodeEdit)->setText("600003");
    Find<QPushButton>(*window, kAddButton)->click();
    QTRY_COMPARE(model->rowCount(), 3);

    window->close();
    QTRY_VERIFY(opener->Window() == nullptr);
    QTRY_VERIFY(button->isEnabled());
    EXPECT_FALSE(h.watch().life.Open());
  }
}

}  // namespace
}  // namespace kestrova
