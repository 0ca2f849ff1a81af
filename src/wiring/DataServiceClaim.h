#pragma once
// One embedded data service per user and machine. Two services would each
// refresh the board, walk the announcements and ask the facts from the same
// address, doubling what East Money sees. The process that runs the service
// holds an exclusive lock on a file in the user's shared folder for as long
// as it runs, and writes there where the service listens and the key it
// answers to; the file is its owner's alone (mode 0600), since the key opens
// the service. A desktop or watcher that finds the lock held uses that
// service instead of starting one. The kernel lets go of the lock however its
// holder ends, so a file left by a dead owner is simply taken over.
// Linux implementation (flock); a Windows one would use LockFileEx.
#include <filesystem>
#include <string>

namespace kestrova {

inline constexpr char kDataServiceClaimFileName[] = "dataservice.lock";

// Where a running service listens and the key it answers to.
struct RunningDataService {
  std::string address;  // "127.0.0.1"
  int port = 0;
  std::string salt;
  std::string account;
  long pid = 0;
};

class DataServiceClaim {
 public:
  enum class Outcome {
    Mine,     // the lock is this process's now: it runs the service
    Running,  // another process runs it: `Found()` says where
    Refused,  // the file must not be used (`Why()`): run a service unannounced
  };

  explicit DataServiceClaim(std::filesystem::path folder);
  ~DataServiceClaim();
  DataServiceClaim(const DataServiceClaim&) = delete;
  DataServiceClaim& operator=(const DataServiceClaim&) = delete;

  // Takes the lock, or finds who holds it. Holding it already: Mine.
  Outcome Claim();
  // Once the service listens: says where, and with which key, in the file.
  bool Announce(const RunningDataService& service);
  // Lets go of the lock (the service has stopped). Idempotent.
  void Release();
  bool Held() const { return fd_ >= 0; }

  // After Running: the service found. After Mine: the port of the service
  // that held the file before (a dead owner's), 0 when none, so a new owner
  // can listen where the others already look.
  const RunningDataService& Found() const { return found_; }
  // After Refused: why, for the log.
  const std::string& Why() const { return why_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  RunningDataService found_;
  std::string why_;
};

}  // namespace kestrova
