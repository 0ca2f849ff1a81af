#pragma once
// Whether the program is closing: set once when the main window may close,
// read by every subsystem that must not start new work or show a window
// while the program goes. The subsystems see only this, not the main
// window's life that sets it.
#include <atomic>

namespace kestrova {

class ClosingFlag {
 public:
  bool Closing() const { return closing_.load(); }

 protected:
  void SetClosing() { closing_.store(true); }

 private:
  std::atomic<bool> closing_{false};
};

}  // namespace kestrova
