#include "dataservice/DataService.h"

#include <httplib.h>

#include "common/TextHelpers.h"
#include "dataservice/DisplayRoutes.h"

namespace kestrova::dataservice {

namespace {

constexpr char kJsonAscii[] = "application/json";
constexpr std::size_t kMaxRequestBody = 64 * 1024;
constexpr char kJsonUtf8[] = "application/json; charset=utf-8";

const char* OutcomeText(BoardListSource::Outcome outcome) {
  switch (outcome) {
    case BoardListSource::Outcome::Stored:
      return "stored";
    case BoardListSource::Outcome::NoAnswer:
      return "no answer";
    case BoardListSource::Outcome::Incomplete:
      return "incomplete answer, kept the stored board";
    case BoardListSource::Outcome::StoreFailed:
      return "store write failed";
    case BoardListSource::Outcome::Unreachable:
      return "host unreachable";
  }
  return "";
}

}  // namespace

namespace {

// The service's queue: its own over its web access, or one that forwards
// into the process's shared queue, unpaced itself, whose requests leave the
// shared queue when the service stops.
std::unique_ptr<HostPacer> ServicePacer(const WebFetch& web, const DataServiceOptions& options,
                                        HostPacer::Reporter report, PacingClock& clock) {
  if (options.sharedPacer == nullptr) {
    PacingSettings settings = options.pacing;
    // A quote host about to ban answers a success with nothing in it.
    settings.emptyAnswerIsFailure = true;
    return std::make_unique<HostPacer>([&web](const ServiceRequest& request) { return Send(web, request); },
                                       settings, std::move(report), clock);
  }
  HostPacer* shared = options.sharedPacer;
  PacingSettings unpaced{.pause = std::chrono::milliseconds(0),
                         .firstBackoff = std::chrono::milliseconds(0),
                         .maxBackoff = std::chrono::milliseconds(0),
                         .refusalsForBan = shared->Settings().refusalsForBan,
                         .bannedPause = std::chrono::milliseconds(0),
                         .perMinute = 0,
                         .perFiveMinutes = 0,
                         .emptyAnswerIsFailure = true};
  auto self = std::make_shared<HostPacer*>(nullptr);
  auto forwarding = std::make_unique<HostPacer>(
      [shared, self](const ServiceRequest& request) {
        HostPacer* own = *self;
        return shared->PacedSend(request, [own] { return !own->Cancelled(); });
      },
      unpaced, std::move(report), clock);
  *self = forwarding.get();
  return forwarding;
}

}  // namespace

DataService::DataService(Endpoints endpoints, const Clock& clock, DataServiceOptions options, Logger log)
    : endpoints_(std::move(endpoints)),
      clock_(clock),
      options_(std::move(options)),
      log_(std::move(log)),
      fullListRoute_(FullListRouteOf(endpoints_.fullListUrl)),
      web_(options_.fetchLimits),
      ownPacer_(ServicePacer(web_, options_, [this](const std::string& line) { Log(line); }, pacingClock_)),
      pacer_(*ownPacer_),
      board_(endpoints_, pacer_, store_),
      plan_(options_.refreshInterval),
      facts_(endpoints_, pacer_, store_, clock_, options_.facts, [this](const std::string& line) { Log(line); }),
      publicQuotes_(endpoints_, pacer_, options_.quoteFreshFor),
      interpretations_(endpoints_, clock_, pacer_, store_, [this](const std::string& line) { Log(line); }) {}

DataService::~DataService() {
  Stop();
}

void DataService::Log(const std::string& line) const {
  if (log_) {
    log_(line);
  }
}

std::string DataService::BaseUrl() const {
  return "http://" + options_.listenAddress + ":" + std::to_string(port_);
}

bool DataService::Start() {
  if (started_) {
    return true;
  }
  std::error_code error;
  std::filesystem::create_directories(options_.dataDir, error);
  if (!store_.Open(options_.dataDir / kDataStoreFileName)) {
    Log("data store cannot be opened: " + store_.LastError());
    return false;
  }
  interpretations_.Start();
  server_ = std::make_unique<httplib::Server>();
  // The service may face a network: it takes no request bodies (a large one
  // is refused before it is read), and its answers are generated whole, so
  // a Range header (a thousand ranges of a 200 KB list make 200 MB) is
  // ignored.
  server_->set_payload_max_length(kMaxRequestBody);
  server_->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    const_cast<httplib::Request&>(request).ranges.clear();
    return httplib::Server::HandlerResponse::Unhandled;
  });
  Route();
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.listenAddress);
  } else {
    port_ = server_->bind_to_port(options_.listenAddress, options_.port) ? options_.port : -1;
  }
  if (port_ <= 0) {
    Log("cannot listen on " + options_.listenAddress + ":" + std::to_string(options_.port));
    server_.reset();
    port_ = 0;
    return false;
  }
  listenThread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop() before the accept loop runs is lost and the loop then waits for
  // ever, so Start returns once the loop is up.
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       !server_->is_running() && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The socket listens from the bind on: a request that comes before the
  // thread accepts waits in the backlog.
  if (options_.autoRefresh) {
    refreshThread_ = std::thread([this] { RefreshLoop(); });
    factsThread_ = std::thread([this] { FactsLoop(); });
    announcementThread_ = std::thread([this] { AnnouncementLoop(); });
  }
  started_ = true;
  Log("listening on " + BaseUrl() + " with " + std::to_string(store_.Count()) + " stored stocks");
  return true;
}

void DataService::Stop() {
  {
    std::lock_guard lock(stopMutex_);
    stopping_ = true;
  }
  stopWake_.notify_all();
  pacer_.CancelAll();
  if (options_.sharedPacer != nullptr) {
    options_.sharedPacer->Wake();  // the service's requests waiting there leave
  }
  web_.CancelAll();
  interpretations_.Stop();
  if (refreshThread_.joinable()) {
    refreshThread_.join();
  }
  if (factsThread_.joinable()) {
    factsThread_.join();
  }
  if (announcementThread_.joinable()) {
    announcementThread_.join();
  }
  if (server_) {
    server_->stop();
  }
  if (listenThread_.joinable()) {
    listenThread_.join();
  }
  started_ = false;
}

BoardListSource::Outcome DataService::RefreshNow() {
  BoardListSource::Outcome outcome = board_.Refresh();
  bool stored = outcome == BoardListSource::Outcome::Stored;
  {
    std::lock_guard lock(planMutex_);
    plan_.Record(clock_.Now(), stored);
    boardAnswered_ = boardAnswered_ || stored;
    boardUnreachable_ = outcome == BoardListSource::Outcome::Unreachable;
    ++refreshesEnded_;
  }
  refreshed_.notify_all();
  Log(std::string("ST board refresh: ") + OutcomeText(outcome) + (stored ? ", " + std::to_string(store_.Count()) +
                                                                               " stocks" : std::string()));
  return outcome;
}

bool DataService::WaitForRefreshes(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(planMutex_);
  return refreshed_.wait_for(lock, timeout, [&] { return refreshesEnded_ >= count; });
}

std::chrono::milliseconds DataService::RefreshInterval() {
  std::lock_guard lock(planMutex_);
  return plan_.CurrentInterval();
}

ServiceProgress DataService::Progress() {
  ServiceProgress progress;
  progress.stocks = store_.Count();
  progress.factsDone = facts_.DoneCount();
  progress.announcementsDone = store_.AnnouncementsDerivedOn(BeijingDay(clock_.Now()));
  std::lock_guard lock(planMutex_);
  progress.boardAnswered = boardAnswered_;
  progress.boardFailuresInRow = plan_.FailuresInRow();
  progress.boardUnreachable = boardUnreachable_;
  return progress;
}

void DataService::RefreshLook() {
  bool due = false;
  {
    std::lock_guard planLock(planMutex_);
    due = plan_.Due(clock_.Now(), store_.Count() == 0);
  }
  if (due) {
    RefreshNow();
  }
}

void DataService::RefreshLoop() {
  std::unique_lock lock(stopMutex_);
  while (!stopping_) {
    lock.unlock();
    RefreshLook();
    lock.lock();
    // The schedule is read off the market clock; a second's look is enough.
    stopWake_.wait_for(lock, options_.lookInterval, [this] { return stopping_; });
  }
}

FactsSource::RoundResult DataService::FactsNow() {
  return facts_.RunRound([this] { return !StopRequested(); });
}

void DataService::FactsLook() {
  // The round starts once the board gave a universe, and asks only what the
  // current facts day still lacks: at once after a restart, again when a new
  // facts day begins.
  if (store_.Count() > 0) {
    FactsNow();
  }
}

void DataService::FactsLoop() {
  std::unique_lock lock(stopMutex_);
  while (!stopping_) {
    lock.unlock();
    FactsLook();
    lock.lock();
    stopWake_.wait_for(lock, options_.lookInterval, [this] { return stopping_; });
  }
}

void DataService::Route() {
  RouteAnnouncements();
  // A refused key and an empty store give the empty answer: the desktop
  // treats both as "no data for this run" and keeps what it shows.
  auto answerList = [this](const httplib::Request& request, httplib::Response& response, const std::string& keyName,
                           std::string (*body)(const std::vector<StockRow>&), const char* type) {
    if (!DailyKeyAccepted(endpoints_, clock_.Now(), request.get_param_value(keyName))) {
      response.set_content("", "text/plain");
      return;
    }
    std::vector<StockRow> rows = store_.Rows();
    if (rows.empty()) {
      response.set_content("", "text/plain");
      return;
    }
    response.set_content(body(rows), type);
  };
  std::string keyName = fullListRoute_.keyName;
  server_->Get(fullListRoute_.path, [answerList, keyName](const httplib::Request& request,
                                                          httplib::Response& response) {
    answerList(request, response, keyName, FullListBody, kJsonAscii);
  });
  struct Refresh {
    const char* path;
    std::string (*body)(const std::vector<StockRow>&);
  };
  for (const Refresh& refresh : {Refresh{"/api/stweb.php", PriceRefreshBody},
                                 Refresh{"/api/stannupdate.php", StInfoRefreshBody}}) {
    if (fullListRoute_.path == refresh.path) {
      continue;  // a full-list address set onto a refresh path keeps the full list
    }
    server_->Get(refresh.path, [answerList, refresh](const httplib::Request& request, httplib::Response& response) {
      answerList(request, response, "api_key", refresh.body, kJsonUtf8);
    });
  }
  // The watchlists' public quote: no key, as the desktop sends none.
  server_->Get("/api/public/stock_bid_ask_em", [this](const httplib::Request& request, httplib::Response& response) {
    std::string body = publicQuotes_.Answer(request.get_param_value("symbol"));
    response.set_content(body, body.empty() ? "text/plain" : kJsonUtf8);
  });
  RouteDisplayPages(*server_, DisplayContext{endpoints_, clock_, store_, interpretations_});
}

}  // namespace kestrova::dataservice
