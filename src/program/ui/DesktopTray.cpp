#include "program/ui/DesktopTray.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

#include "shell/Form.h"
#include "shell/MainFormControls.h"
#include "shell/Shell.h"
#include "shell/ui/FormBinder.h"
#include "shell/ui/UiThread.h"

namespace kestrova::ui {

namespace {

// The program's mark, as the installed icon draws it: a red tile with a
// white price line that rises, dips and rises again. Used when the icon theme has none.
QIcon DrawnIcon() {
  QIcon icon;
  for (int size : {16, 22, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 64.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC6, 0x28, 0x28));
    p.drawRoundedRect(QRectF(2 * s, 2 * s, 60 * s, 60 * s), 12 * s, 12 * s);
    QPainterPath line;
    line.moveTo(11 * s, 43 * s);
    line.lineTo(24 * s, 27 * s);
    line.lineTo(35 * s, 37 * s);
    line.lineTo(53 * s, 17 * s);
    p.setPen(QPen(Qt::white, 6 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

DesktopTray::DesktopTray(QWidget& mainWindow, Form& mainForm, Shell& shell, AlertPause& pause,
                         std::function<void(const std::string&)> locate, bool trayAvailable)
    : QObject(&mainWindow),
      mainWindow_(mainWindow),
      form_(mainForm),
      shell_(shell),
      pause_(pause),
      locate_(std::move(locate)) {
  if (!trayAvailable) {
    form_.SetEnabled(mainform::kCloseToTrayCheck, false);
    if (auto* box = mainWindow_.findChild<QCheckBox*>(ToQ(mainform::kCloseToTrayCheck))) {
      box->setToolTip(QString::fromUtf8(kNoTrayTooltip));
    }
    return;
  }
  menu_ = new QMenu(&mainWindow_);
  menu_->addAction(QString::fromUtf8(kTrayShowItem), this, &DesktopTray::ShowMainWindow);
  pauseItem_ = menu_->addAction(QString::fromUtf8(kTrayPauseItem), this, &DesktopTray::TogglePause);
  menu_->addSeparator();
  menu_->addAction(QString::fromUtf8(kTrayQuitItem), this, &DesktopTray::Quit);
  // A pause that ran out by itself shows as over the next time the menu opens.
  connect(menu_, &QMenu::aboutToShow, this, &DesktopTray::RefreshPauseItem);

  icon_ = new QSystemTrayIcon(QIcon::fromTheme(QStringLiteral("kestrova"), DrawnIcon()), this);
  icon_->setToolTip(QStringLiteral("Kestrova"));
  icon_->setContextMenu(menu_);
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
      ShowMainWindow();
    }
  });
  connect(icon_, &QSystemTrayIcon::messageClicked, this, &DesktopTray::OnNoteClicked);
  icon_->show();
  mainWindow_.installEventFilter(this);
}

DesktopTray::~DesktopTray() = default;

void DesktopTray::Show(const AlertNote& note) {
  PostToUi(this, [this, note] {
    if (icon_ == nullptr) {
      return;
    }
    lastNoteCode_ = note.code;
    icon_->showMessage(QStringLiteral("Kestrova"), ToQ(note.text), QSystemTrayIcon::Information, 10000);
  });
}

void DesktopTray::ShowMainWindow() {
  if (mainWindow_.isMinimized()) {
    mainWindow_.showNormal();
  } else {
    mainWindow_.show();
  }
  mainWindow_.raise();
  mainWindow_.activateWindow();
}

void DesktopTray::TogglePause() {
  if (pause_.Paused()) {
    pause_.Resume();
    shell_.SetWorkStatus("提醒已恢复：提示音和桌面通知照常");
  } else {
    pause_.PauseFor(AlertPause::kDefaultPause);
    shell_.SetWorkStatus("提醒已暂停至 " + pause_.PausedUntilText().value_or("") +
                         "：提示音和桌面通知暂停，飞书和日志照常");
  }
  RefreshPauseItem();
}

void DesktopTray::RefreshPauseItem() {
  if (pauseItem_ != nullptr) {
    pauseItem_->setText(QString::fromUtf8(pause_.Paused() ? kTrayResumeItem : kTrayPauseItem));
  }
}

void DesktopTray::Quit() {
  quitting_ = true;
  mainWindow_.close();
}

void DesktopTray::OnNoteClicked() {
  ShowMainWindow();
  if (!lastNoteCode_.empty() && locate_) {
    locate_(lastNoteCode_);
  }
}

bool DesktopTray::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &mainWindow_ && event->type() == QEvent::Close && !quitting_ && icon_ != nullptr &&
      form_.Checked(mainform::kCloseToTrayCheck)) {
    // The monitors go on; only the window leaves the screen.
    event->ignore();
    mainWindow_.hide();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kestrova::ui
