#include "shell/ui/QtPlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <memory>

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

void QtPlatform::OnUi(std::function<void()> function) {
  if (OnUiThread()) {
    function();
  } else if (!closing_.load()) {
    PostToUi(this, std::move(function));
  }
}

void QtPlatform::SetClosing() {
  {
    std::lock_guard lock(waitMutex_);
    closing_.store(true);
  }
  waitChanged_.notify_all();
  for (const QPointer<QMessageBox>& box : workerBoxes_) {
    if (box) {
      box->close();
    }
  }
  workerBoxes_.clear();
}

std::vector<QMessageBox*> QtPlatform::OpenWorkerBoxes() const {
  std::vector<QMessageBox*> open;
  for (const QPointer<QMessageBox>& box : workerBoxes_) {
    if (box && box->isVisible()) {
      open.push_back(box.data());
    }
  }
  return open;
}

void QtPlatform::ShowMessage(std::string_view title, std::string_view text) {
  QString qTitle = ToQString(title);
  QString qText = ToQString(text);
  if (OnUiThread()) {
    QMessageBox box(QMessageBox::NoIcon, qTitle, qText, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
    return;
  }
  if (closing_.load()) {
    return;
  }
  auto answered = std::make_shared<bool>(false);
  auto answer = [this, answered] {
    {
      std::lock_guard lock(waitMutex_);
      *answered = true;
    }
    waitChanged_.notify_all();
  };
  PostToUi(this, [this, qTitle, qText, answer] {
    if (closing_.load()) {
      answer();
      return;
    }
    auto* box = new QMessageBox(QMessageBox::NoIcon, qTitle, qText, QMessageBox::Ok, QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QObject::connect(box, &QObject::destroyed, this, answer);
    std::erase_if(workerBoxes_, [](const QPointer<QMessageBox>& b) { return b.isNull(); });
    workerBoxes_.emplace_back(box);
    box->show();
  });
  std::unique_lock lock(waitMutex_);
  waitChanged_.wait(lock, [&] { return *answered || closing_.load(); });
}

void QtPlatform::OpenUrl(std::string_view url) {
  QUrl target(ToQString(url));
  OnUi([target] { QDesktopServices::openUrl(target); });
}

void QtPlatform::OpenFile(std::string_view path) {
  QUrl target = QUrl::fromLocalFile(ToQString(path));
  OnUi([target] { QDesktopServices::openUrl(target); });
}

void QtPlatform::SetClipboardText(std::string_view text) {
  QString qText = ToQString(text);
  OnUi([qText] { QGuiApplication::clipboard()->setText(qText); });
}

void QtPlatform::PumpingDelay(std::chrono::milliseconds amount) {
  if (!OnUiThread()) {
    // A closing program does not wait out a worker's pause.
    std::unique_lock lock(waitMutex_);
    waitChanged_.wait_for(lock, amount, [this] { return closing_.load(); });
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
