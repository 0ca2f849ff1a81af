#pragma once
// One file downloaded into a path with its progress known at any moment, for
// the update window. Peers are verified like every other request; a cancel
// ends the transfer within moments.
#include <atomic>
#include <filesystem>
#include <string>

namespace kestrova {

class FileDownload {
 public:
  // `caBundle`: an extra certificate file to trust (tests); empty = the
  // system's store only.
  explicit FileDownload(std::string caBundle = {}) : caBundle_(std::move(caBundle)) {}

  // Blocks until the whole file is in `path` (true), or it failed or was
  // cancelled (false; `Error` says why).
  bool Run(const std::string& url, const std::filesystem::path& path);
  void Cancel() { cancelled_.store(true); }
  bool Cancelled() const { return cancelled_.load(); }

  long long Done() const { return done_.load(); }
  long long Total() const { return total_.load(); }
  std::string Error() const;

 private:
  static int OnProgress(void* self, long long total, long long done, long long, long long);

  std::string caBundle_;
  std::atomic<bool> cancelled_{false};
  std::atomic<long long> done_{0};
  std::atomic<long long> total_{0};
  std::string error_;
};

// Lower-case hex SHA-256 of a file's bytes; empty when it cannot be read.
std::string Sha256OfFile(const std::filesystem::path& path);

}  // namespace kestrova
