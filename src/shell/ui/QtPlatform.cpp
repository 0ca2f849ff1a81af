#include "shell/ui/QtPlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <thread>

#include "announce/ui/AlertSoundPlayer.h"
#include "shell/ui/UiThread.h"

namespace kestrova::ui {

namespace {
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

QtPlatform::QtPlatform(QObject* parent) : QObject(parent), sound_(new AlertSoundPlayer(this)) {}

void QtPlatform::SetSoundUnavailableReporter(std::function<void(const std::string&)> reporter) {
  sound_->onUnavailable = std::move(reporter);
}

void QtPlatform::RunOnUi(const std::function<void()>& function) {
  if (OnUiThread()) {
    function();
    return;
  }
  if (closing_.load()) {
    return;
  }
  QMetaObject::invokeMethod(this, function, Qt::BlockingQueuedConnection);
}

void QtPlatform::ShowMessage(std::string_view title, std::string_view text) {
  QString qTitle = ToQString(title);
  QString qText = ToQString(text);
  RunOnUi([&] {
    QMessageBox box(QMessageBox::NoIcon, qTitle, qText, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
  });
}

void QtPlatform::OpenUrl(std::string_view url) {
  QUrl target(ToQString(url));
  RunOnUi([&] { QDesktopServices::openUrl(target); });
}

void QtPlatform::OpenFile(std::string_view path) {
  QUrl target = QUrl::fromLocalFile(ToQString(path));
  RunOnUi([&] { QDesktopServices::openUrl(target); });
}

void QtPlatform::SetClipboardText(std::string_view text) {
  QString qText = ToQString(text);
  RunOnUi([&] { QGuiApplication::clipboard()->setText(qText); });
}

void QtPlatform::PumpingDelay(std::chrono::milliseconds amount) {
  if (!OnUiThread()) {
    std::this_thread::sleep_for(amount);
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(amount.count()), &loop, &QEventLoop::quit);
  loop.exec();
}

// Neither waits: the player queues the work to the UI thread itself, so a
// worker raising an alert is never held up by the sound device.
void QtPlatform::PlayAlertSound(AlertClip clip, bool looped) { sound_->Play(clip, looped); }
void QtPlatform::StopAlertSound() { sound_->Stop(); }

}  // namespace kestrova::ui
