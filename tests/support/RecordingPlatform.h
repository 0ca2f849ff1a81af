#pragma once
// A Platform that remembers what the core asked of the desktop and answers
// message boxes at once.
#include <mutex>
#include <string>
#include <vector>

#include "shell/Platform.h"

namespace kestrova::test {

class RecordingPlatform final : public Platform {
 public:
  struct Message {
    std::string title;
    std::string text;
    BoxLook look;  // owner and icon, when the core named them
  };

  void ShowMessage(std::string_view title, std::string_view text) override;
  // Records the question (as a message) and gives the scripted answer.
  bool AskYesNo(std::string_view title, std::string_view text) override;
  void ShowMessage(std::string_view title, std::string_view text, const BoxLook& look) override;
  bool AskYesNo(std::string_view title, std::string_view text, const BoxLook& look) override;
  bool StartProgram(std::string_view path) override;
  void SetAnswer(bool yes);
  std::vector<std::string> Started() const;
  void OpenUrl(std::string_view url) override;
  void OpenFile(std::string_view path) override;
  void SetClipboardText(std::string_view text) override;
  void PumpingDelay(std::chrono::milliseconds amount) override;
  void PlayAlertSound(AlertClip clip, bool looped) override;
  void StopAlertSound() override;

  std::vector<Message> Messages() const;
  std::vector<std::string> Opened() const;
  std::string Clipboard() const;
  std::chrono::milliseconds Waited() const;
  struct Sound {
    AlertClip clip;
    bool looped;
  };
  std::vector<Sound> Sounds() const;
  int Stops() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::vector<std::string> opened_;
  std::string clipboard_;
  std::chrono::milliseconds waited_{0};
  std::vector<Sound> sounds_;
  int stops_ = 0;
  bool answer_ = true;
  std::vector<std::string> started_;
};

}  // namespace kestrova::test
