#pragma once
// The program's place in the desktop's tray, where the desktop has one: the
// icon with its menu (显示主窗口, 暂停提醒 30 分钟 / 恢复提醒, 退出), the
// desktop notes of sounded alerts (a click shows the main window with the
// stock selected), and closing the main window into the tray when the user
// asked for it. Without a tray nothing of this shows and the setting is
// disabled, with a tooltip saying why.
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "announce/AlertNotices.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace kestrova {
class Form;
class Shell;
}  // namespace kestrova

namespace kestrova::ui {

inline constexpr const char* kTrayShowItem = "显示主窗口";
inline constexpr const char* kTrayPauseItem = "暂停提醒 30 分钟";
inline constexpr const char* kTrayResumeItem = "恢复提醒";
inline constexpr const char* kTrayQuitItem = "退出";
inline constexpr const char* kNoTrayTooltip = "此桌面没有系统托盘，无法最小化到托盘";

class DesktopTray final : public QObject, public DesktopNotices {
  Q_OBJECT
 public:
  // `locate` selects a stock in the ST list by its code. `trayAvailable` is
  // the desktop's answer; tests give their own.
  DesktopTray(QWidget& mainWindow, Form& mainForm, Shell& shell, AlertPause& pause,
              std::function<void(const std::string& code)> locate, bool trayAvailable);
  ~DesktopTray() override;

  bool Available() const { return icon_ != nullptr; }
  QMenu* Menu() const { return menu_; }

  // DesktopNotices: any thread; shown on the UI thread.
  void Show(const AlertNote& note) override;

  void ShowMainWindow();
  void TogglePause();
  // 退出: the main window closes as it would without a tray, so the
  // program ends through its normal shutdown.
  void Quit();
  // A click on the last note shown.
  void OnNoteClicked();

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void RefreshPauseItem();

  QWidget& mainWindow_;
  Form& form_;
  Shell& shell_;
  AlertPause& pause_;
  std::function<void(const std::string&)> locate_;
  QSystemTrayIcon* icon_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* pauseItem_ = nullptr;
  std::string lastNoteCode_;  // UI thread only
  bool quitting_ = false;
};

}  // namespace kestrova::ui
