#include "common/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kestrova {

namespace {

constexpr std::string_view kTempMark = ".tmp.";

// The writer's process id from "<file>.tmp.<pid>.<n>", or 0 when the name is
// not one of ours.
long TempWriterOf(std::string_view name) {
  std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string_view::npos || mark == 0) {
    return 0;
  }
  std::string_view rest = name.substr(mark + kTempMark.size());
  std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == rest.size()) {
    return 0;
  }
  auto digits = [](std::string_view text) {
    return text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  std::string_view pid = rest.substr(0, dot);
  if (!digits(pid) || !digits(rest.substr(dot + 1)) || pid.size() > 9) {
    return 0;
  }
  return std::stol(std::string(pid));
}

}  // namespace

int RemoveStaleTempFiles(const std::filesystem::path& folder) {
  int removed = 0;
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) {
    return 0;
  }
  for (const std::filesystem::directory_entry& entry : entries) {
    std::error_code kind;
    if (!entry.is_regular_file(kind)) {
      continue;
    }
    long pid = TempWriterOf(entry.path().filename().string());
    if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) {
      continue;  // not ours, or its writer may still be at it
    }
    std::error_code gone;
    if (std::filesystem::remove(entry.path(), gone)) {
      ++removed;
    }
  }
  return removed;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, int mode) {
  // Each write has a temporary file of its own, so two threads saving the
  // same file at once cannot write into one another's half-written copy.
  static std::atomic<unsigned long> sequence{0};
  std::filesystem::path temp = path;
  temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(++sequence);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    return false;
  }
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      ok = false;
      break;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) {
    return true;
  }
  std::error_code ignored;
  std::filesystem::remove(temp, ignored);
  return false;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace kestrova
