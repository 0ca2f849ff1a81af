#include "wiring/DataServiceClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <system_error>
#include <thread>

#include "common/TextHelpers.h"

namespace kestrova {

namespace {

// The owner locks the file before its service listens and says where once it
// does: a look in between waits this long for the words.
constexpr int kLooksWhileStarting = 60;
constexpr std::chrono::milliseconds kStartingLookGap{50};

std::string MachineName() {
  char name[256] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

std::string WholeText(int fd) {
  std::string text;
  char buffer[1024];
  off_t offset = 0;
  while (true) {
    ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return text;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
}

// "key=value" lines up to a closing "end"; none when the end is missing (the
// owner is still writing, or the file is not one of ours).
std::optional<std::map<std::string, std::string>> ClaimLines(const std::string& text) {
  std::map<std::string, std::string> lines;
  for (const std::string& line : SplitNonEmpty(text, "\n")) {
    if (line == "end") {
      return lines;
    }
    std::size_t equals = line.find('=');
    if (equals != std::string::npos) {
      lines[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return std::nullopt;
}

long NumberIn(const std::map<std::string, std::string>& lines, const char* key) {
  auto it = lines.find(key);
  if (it == lines.end()) {
    return 0;
  }
  try {
    return std::stol(it->second);
  } catch (const std::exception&) {
    return 0;
  }
}

std::string TextIn(const std::map<std::string, std::string>& lines, const char* key) {
  auto it = lines.find(key);
  return it == lines.end() ? std::string() : it->second;
}

RunningDataService ServiceIn(const std::map<std::string, std::string>& lines) {
  RunningDataService service;
  service.address = TextIn(lines, "address");
  service.port = static_cast<int>(NumberIn(lines, "port"));
  service.salt = TextIn(lines, "salt");
  service.account = TextIn(lines, "account");
  service.pid = NumberIn(lines, "pid");
  return service;
}

}  // namespace

DataServiceClaim::DataServiceClaim(std::filesystem::path folder) : path_(std::move(folder) / kDataServiceClaimFileName) {}

DataServiceClaim::~DataServiceClaim() {
  Release();
}

DataServiceClaim::Outcome DataServiceClaim::Claim() {
  if (fd_ >= 0) {
    return Outcome::Mine;
  }
  found_ = {};
  why_.clear();
  std::error_code ignored;
  std::filesystem::create_directories(path_.parent_path(), ignored);
  // Close-on-exec: a program started from here (the updater's new version)
  // must not inherit the lock and keep it after this process ends.
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0) {
    if (fd >= 0) {
      ::close(fd);
    }
    why_ = path_.string() + " cannot be opened";
    return Outcome::Refused;
  }
  if (status.st_uid != ::geteuid()) {
    ::close(fd);
    why_ = path_.string() + " belongs to another user";
    return Outcome::Refused;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // A dead owner's words: its port is where the others still look.
    if (auto lines = ClaimLines(WholeText(fd))) {
      found_.port = ServiceIn(*lines).port;
    }
    if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0) {
      ::close(fd);
      why_ = path_.string() + " cannot be written";
      return Outcome::Refused;
    }
    fd_ = fd;
    return Outcome::Mine;
  }
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    // The key in it may have been read by anyone: not a service to trust.
    ::close(fd);
    why_ = path_.string() + " is readable by other users";
    return Outcome::Refused;
  }
  std::optional<std::map<std::string, std::string>> lines;
  for (int look = 0; look < kLooksWhileStarting && !(lines = ClaimLines(WholeText(fd))); ++look) {
    std::this_thread::sleep_for(kStartingLookGap);
  }
  ::close(fd);
  if (!lines) {
    why_ = "the process holding " + path_.string() + " has not said where its service listens";
    return Outcome::Refused;
  }
  if (TextIn(*lines, "host") != MachineName()) {
    // A home folder shared by several machines: that service is not here.
    why_ = path_.string() + " was written on another machine (" + TextIn(*lines, "host") + ")";
    return Outcome::Refused;
  }
  found_ = ServiceIn(*lines);
  if (found_.port <= 0 || found_.address.empty()) {
    why_ = path_.string() + " names no address";
    return Outcome::Refused;
  }
  return Outcome::Running;
}

bool DataServiceClaim::Announce(const RunningDataService& service) {
  if (fd_ < 0) {
    return false;
  }
  // Rewritten in place: the lock is on this file, so it is never replaced.
  std::string text = "pid=" + std::to_string(::getpid()) + "\nhost=" + MachineName() + "\naddress=" +
                     service.address + "\nport=" + std::to_string(service.port) + "\nsalt=" + service.salt +
                     "\naccount=" + service.account + "\nend\n";
  return ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

void DataServiceClaim::Release() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace kestrova
