#include "wiring/EmbeddedDataService.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "common/TextHelpers.h"
#include "shell/Shell.h"

namespace kestrova {

namespace {
constexpr char kLoopback[] = "127.0.0.1";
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

bool EmbeddedDataService::Start() {
  if (running_ || endpoints_.namesServer) {
    return running_;
  }
  dataservice::DataServiceOptions options;
  options.dataDir = dataFolder_;
  options.listenAddress = kLoopback;
  options.port = 0;
  options.pacing = EastMoneyPacing(endpoints_);
  options.sharedPacer = eastMoney_;
  options.keylessQuoteCodesPerMinute = endpoints_.keylessQuoteCodesPerMinute;
  // The service reads the East Money addresses, the list's address form and
  // the keys' salt and account from the set as configured, before its lines
  // are moved.
  service_ = std::make_unique<dataservice::DataService>(endpoints_, clock_, options,
                                                        [this](const std::string& line) { LogServiceLine(line); });
  if (!service_->Start()) {
    service_.reset();
    shell_.AppendLog("数据服务无法启动（详见 log 文件夹中的 dataservice 日志），列表无从获取");
    return false;
  }
  PointServerLinesAt(endpoints_, service_->Port());
  running_ = true;
  // A store kept from an earlier run answers at once: only a board that
  // arrives from now on asks for another fetch.
  dataservice::ServiceProgress progress = service_->Progress();
  boardSeen_ = progress.stocks > 0;
  filledSeen_ = DataServiceFilled(progress);
  shell_.AppendLog("数据服务已在本机启动（127.0.0.1:" + std::to_string(service_->Port()) +
                   "），数据来自东方财富的公开数据");
  Poll();
  return true;
}

void EmbeddedDataService::Stop() {
  if (service_) {
    service_->Stop();
  }
  running_ = false;
}

bool EmbeddedDataService::Running() const {
  return running_;
}

int EmbeddedDataService::Port() const {
  return running_ && service_ ? service_->Port() : 0;
}

void EmbeddedDataService::Poll() {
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
