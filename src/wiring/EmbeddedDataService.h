#pragma once
// The data service inside the program: a new installation names no server in
// endpoints.ini, so the program runs the service itself on this machine and
// points all three server lines at it. While the service gathers its data the
// status bar says how far it got, and the list is fetched again as the data
// arrives. Plain C++ (no Qt); it lives beside the views because it carries
// the service's HTTP server, which the core does not link.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/Clock.h"
#include "common/Endpoints.h"
#include "dataservice/DataService.h"
#include "wiring/DataServiceClaim.h"

namespace kestrova {

class Shell;

// The status bar part the service speaks in (the window shows it only when
// it holds a text).
inline constexpr int kDataServiceStatusPart = 2;

inline constexpr char kDataServicePreparing[] = "数据服务：准备中";
inline constexpr char kDataServiceReady[] = "数据服务：就绪";
inline constexpr char kDataServiceUnreachable[] = "数据服务：无法连接公开数据源（东方财富），请检查网络";
// The work state a full fetch shows when it found the service still empty.
inline constexpr char kDataServiceListLater[] = "数据服务正在准备数据，列表将在数据到达后自动显示";

// The public sources have never answered since the start: the board failed
// twice in a row, or once without reaching any host.
bool DataSourcesUnreachable(const dataservice::ServiceProgress& progress);
// True once every stock of the universe has its facts and announcements in.
bool DataServiceFilled(const dataservice::ServiceProgress& progress);
// "数据服务：准备中", "数据服务：准备中 35/180", "数据服务：就绪" or the
// unreachable text.
std::string DataServiceStatusText(const dataservice::ServiceProgress& progress);

// Moves the program's server lines to a service on this machine: line one's
// address and both ports, the full list and public data addresses, and lines
// two and three as "127.0.0.1:<port>", so whichever line is checked reaches it.
void PointServerLinesAt(Endpoints& endpoints, int port);

class EmbeddedDataService {
 public:
  struct Hooks {
    // Starts a full list fetch; false when one already runs (asked again on
    // the next look).
    std::function<bool()> startFullFetch;
  };

  // `endpoints` is the program's own set: Start() rewrites its server lines.
  // The service keeps its store in `dataFolder`, beside the announcement
  // database, and writes its own log lines under `logFolder`. Its East Money
  // requests go through `eastMoney`, the program's own queue, when given.
  EmbeddedDataService(Shell& shell, const Clock& clock, Endpoints& endpoints, std::filesystem::path dataFolder,
                      std::filesystem::path logFolder, HostPacer* eastMoney = nullptr);
  ~EmbeddedDataService();
  EmbeddedDataService(const EmbeddedDataService&) = delete;
  EmbeddedDataService& operator=(const EmbeddedDataService&) = delete;

  Hooks& Connect() { return hooks_; }

  // One service per user and machine (East Money sees them all as one
  // address): before starting one, Start looks in `sharedFolder` for the
  // service another Kestrova process of this user runs, and uses that one
  // instead; Poll takes it over when that process ends. Called before Start.
  void ShareWithOtherProcesses(const std::filesystem::path& sharedFolder);

  // Starts the service (or finds another process's) and points the server
  // lines at it, unless the endpoints name a server (then nothing happens).
  // False when no service runs; a start that failed says so in the log.
  bool Start();
  // Cuts what the service is answering or asking and stops it, and lets
  // another process take it over. Idempotent.
  void Stop();
  // A service runs in this process.
  bool Running() const;
  // The lines lead to the service of another process of this user.
  bool UsesAnother() const { return usesAnother_.load(); }
  // The service's port; 0 when none runs here.
  int Port() const;

  // One look at the service, on the user-interface thread: the status bar,
  // one log line when the sources cannot be reached, and the full fetches
  // that bring the arrived data into the list. While another process's
  // service is used: whether that process has ended, and if so taking the
  // service over on the same port, so the lines lead on to it.
  void Poll();
  // For a full fetch that got an empty answer: the work state to show
  // instead of the failure steps, "" when no service was started here.
  std::string NotReadyText();

 private:
  void LogServiceLine(const std::string& line);
  // Starts the service here on `port` (0: any) and announces it; false,
  // without a word, when it does not start.
  bool StartHere(int port);
  void UseAnother(const RunningDataService& running);
  // Poll's part while another process's service is used.
  void LookAtOwner();

  Shell& shell_;
  const Clock& clock_;
  Endpoints& endpoints_;
  std::filesystem::path dataFolder_;
  std::filesystem::path logFolder_;
  HostPacer* eastMoney_;
  Hooks hooks_;
  std::unique_ptr<dataservice::DataService> service_;
  std::atomic<bool> running_{false};  // read by the fetch's worker
  std::atomic<bool> usesAnother_{false};
  std::atomic<bool> stopped_{false};
  // The set as configured (its server lines not yet moved), with the key of
  // the service used: what a service started here reads.
  Endpoints configured_;
  std::unique_ptr<DataServiceClaim> claim_;
  int usedPort_ = 0;  // the other process's service's
  // While another's service is used: polls until the list is fetched again
  // after it answered that it is still preparing (0: none due).
  std::atomic<int> pollsUntilRefetch_{0};
  bool toldNoTakeover_ = false;
  std::mutex logMutex_;

  // Poll's memory, touched on the user-interface thread only.
  std::string shownStatus_;
  bool boardSeen_ = false;
  bool filledSeen_ = false;
  bool fetchWanted_ = false;
  bool toldUnreachable_ = false;
};

}  // namespace kestrova
