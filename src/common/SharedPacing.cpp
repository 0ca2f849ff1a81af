#include "common/SharedPacing.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"

namespace kestrova {

namespace {

using PacingJson = nlohmann::json;
using PacingTime = PacingClock::TimePoint;

// No wait the pacer sets reaches further than this (the probe gap's
// ceiling is four hours): a moment beyond it was written before this boot.
constexpr std::chrono::hours kFurthestWait{5};
// What a ban found from before this boot waits before its probe.
constexpr std::chrono::minutes kBanFromEarlierBoot{15};
// A caller takes "now" before it waits for the lock, so another process may
// have written a moment a little later than it: such a moment is this boot's.
constexpr std::chrono::minutes kLaterWriter{1};

long long PacingTicks(PacingTime t) {
  return static_cast<long long>(t.time_since_epoch().count());
}

PacingTime FromPacingTicks(const PacingJson& value) {
  return PacingTime(PacingClock::TimePoint::duration(value.is_number_integer() ? value.get<long long>() : 0));
}

int IntMemberOf(const PacingJson& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<int>() : 0;
}

PacingTime TimeMemberOf(const PacingJson& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() ? FromPacingTicks(*it) : PacingTime{};
}

// The family's record read back, with what cannot be true of this boot's
// clock left out.
SharedFamilyState ReadFamilyState(const PacingJson& record, PacingTime now) {
  SharedFamilyState state;
  if (!record.is_object()) {
    return state;
  }
  if (auto starts = record.find("starts"); starts != record.end() && starts->is_array()) {
    for (const PacingJson& start : *starts) {
      PacingTime t = FromPacingTicks(start);
      if (t <= now + kLaterWriter && now - t < kBudgetFiveMinutes) {
        state.starts.push_back(t);
      }
    }
  }
  state.nextStart = TimeMemberOf(record, "next");
  if (state.nextStart > now + kFurthestWait) {
    state.nextStart = now;
  }
  state.failuresInRow = IntMemberOf(record, "fails");
  state.refusalsSinceSuccess = IntMemberOf(record, "refusals");
  auto banned = record.find("banned");
  state.banned = banned != record.end() && banned->is_boolean() && banned->get<bool>();
  if (state.banned) {
    state.nextProbe = TimeMemberOf(record, "probe");
    if (state.nextProbe > now + kFurthestWait) {
      state.nextProbe = now + kBanFromEarlierBoot;
    }
    state.probeGap = std::chrono::milliseconds(IntMemberOf(record, "gap"));
  }
  auto by = record.find("by");
  PacingTime until = TimeMemberOf(record, "until");
  if (by != record.end() && by->is_string() && until > now && until <= now + kSharedFlightLimit + kLaterWriter &&
      SharedPacingFile::SenderAlive(by->get<std::string>())) {
    state.flightBy = by->get<std::string>();
    state.flightUntil = until;
  }
  return state;
}

PacingJson FamilyRecord(const SharedFamilyState& state) {
  PacingJson starts = PacingJson::array();
  for (PacingTime t : state.starts) {
    starts.push_back(PacingTicks(t));
  }
  PacingJson record = {{"starts", starts},
                 {"next", PacingTicks(state.nextStart)},
                 {"fails", state.failuresInRow},
                 {"refusals", state.refusalsSinceSuccess},
                 {"banned", state.banned}};
  if (state.banned) {
    record["probe"] = PacingTicks(state.nextProbe);
    record["gap"] = state.probeGap.count();
  }
  if (!state.flightBy.empty()) {
    record["by"] = state.flightBy;
    record["until"] = PacingTicks(state.flightUntil);
  }
  return record;
}

// Nothing in the record still bears on a request: it need not be kept.
bool FamilyIdle(const SharedFamilyState& state, PacingTime now) {
  return state.starts.empty() && state.flightBy.empty() && !state.banned && state.failuresInRow == 0 &&
         state.refusalsSinceSuccess == 0 && state.nextStart <= now;
}

// An exclusive flock on the lock file for the life of the object; none when
// the file cannot be opened (the change then goes on unshared).
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  bool Held() const { return fd_ >= 0; }
  ~HeldLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

SharedPacingFile::SharedPacingFile(std::filesystem::path file, Reporter report)
    : file_(std::move(file)), lockFile_(file_), report_(std::move(report)) {
  lockFile_ += ".lock";
  std::error_code ignored;
  std::filesystem::create_directories(file_.parent_path(), ignored);
}

std::string SharedPacingFile::NewSenderName() {
  static std::atomic<unsigned long> sequence{0};
  return std::to_string(::getpid()) + "-" + std::to_string(++sequence);
}

bool SharedPacingFile::SenderAlive(const std::string& sender) {
  long long pid = 0;
  try {
    pid = std::stoll(sender.substr(0, sender.find('-')));
  } catch (const std::exception&) {
    return false;
  }
  if (pid <= 0) {
    return false;
  }
  if (pid == ::getpid()) {
    return true;
  }
  // Signal 0 only asks whether the process exists; EPERM: it does, another user's.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string SharedPacingFile::ReadText() {
  std::error_code error;
  if (!std::filesystem::exists(file_, error)) {
    return {};
  }
  std::optional<std::string> text = ReadWholeFile(file_);
  PacingJson parsed = text ? PacingJson::parse(*text, nullptr, false) : PacingJson();
  if (text && !parsed.is_discarded() && parsed.is_object() && parsed.contains("families") &&
      parsed["families"].is_object()) {
    return *text;
  }
  std::lock_guard lock(toldMutex_);
  if (!toldFresh_ && report_) {
    toldFresh_ = true;
    report_("东方财富访问节奏文件无法读取或已损坏，已重新开始记录（" + file_.string() + "）");
  }
  return {};
}

void SharedPacingFile::Change(const std::string& family, PacingTime now,
                              const std::function<bool(SharedFamilyState&)>& change) {
  HeldLock lock(lockFile_);
  if (!lock.Held()) {
    StopWorking();
    return;
  }
  std::string text = ReadText();
  PacingJson all = text.empty() ? PacingJson() : PacingJson::parse(text, nullptr, false);
  if (!all.is_object() || !all.contains("families") || !all["families"].is_object()) {
    all = {{"families", PacingJson::object()}};
  }
  PacingJson& families = all["families"];
  SharedFamilyState state = ReadFamilyState(families.value(family, PacingJson()), now);
  if (!change(state)) {
    return;
  }
  families[family] = FamilyRecord(state);
  // Families of other processes' settings or long quiet ones go, so the
  // file stays a few lines.
  for (auto it = families.begin(); it != families.end();) {
    if (FamilyIdle(ReadFamilyState(it.value(), now), now)) {
      it = families.erase(it);
    } else {
      ++it;
    }
  }
  if (!WriteFileAtomically(file_, all.dump(), 0600)) {
    StopWorking();
  }
}

void SharedPacingFile::StopWorking() {
  if (!working_.exchange(false) || !report_) {
    return;
  }
  report_("东方财富访问节奏无法与本机其他 Kestrova 进程共享（" + file_.string() + " 无法写入），本进程单独计数");
}

SharedFamilyState SharedPacingFile::Look(const std::string& family, PacingTime now) {
  std::string text = ReadText();
  PacingJson all = text.empty() ? PacingJson() : PacingJson::parse(text, nullptr, false);
  if (!all.is_object() || !all.contains("families") || !all["families"].is_object()) {
    return {};
  }
  return ReadFamilyState(all["families"].value(family, PacingJson()), now);
}

}  // namespace kestrova
