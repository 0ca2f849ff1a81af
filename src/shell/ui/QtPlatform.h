#pragma once
// The desktop behind the core's Platform port.
#include <QObject>
#include <atomic>
#include <functional>
#include <string>

#include "shell/Platform.h"

namespace kestrova::ui {

class AlertSoundPlayer;

class QtPlatform final : public QObject, public Platform {
  Q_OBJECT
 public:
  explicit QtPlatform(QObject* parent = nullptr);

  // Told once, on the UI thread, when the alert clips cannot be heard
  // because the machine has no working audio output.
  void SetSoundUnavailableReporter(std::function<void(const std::string&)> reporter);

  // Once closing, message boxes asked for by workers return at once: the UI
  // thread is about to stop answering.
  void SetClosing() { closing_.store(true); }

  void ShowMessage(std::string_view title, std::string_view text) override;
  void OpenUrl(std::string_view url) override;
  void OpenFile(std::string_view path) override;
  void SetClipboardText(std::string_view text) override;
  void PumpingDelay(std::chrono::milliseconds amount) override;
  void PlayAlertSound(AlertClip clip, bool looped) override;
  void StopAlertSound() override;

 private:
  void RunOnUi(const std::function<void()>& function);
  std::atomic<bool> closing_{false};
  AlertSoundPlayer* sound_;
};

}  // namespace kestrova::ui
