#pragma once
// One watcher per run directory: whoever runs the monitors (a desktop or
// kestrova-watch) holds an exclusive lock on a file in the run directory.
// The kernel releases it when the holder's process ends, however it ends, so
// a crashed watcher never leaves the directory locked. Linux implementation
// (flock); a Windows one would lock the same file with LockFileEx.
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova {

inline constexpr char kMonitorLockFileName[] = "monitors.lock";

class MonitorLock {
 public:
  explicit MonitorLock(std::filesystem::path runDirectory);
  ~MonitorLock();
  MonitorLock(const MonitorLock&) = delete;
  MonitorLock& operator=(const MonitorLock&) = delete;

  // Takes the lock without waiting; `holder` ("kestrova-watch" or
  // "kestrova") is written into the file for whoever finds it taken. True
  // when held now (also when it already was).
  bool TryAcquire(std::string_view holder);
  void Release();
  bool Held() const { return fd_ >= 0; }

  // After a failed TryAcquire: true when another process holds the lock;
  // otherwise Problem() says why the lock file could not be used.
  bool TakenByAnother() const { return takenByAnother_; }
  const std::string& Problem() const { return problem_; }

  // What the file says about the current holder ("" when unknown).
  std::string HolderText() const;
  std::filesystem::path Path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool takenByAnother_ = false;
  std::string problem_;
};

}  // namespace kestrova
