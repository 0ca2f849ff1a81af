#pragma once
// Once per start: learns from the distributor's manifest whether a newer
// version exists and, when the user agrees, has it downloaded, checked against
// the manifest's SHA-256, put in place and started; then the program ends. A
// downloaded program is never started unchecked: that would hand the machine
// to whoever can change the file or the answer.
#include <filesystem>
#include <functional>
#include <string>

#include "shell/Services.h"
#include "updater/FileDownload.h"
#include "updater/UpdateOffer.h"

namespace kestrova {

class Updater {
 public:
  struct Hooks {
    std::function<void()> hideMainWindow;
    std::function<void()> quit;  // ends the program the usual way (exit code 0)
    std::function<void(const UpdateOffer&)> openUpdateWindow;  // window 7, on the UI thread
  };

  // `programFolder`: where the program file lives and the new one goes.
  Updater(Services& services, std::filesystem::path programFolder)
      : services_(services), folder_(std::move(programFolder)) {}

  Hooks& Connect() { return hooks_; }

  // On the start-up worker: asks the manifest (when one is set) and starts
  // the update it offers.
  void CheckForUpdate();
  void StartUpdate(const UpdateOffer& offer);

  enum class Outcome { Started, Cancelled, DownloadFailed, NoChecksum, ChecksumMismatch, NotStarted };
  // The update window's download: into update.temp, checked, renamed over
  // the target (replacing an older file of that name), made executable and
  // started. `complete` runs once the download is whole, before the checks.
  // A download cancelled (the window closed, or the program shutting down)
  // even after its last byte is neither put in place nor started.
  // Blocks; run it on a worker.
  Outcome DownloadAndStart(const UpdateOffer& offer, FileDownload& download, const std::function<void()>& complete);

  std::filesystem::path TempFile() const { return folder_ / "update.temp"; }
  std::filesystem::path TargetFile(const UpdateOffer& offer) const { return folder_ / UpdateTargetName(offer.version); }
  void Quit() const;

 private:
  Services& services_;
  std::filesystem::path folder_;
  Hooks hooks_;
};

}  // namespace kestrova
