#include "shell/MonitorLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/AtomicFile.h"
#include "common/TextHelpers.h"

namespace kestrova {

MonitorLock::MonitorLock(std::filesystem::path runDirectory) : path_(std::move(runDirectory) / kMonitorLockFileName) {}

MonitorLock::~MonitorLock() {
  Release();
}

bool MonitorLock::TryAcquire(std::string_view holder) {
  if (fd_ >= 0) {
    return true;
  }
  // Close-on-exec: a program started from here (the updater's new version)
  // must not inherit the lock and keep it after this process ends.
  takenByAnother_ = false;
  problem_.clear();
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    problem_ = "cannot open " + path_.string() + ": " + std::strerror(errno);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      takenByAnother_ = true;
    } else {
      problem_ = "cannot lock " + path_.string() + ": " + std::strerror(error);
    }
    return false;
  }
  // The file is never replaced (the lock is on this inode): rewritten in
  // place, it names the holder for the one that finds it taken.
  std::string text = std::string(holder) + " " + std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    ssize_t written = ::pwrite(fd, text.data(), text.size(), 0);
    (void)written;
  }
  fd_ = fd;
  return true;
}

void MonitorLock::Release() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

std::string MonitorLock::HolderText() const {
  return TrimCopy(ReadWholeFile(path_).value_or(std::string()));
}

}  // namespace kestrova
