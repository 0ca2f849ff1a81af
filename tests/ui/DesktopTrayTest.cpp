// The tray under the offscreen platform, told whether the desktop has a
// tray: without one the setting is disabled with its reason and closing
// ends the window as before; with one, closing hides the window when the
// user asked for it, 退出 closes it for real, the pause item flips and says
// so, and a click on a note shows the window and selects the note's stock.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "mainwindow/MainWindowLife.h"
#include "mainwindow/ui/MainWindow.h"
#include "program/ui/DesktopTray.h"
#include "shell/MainFormControls.h"
#include "shell/ui/FormBinder.h"
#include "stlist/StList.h"
#include "support/TestServices.h"

namespace kestrova {
namespace {

using ui::ToQ;

class DesktopTrayTest : public ::testing::Test, public test::TestServices {
 protected:
  DesktopTrayTest() : life(services, form, dir.Path() / "k"), pause(clock) { mainform::AddMainFormControls(form); }

  std::unique_ptr<ui::DesktopTray> MakeTray(ui::MainWindow& window, bool available) {
    return std::make_unique<ui::DesktopTray>(
        window, form, shell, pause, [this](const std::string& code) { located.push_back(code); }, available);
  }

  Form form;
  StList list;
  MainWindowLife life;
  AlertPause pause;
  std::vector<std::string> located;
};

TEST_F(DesktopTrayTest, WithoutATraySettingIsDisabledAndClosingEndsTheWindow) {
  ui::MainWindow window(services, form, list, life);
  form.SetChecked(mainform::kCloseToTrayCheck, true);  // as a config.ini from another desktop may say
  auto tray = MakeTray(window, false);
  EXPECT_FALSE(tray->Available());
  EXPECT_EQ(tray->Menu(), nullptr);
  EXPECT_FALSE(form.Enabled(mainform::kCloseToTrayCheck));
  auto* box = window.findChild<QCheckBox*>(ToQ(mainform::kCloseToTrayCheck));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !box->isEnabled(); }));
  EXPECT_EQ(box->toolTip(), QString::fromUtf8(ui::kNoTrayTooltip));
  tray->Show({"600001", "公告"});  // nowhere to show it: nothing happens

  window.show();
  QSignalSpy closed(&window, &ui::MainWindow::Closed);
  EXPECT_TRUE(window.close());
  EXPECT_EQ(closed.count(), 1);
}

TEST_F(DesktopTrayTest, ClosingHidesWhenAskedQuitClosesAndThePauseSaysSo) {
  ui::MainWindow window(services, form, list, life);
  auto tray = MakeTray(window, true);
  ASSERT_TRUE(tray->Available());
  EXPECT_TRUE(form.Enabled(mainform::kCloseToTrayCheck));
  QStringList items;
  for (QAction* action : tray->Menu()->actions()) {
    items << action->text();
  }
  EXPECT_EQ(items, (QStringList{"显示主窗口", "暂停提醒 30 分钟", "", "退出"}));

  // The pause item flips and the status line says what is held back.
  QAction* pauseItem = tray->Menu()->actions()[1];
  pauseItem->trigger();
  EXPECT_TRUE(pause.Paused());
  EXPECT_EQ(pauseItem->text(), ToQ("恢复提醒"));
  EXPECT_NE(shell.WorkStatus().find("提醒已暂停至 10:30"), std::string::npos) << shell.WorkStatus();
  pauseItem->trigger();
  EXPECT_FALSE(pause.Paused());
  EXPECT_EQ(pauseItem->text(), ToQ("暂停提醒 30 分钟"));

  window.show();
  QSignalSpy closed(&window, &ui::MainWindow::Closed);
  form.SetChecked(mainform::kCloseToTrayCheck, true);
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(closed.count(), 0) << "the program goes on in the tray";

  // A click on the last note brings the window back with its stock.
  tray->Show({"600002", "*ST乙：关于重整的公告"});
  QCoreApplication::processEvents();
  tray->OnNoteClicked();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(located, (std::vector<std::string>{"600002"}));

  tray->Menu()->actions()[3]->trigger();
  EXPECT_EQ(closed.count(), 1) << "退出 is the normal close";
}

}  // namespace
}  // namespace kestrova
