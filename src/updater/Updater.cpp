#include "updater/Updater.h"

#include "common/Endpoints.h"
#include "common/ServiceRequest.h"
#include "common/WebFetch.h"
#include "shell/Platform.h"
#include "shell/Shell.h"

namespace kestrova {

void Updater::Quit() const {
  if (hooks_.quit) {
    hooks_.quit();
  }
}

void Updater::CheckForUpdate() {
  const std::string& manifest = services_.endpoints.updateManifestUrl;
  // Only a verified peer may say what the program runs next.
  if (manifest.empty() || !manifest.starts_with("https://")) {
    return;
  }
  FetchRequest request;
  request.url = manifest;
  request.timeoutSeconds = 15;
  std::string body = SuccessBody(services_.web.RequestObjectFetch(request));
  if (std::optional<UpdateOffer> offer = ParseUpdateManifest(body)) {
    StartUpdate(*offer);
  }
}

void Updater::StartUpdate(const UpdateOffer& offer) {
  if (offer.version == kProgramVersion) {
    return;
  }
  // Refused before the question: a program without a checksum could never be
  // started, so nothing of it is downloaded.
  if (IsProgramAddress(offer.address) && !HasChecksum(offer)) {
    services_.shell.AppendLog("新版本的更新清单没有校验值(sha256)，不下载");
    return;
  }
  if (!offer.forced && !services_.platform.AskYesNo("提示", "检测到最新版本V" + offer.version + "\r\n,是否更新？")) {
    return;
  }
  if (hooks_.hideMainWindow) {
    hooks_.hideMainWindow();
  }
  if (!IsProgramAddress(offer.address)) {
    services_.platform.OpenUrl(offer.address);
    Quit();
    return;
  }
  if (hooks_.openUpdateWindow) {
    hooks_.openUpdateWindow(offer);
  }
}

Updater::Outcome Updater::DownloadAndStart(const UpdateOffer& offer, FileDownload& download,
                                           const std::function<void()>& complete) {
  std::error_code ec;
  if (!HasChecksum(offer)) {
    services_.shell.AppendLog("新版本的更新清单没有校验值(sha256)，不下载");
    return Outcome::NoChecksum;
  }
  std::filesystem::remove(TempFile(), ec);
  if (!download.Run(offer.address, TempFile())) {
    std::filesystem::remove(TempFile(), ec);
    return download.Cancelled() ? Outcome::Cancelled : Outcome::DownloadFailed;
  }
  if (complete) {
    complete();
  }
  // Closed or shut down while the last bytes came (or during the pause
  // above): the user no longer wants the new version started.
  if (download.Cancelled()) {
    std::filesystem::remove(TempFile(), ec);
    return Outcome::Cancelled;
  }
  if (Sha256OfFile(TempFile()) != offer.sha256) {
    std::filesystem::remove(TempFile(), ec);
    services_.shell.AppendLog("下载的新版本与发布的校验值不符，已删除，未启动");
    return Outcome::ChecksumMismatch;
  }
  const std::filesystem::path target = TargetFile(offer);
  // Replaces an older file of the same name in one step: the file started is
  // always the one just checked.
  std::filesystem::rename(TempFile(), target, ec);
  if (ec) {
    std::filesystem::remove(TempFile(), ec);
    services_.shell.AppendLog("新版本无法放到 " + target.string());
    return Outcome::NotStarted;
  }
  std::filesystem::permissions(target,
                               std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                   std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add, ec);
  if (download.Cancelled()) {
    return Outcome::Cancelled;  // the checked file stays in place; nothing starts
  }
  if (!services_.platform.StartProgram(target.string())) {
    services_.shell.AppendLog("新版本无法启动：" + target.string());
    return Outcome::NotStarted;
  }
  Quit();
  return Outcome::Started;
}

}  // namespace kestrova
