#include "wiring/EmbeddedDataService.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "common/TextHelpers.h"
#include "shell/Shell.h"

namespace kestrova {

namespace {
constexpr char kLoopback[] = "127.0.0.1";
// While another process's service prepares, the list is asked again every
// this many looks (10 s in the desktop).
constexpr int kPollsBetweenRefetches = 10;
}  // namespace

bool DataSourcesUnreachable(const dataservice::ServiceProgress& progress) {
  return !progress.boardAnswered && (progress.boardFailuresInRow >= 2 || progress.boardUnreachable);
}

bool DataServiceFilled(const dataservice::ServiceProgress& progress) {
  return progress.stocks > 0 && std::min(progress.factsDone, progress.announcementsDone) >= progress.stocks;
}

std::string DataServiceStatusText(const dataservice::ServiceProgress& progress) {
  if (DataSourcesUnreachable(progress)) {
    return kDataServiceUnreachable;
  }
  if (progress.stocks <= 0) {
    return kDataServicePreparing;
  }
  if (DataServiceFilled(progress)) {
    return kDataServiceReady;
  }
  int done = std::clamp(std::min(progress.factsDone, progress.announcementsDone), 0, progress.stocks);
  return std::string(kDataServicePreparing) + " " + std::to_string(done) + "/" + std::to_string(progress.stocks);
}

void PointServerLinesAt(Endpoints& endpoints, int port) {
  endpoints.serverAddress = kLoopback;
  endpoints.apiPort = port;
  endpoints.displayPort = port;
  endpoints.fullListUrl = endpoints.LineOneApiBase() + "/api/stlist.php?api_key=";
  endpoints.publicDataBase = endpoints.LineOneApiBase();
  endpoints.line2Host = std::string(kLoopback) + ":" + std::to_string(port);
  endpoints.line3Host = endpoints.line2Host;
}

EmbeddedDataService::EmbeddedDataService(Shell& shell, const Clock& clock, Endpoints& endpoints,
                                         std::filesystem::path dataFolder, std::filesystem::path logFolder,
                                         HostPacer* eastMoney)
    : shell_(shell),
      clock_(clock),
      endpoints_(endpoints),
      dataFolder_(std::move(dataFolder)),
      logFolder_(std::move(logFolder)),
      eastMoney_(eastMoney) {}

EmbeddedDataService::~EmbeddedDataService() {
  // The service's threads log through this object: they end first.
  Stop();
  service_.reset();
}

void EmbeddedDataService::ShareWithOtherProcesses(const std::filesystem::path& sharedFolder) {
  claim_ = std::make_unique<DataServiceClaim>(sharedFolder);
}

bool EmbeddedDataService::Start() {
  if (running_ || usesAnother_ || endpoints_.namesServer) {
    return running_ || usesAnother_;
  }
  // The service reads the East Money addresses, the list's address form and
  // the keys' salt and account from the set as configured, before its lines
  // are moved.
  configured_ = endpoints_;
  int port = 0;
  if (claim_) {
    switch (claim_->Claim()) {
      case DataServiceClaim::Outcome::Running:
        UseAnother(claim_->Found());
        return true;
      case DataServiceClaim::Outcome::Refused:
        shell_.AppendLog("本机数据服务的登记文件不能用（" + claim_->Why() + "），本程序自己启动数据服务");
        claim_.reset();
        break;
      case DataServiceClaim::Outcome::Mine:
        // Where a service that ended left the others looking.
        port = claim_->Found().port;
        break;
    }
  }
  if (!StartHere(port) && (port == 0 || !StartHere(0))) {
    if (claim_) {
      claim_->Release();
    }
    shell_.AppendLog("数据服务无法启动（详见 log 文件夹中的 dataservice 日志），列表无从获取");
    return false;
  }
  PointServerLinesAt(endpoints_, service_->Port());
  shell_.AppendLog("数据服务已在本机启动（127.0.0.1:" + std::to_string(service_->Port()) +
                   "），数据来自东方财富的公开数据");
  Poll();
  return true;
}

bool EmbeddedDataService::StartHere(int port) {
  dataservice::DataServiceOptions options;
  options.dataDir = dataFolder_;
  options.listenAddress = kLoopback;
  options.port = port;
  options.pacing = EastMoneyPacing(configured_);
  options.sharedPacer = eastMoney_;
  options.keylessQuoteCodesPerMinute = configured_.keylessQuoteCodesPerMinute;
  auto service = std::make_unique<dataservice::DataService>(configured_, clock_, options,
                                                            [this](const std::string& line) { LogServiceLine(line); });
  if (!service->Start()) {
    return false;
  }
  service_ = std::move(service);
  running_ = true;
  // A store kept from an earlier run answers at once: only a board that
  // arrives from now on asks for another fetch.
  dataservice::ServiceProgress progress = service_->Progress();
  boardSeen_ = progress.stocks > 0;
  filledSeen_ = DataServiceFilled(progress);
  if (claim_) {
    claim_->Announce({kLoopback, service_->Port(), configured_.salt, configured_.account, 0});
  }
  return true;
}

void EmbeddedDataService::UseAnother(const RunningDataService& running) {
  // Its keys are the ones its owner was configured with.
  configured_.salt = running.salt;
  configured_.account = running.account;
  endpoints_.salt = running.salt;
  endpoints_.account = running.account;
  PointServerLinesAt(endpoints_, running.port);
  usedPort_ = running.port;
  usesAnother_ = true;
  shell_.AppendLog("本机已有数据服务在运行（127.0.0.1:" + std::to_string(running.port) + "，进程 " +
                   std::to_string(running.pid) + "），本程序使用它，不再另起一个");
}

void EmbeddedDataService::LookAtOwner() {
  if (!claim_) {
    return;
  }
  switch (claim_->Claim()) {
    case DataServiceClaim::Outcome::Mine:
      // Its owner has ended: the service starts here where the lines already
      // lead (they cannot move while workers read them).
      if (StartHere(usedPort_)) {
        usesAnother_ = false;
        fetchWanted_ = true;
        shell_.AppendLog("本机原来的数据服务已结束，本程序接管数据服务（127.0.0.1:" + std::to_string(usedPort_) + "）");
        return;
      }
      claim_->Release();
      if (!toldNoTakeover_) {
        toldNoTakeover_ = true;
        shell_.AppendLog("本机原来的数据服务已结束，端口 " + std::to_string(usedPort_) +
                         " 已被占用，本程序无法接管；请重新启动本程序");
      }
      return;
    case DataServiceClaim::Outcome::Running:
      if (claim_->Found().port != usedPort_ && !toldNoTakeover_) {
        toldNoTakeover_ = true;
        shell_.AppendLog("本机的数据服务已换到端口 " + std::to_string(claim_->Found().port) +
                         "，请重新启动本程序以使用它");
      }
      return;
    case DataServiceClaim::Outcome::Refused:
      return;
  }
}

void EmbeddedDataService::Stop() {
  stopped_ = true;
  if (service_) {
    service_->Stop();
  }
  running_ = false;
  if (claim_) {
    claim_->Release();
  }
}

bool EmbeddedDataService::Running() const {
  return running_;
}

int EmbeddedDataService::Port() const {
  return running_ && service_ ? service_->Port() : 0;
}

void EmbeddedDataService::Poll() {
  if (stopped_) {
    return;
  }
  if (usesAnother_) {
    LookAtOwner();
    if (usesAnother_) {
      if (pollsUntilRefetch_ > 0 && --pollsUntilRefetch_ == 0 && hooks_.startFullFetch &&
          !hooks_.startFullFetch()) {
        pollsUntilRefetch_ = 1;  // a fetch runs: after it
      }
      return;
    }
  }
  if (!running_) {
    return;
  }
  dataservice::ServiceProgress progress = service_->Progress();
  std::string status = DataServiceStatusText(progress);
  if (status != shownStatus_) {
    shownStatus_ = status;
    shell_.SetStatusBarPart(kDataServiceStatusPart, status);
  }
  bool unreachable = DataSourcesUnreachable(progress);
  if (unreachable && !toldUnreachable_) {
    shell_.AppendLog(kDataServiceUnreachable);
  }
  toldUnreachable_ = unreachable;

  // The board brings the list's rows; the finished fill brings every cell.
  // In between the periodic refreshes carry prices and ST cells.
  if (progress.stocks > 0 && !boardSeen_) {
    boardSeen_ = true;
    fetchWanted_ = true;
  }
  if (DataServiceFilled(progress) && !filledSeen_) {
    filledSeen_ = true;
    fetchWanted_ = true;
  }
  if (fetchWanted_ && hooks_.startFullFetch && hooks_.startFullFetch()) {
    fetchWanted_ = false;
  }
}

std::string EmbeddedDataService::NotReadyText() {
  if (usesAnother_) {
    // Its owner fills it; the list is asked again in a while.
    pollsUntilRefetch_ = kPollsBetweenRefetches;
    return kDataServiceListLater;
  }
  if (!service_) {
    return "";
  }
  return DataSourcesUnreachable(service_->Progress()) ? kDataServiceUnreachable : kDataServiceListLater;
}

void EmbeddedDataService::LogServiceLine(const std::string& line) {
  // The service's own lines (every board refresh, in English) go to a file
  // of their own, not into the user's log box.
  std::lock_guard lock(logMutex_);
  std::error_code error;
  std::filesystem::create_directories(logFolder_, error);
  MarketTime now = clock_.Now();
  std::ofstream file(logFolder_ / ("dataservice-" + FormatDateTime(now, 3, 1) + ".log"), std::ios::app);
  file << FormatDateTime(now, 1, 0, HourMode::TwentyFourHour) << ' ' << line << '\n';
}

}  // namespace kestrova
