#include "watch/HeadlessPlatform.h"

#include <string>

#include "shell/Shell.h"

namespace kestrova {

void HeadlessPlatform::ShowMessage(std::string_view title, std::string_view text) {
  shell_.AppendLog(title.empty() ? std::string(text) : std::string(title) + "：" + std::string(text));
}

bool HeadlessPlatform::AskYesNo(std::string_view title, std::string_view text) {
  // Nobody is there to answer: the careful answer.
  ShowMessage(title, std::string(text) + "（无人应答，按“否”处理）");
  return false;
}

void HeadlessPlatform::PumpingDelay(std::chrono::milliseconds amount) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, amount, [this] { return closing_; });
}

void HeadlessPlatform::SetClosing() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
}

}  // namespace kestrova
