#pragma once
// The pacing state every Kestrova process of one user on this machine shares:
// East Money sees one IP, so the desktop, kestrova-watch, a second desktop
// and the data service must draw on one budget and one ban state per family.
// A small file in the per-user data folder keeps, per family, the recent
// request starts, the request in flight (whose, and until when it counts),
// the pause and backoff, and the ban. A change reads, alters and rewrites
// the file under an exclusive lock on a lock file beside it; the lock is held
// for that moment only, never while a request is on the line. The file is
// rewritten atomically (mode 0600), so a look without the lock always reads
// a whole file. A missing, unreadable or corrupt file starts fresh.
//
// Times are the pacing clock's (the system's monotonic clock, the same for
// every process of the machine). Linux implementation (flock); a Windows one
// would lock the lock file with LockFileEx.
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "common/PacingClock.h"

namespace kestrova {

inline constexpr char kSharedPacingFileName[] = "east-money-pacing.json";

// How long a request another process has on the line holds the family at
// most: longer than any East Money request's time-out, so only a process
// that died mid-request (and was not seen to die) holds it that long.
inline constexpr std::chrono::minutes kSharedFlightLimit{2};

struct SharedFamilyState {
  std::deque<PacingClock::TimePoint> starts;  // the last five minutes' request starts
  PacingClock::TimePoint nextStart{};         // the pause or backoff after the last request
  int failuresInRow = 0;
  int refusalsSinceSuccess = 0;
  bool banned = false;
  PacingClock::TimePoint nextProbe{};
  std::chrono::milliseconds probeGap{0};
  // The request on the line: its sender ("pid-n"), and until when it counts.
  std::string flightBy;
  PacingClock::TimePoint flightUntil{};
};

class SharedPacingFile {
 public:
  using Reporter = std::function<void(const std::string&)>;

  // `report` hears once that the file was corrupt or unreadable and
  // started afresh.
  SharedPacingFile(std::filesystem::path file, Reporter report);

  // Reads the family's state under the lock, lets `change` alter it and
  // writes it back when `change` returns true. When the lock or the write
  // fails (a folder that cannot be written) the file stops being used, said
  // once: the process then paces alone, as before sharing. Times outside what this
  // clock can have produced (an earlier boot's) are dropped on reading.
  // `change` must be quick: it runs while other processes wait.
  void Change(const std::string& family, PacingClock::TimePoint now,
              const std::function<bool(SharedFamilyState&)>& change);
  // The family's state as last written, without the lock.
  SharedFamilyState Look(const std::string& family, PacingClock::TimePoint now);

  // "pid-n", different for every sender of this process.
  static std::string NewSenderName();
  // Whether the sender named so may still be on the line: its process is
  // alive (a sender of this process always is).
  static bool SenderAlive(const std::string& sender);

  const std::filesystem::path& Path() const { return file_; }
  bool Working() const { return working_.load(); }

 private:
  // Every family's state in the file; empty when it is missing, and when
  // it is corrupt (said once).
  std::string ReadText();
  void StopWorking();

  std::filesystem::path file_;
  std::filesystem::path lockFile_;
  Reporter report_;
  std::atomic<bool> working_{true};
  std::mutex toldMutex_;
  bool toldFresh_ = false;
};

}  // namespace kestrova
