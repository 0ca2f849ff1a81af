#pragma once
// The desktop port for a program without a screen: what would be a message
// box goes to the log, sounds and addresses have nowhere to go, and pauses
// end at once when the watcher is stopping.
#include <condition_variable>
#include <mutex>

#include "shell/Platform.h"

namespace kestrova {

class Shell;

class HeadlessPlatform final : public Platform {
 public:
  explicit HeadlessPlatform(Shell& shell) : shell_(shell) {}

  void ShowMessage(std::string_view title, std::string_view text) override;
  bool AskYesNo(std::string_view title, std::string_view text) override;
  bool StartProgram(std::string_view) override { return false; }
  void OpenUrl(std::string_view) override {}
  void OpenFile(std::string_view) override {}
  void SetClipboardText(std::string_view) override {}
  void PumpingDelay(std::chrono::milliseconds amount) override;
  void PlayAlertSound(AlertClip, bool) override {}
  void StopAlertSound() override {}
  void SetClosing() override;

 private:
  Shell& shell_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool closing_ = false;
};

}  // namespace kestrova
