#include "support/RecordingPlatform.h"

namespace kestrova::test {

void RecordingPlatform::ShowMessage(std::string_view title, std::string_view text) {
  ShowMessage(title, text, BoxLook{});
}

bool RecordingPlatform::AskYesNo(std::string_view title, std::string_view text) {
  return AskYesNo(title, text, BoxLook{});
}

void RecordingPlatform::ShowMessage(std::string_view title, std::string_view text, const BoxLook& look) {
  std::lock_guard lock(mutex_);
  messages_.push_back({std::string(title), std::string(text), look});
}

bool RecordingPlatform::AskYesNo(std::string_view title, std::string_view text, const BoxLook& look) {
  std::lock_guard lock(mutex_);
  messages_.push_back({std::string(title), std::string(text), look});
  return answer_;
}

bool RecordingPlatform::StartProgram(std::string_view path) {
  std::lock_guard lock(mutex_);
  started_.emplace_back(path);
  return true;
}

void RecordingPlatform::SetAnswer(bool yes) {
  std::lock_guard lock(mutex_);
  answer_ = yes;
}

std::vector<std::string> RecordingPlatform::Started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

void RecordingPlatform::OpenUrl(std::string_view url) {
  std::lock_guard lock(mutex_);
  opened_.emplace_back(url);
}

void RecordingPlatform::OpenFile(std::string_view path) {
  std::lock_guard lock(mutex_);
  opened_.emplace_back(path);
}

void RecordingPlatform::SetClipboardText(std::string_view text) {
  std::lock_guard lock(mutex_);
  clipboard_ = std::string(text);
}

void RecordingPlatform::PumpingDelay(std::chrono::milliseconds amount) {
  std::lock_guard lock(mutex_);
  waited_ += amount;
}

std::vector<RecordingPlatform::Message> RecordingPlatform::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<std::string> RecordingPlatform::Opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::string RecordingPlatform::Clipboard() const {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

std::chrono::milliseconds RecordingPlatform::Waited() const {
  std::lock_guard lock(mutex_);
  return waited_;
}

void RecordingPlatform::PlayAlertSound(AlertClip clip, bool looped) {
  std::lock_guard lock(mutex_);
  sounds_.push_back({clip, looped});
}

void RecordingPlatform::StopAlertSound() {
  std::lock_guard lock(mutex_);
  ++stops_;
}

std::vector<RecordingPlatform::Sound> RecordingPlatform::Sounds() const {
  std::lock_guard lock(mutex_);
  return sounds_;
}

int RecordingPlatform::Stops() const {
  std::lock_guard lock(mutex_);
  return stops_;
}

}  // namespace kestrova::test
