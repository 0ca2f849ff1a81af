#include "updater/ui/UpdateWindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "common/WebFetch.h"
#include "shell/Platform.h"
#include "shell/Workers.h"
#include "shell/ui/FormBinder.h"
#include "shell/ui/UiThread.h"

namespace kestrova::ui {

UpdateWindow::UpdateWindow(Services& services, Updater& updater, UpdateOffer offer, QWidget* parent)
    : QDialog(parent),
      services_(services),
      updater_(updater),
      offer_(std::move(offer)),
      download_(std::make_shared<FileDownload>(services.web)) {
  setObjectName("UpdateWindow");
  setWindowTitle(ToQ("软件更新"));
  progress_ = new QProgressBar(this);
  progress_->setObjectName(kUpdateProgressBar);
  progress_->setGeometry(8, 8, 404, 22);
  progress_->setRange(0, 100);
  label_ = new QLabel(this);
  label_->setObjectName(kUpdateLabel);
  label_->setGeometry(8, 34, 404, 22);
  auto* web = new QPushButton(ToQ("网页下载"), this);
  web->setObjectName(kUpdateWebButton);
  auto* cancel = new QPushButton(ToQ("取消(&Q)"), this);
  cancel->setObjectName(kUpdateCancelButton);
  auto* note = new QPlainTextEdit(this);
  note->setObjectName(kUpdateNoteEdit);
  note->setReadOnly(true);
  const bool withNote = !offer_.note.empty();
  note->setVisible(withNote);
  note->setPlainText(ToQ(offer_.note));
  note->setGeometry(8, 60, 404, 75);
  int buttonsTop = withNote ? 139 : 60;
  web->setGeometry(250, buttonsTop, 78, 26);
  cancel->setGeometry(334, buttonsTop, 78, 26);
  setFixedSize(420, withNote ? 171 : 92);
  connect(web, &QPushButton::clicked, this, [this] { OnWebDownload(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  timer_ = new QTimer(this);
  timer_->setObjectName(kUpdateTimer);
  connect(timer_, &QTimer::timeout, this, [this] { ShowProgress(); });
}

void UpdateWindow::StartDownload() {
  timer_->start(500);
  QPointer<UpdateWindow> self(this);
  std::shared_ptr<FileDownload> download = download_;
  Updater& updater = updater_;
  Platform& platform = services_.platform;
  UpdateOffer offer = offer_;
  services_.workers.Start("update download", [self, download, &updater, &platform, offer] {
    auto complete = [self, &platform] {
      // The application, not the window, carries the call: the window may be
      // gone by the time it runs, which `self` tells on the UI thread.
      PostToUi(QCoreApplication::instance(), [self] {
        if (self) {
          self->timer_->stop();
          self->progress_->setValue(0);
          self->label_->setText(ToQ("文件下载完毕，正在替换！"));
        }
      });
      platform.PumpingDelay(std::chrono::milliseconds(100));
    };
    Updater::Outcome outcome = updater.DownloadAndStart(offer, *download, complete);
    PostToUi(QCoreApplication::instance(), [self, outcome, download] {
      if (!self) {
        return;
      }
      self->timer_->stop();
      switch (outcome) {
        case Updater::Outcome::NoChecksum:
          self->label_->setText(ToQ("更新清单没有校验值，未下载。请用“网页下载”"));
          break;
        case Updater::Outcome::ChecksumMismatch:
          self->label_->setText(ToQ("下载的文件与发布的校验值不符，已删除。请用“网页下载”"));
          break;
        case Updater::Outcome::DownloadFailed:
          self->label_->setText(ToQ("下载失败：" + download->Error()));
          break;
        case Updater::Outcome::NotStarted:
          self->label_->setText(ToQ("新版本无法启动，请用“网页下载”"));
          break;
        case Updater::Outcome::Started:
        case Updater::Outcome::Cancelled:
          break;
      }
    });
  });
}

void UpdateWindow::ShowProgress() {
  progress_->setValue(DownloadPercent(download_->Done(), download_->Total()));
  label_->setText(ToQ(DownloadProgressText(download_->Done(), download_->Total())));
}

void UpdateWindow::OnWebDownload() {
  download_->Cancel();
  services_.platform.OpenUrl(offer_.address);
  updater_.Quit();
  accept();
}

void UpdateWindow::OnCancel() {
  // Asked before anything is deleted: a "No" lets the download go on into a
  // file that is still there.
  if (download_->Done() > 0 &&
      !services_.platform.AskYesNo("", "是否取消结束更新？", {objectName().toStdString(), BoxIcon::Exclamation})) {
    return;
  }
  reject();
}

void UpdateWindow::reject() {
  // Every way out but "网页下载" comes here (the button, Esc, the title bar's
  // close): the transfer ends with the window, and so does the program.
  download_->Cancel();
  std::error_code ec;
  std::filesystem::remove(updater_.TempFile(), ec);
  updater_.Quit();
  QDialog::reject();
}

}  // namespace kestrova::ui
