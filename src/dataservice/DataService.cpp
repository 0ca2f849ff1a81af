#include "dataservice/DataService.h"

#include <algorithm>
#include <climits>

#include "common/TextHelpers.h"
#include "dataservice/http/AnnualSeasonRoute.h"
#include "dataservice/http/DelistRoute.h"
#include "dataservice/http/DisplayRoutes.h"
#include "dataservice/http/HttpServer.h"

namespace kestrova::dataservice {

namespace {

constexpr char kJsonAscii[] = "application/json";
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

// The public quote route's answer: one stock's answer as it is, many as an
// object by code; a keyless asker past the shared allowance is told so.
HttpResponse PublicQuoteResponse(PublicQuotes::Outcome outcome, const PublicQuotes::Bodies& bodies, bool many,
                                 const std::string& single) {
  if (outcome == PublicQuotes::Outcome::TooMany) {
    return HttpResponse{429, "too many new quote codes from this network: ask again in a minute", "text/plain"};
  }
  if (!many) {
    auto found = bodies.find(single);
    std::string body = found != bodies.end() ? found->second : std::string();
    return HttpResponse{200, body, body.empty() ? "text/plain" : kJsonUtf8};
  }
  std::string body = "{";
  for (const auto& [code, answer] : bodies) {
    body += (body.size() > 1 ? ",\"" : "\"") + code + "\":" + answer;
  }
  return HttpResponse{200, body + "}", kJsonUtf8};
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
                         // The shared queue keeps the bans.
                         .refusalsForBan = INT_MAX,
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
  forwarding->FollowBansOf(*shared);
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
      // Straight into the process's shared queue when there is one, so that a
      // batch nobody waits for any more leaves that queue unsent.
      publicQuotes_(
          endpoints_, options_.sharedPacer != nullptr ? *options_.sharedPacer : pacer_,
          PublicQuoteSettings{.freshFor = options_.quoteFreshFor,
                              .gatherWindow = options_.quoteGatherWindow,
                              .keylessCodesPerMinute = options_.keylessQuoteCodesPerMinute},
          [this](const std::string& code) { return board_.RecentQuote(code, options_.quoteBoardFreshFor); },
          pacingClock_),
      interpretations_(endpoints_, clock_, pacer_, store_, [this](const std::string& line) { Log(line); }) {
  ownPacer_->SetTimeOfDay(MarketTimeOfDay(clock_));
}

DataService::~DataService() {
  Stop();
}

void DataService::Log(const std::string& line) const {
  if (log_) {
    log_(line);
  }
}

std::string DataService::BaseUrl() const {
  bool ipv6 = options_.listenAddress.find(':') != std::string::npos;
  std::string host = ipv6 ? "[" + options_.listenAddress + "]" : options_.listenAddress;
  return "http://" + host + ":" + std::to_string(port_);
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
  CountStored();
  interpretations_.Start();
  publicQuotes_.Start();
  // The service may face a network: connections cost no thread, a client
  // slow to send its request is closed, bodies are refused unread, and
  // answers are generated whole (a Range header is not honoured).
  server_ = std::make_unique<HttpServer>(options_.httpLimits);
  // A keyed desktop on the LAN may use the slots kept back from strangers.
  server_->TrustWhen([this](const HttpRequest& request) {
    for (const auto& [name, value] : request.query) {
      if ((name == "api_key" || name == fullListRoute_.keyName) && DailyKeyAccepted(endpoints_, clock_.Now(), value)) {
        return true;
      }
    }
    return false;
  });
  Route();
  std::string listenError;
  port_ = server_->Start(options_.listenAddress, options_.port, listenError);
  if (port_ <= 0) {
    Log(listenError);
    server_.reset();
    port_ = 0;
    return false;
  }
  if (options_.autoRefresh) {
    refreshThread_ = std::thread([this] { RefreshLoop(); });
    factsThread_ = std::thread([this] { FactsLoop(); });
    announcementThread_ = std::thread([this] { AnnouncementLoop(); });
    delisting_.StartLoop(options_.lookInterval);
    annualSeason_.StartLoop(options_.lookInterval);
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
  publicQuotes_.Stop();
  delisting_.StopLoop();
  annualSeason_.StopLoop();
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
    server_->Stop();
  }
  started_ = false;
}

BoardListSource::Outcome DataService::RefreshNow() {
  BoardListSource::Outcome outcome = board_.Refresh();
  bool stored = outcome == BoardListSource::Outcome::Stored;
  if (stored) {
    CountStored();
  }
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

void DataService::CountStored() {
  // A new universe drops stocks from the done counts too.
  stocks_.store(store_.Count());
  facts_.Recount();
  announcements_.Recount();
}

ServiceProgress DataService::Progress() {
  ServiceProgress progress;
  // Counted where the work happens: the window thread that polls this never
  // waits for the store behind a long write.
  progress.stocks = stocks_.load();
  progress.factsDone = facts_.DoneCount();
  progress.announcementsDone = announcements_.DerivedCount();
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
  auto answerList = [this](const HttpRequest& request, HttpResponse& response, const std::string& keyName,
                           std::string (*body)(const std::vector<StockRow>&), const char* type) {
    if (!DailyKeyAccepted(endpoints_, clock_.Now(), request.Param(keyName))) {
      return;
    }
    std::vector<StockRow> rows = store_.Rows();
    if (rows.empty()) {
      return;
    }
    response.body = body(rows);
    response.type = type;
  };
  std::string keyName = fullListRoute_.keyName;
  server_->Get(fullListRoute_.path, [answerList, keyName](const HttpRequest& request, HttpResponse& response) {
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
    server_->Get(refresh.path, [answerList, refresh](const HttpRequest& request, HttpResponse& response) {
      answerList(request, response, "api_key", refresh.body, kJsonUtf8);
    });
  }
  // The watchlists' public quotes: "symbol" one stock (its answer), or
  // "symbols" a comma-separated list (an object of answers by code). They
  // may need the quote host, so the answer waits parked, holding no thread,
  // until the quotes came or the deadline passed (then empty; the desktop
  // does not ask East Money itself after this service answered).
  server_->GetDeferred(
      "/api/public/stock_bid_ask_em",
      [this](const HttpRequest& request, std::shared_ptr<HttpReply> reply) {
        QuoteAsker asker{request.clientAddress, DailyKeyAccepted(endpoints_, clock_.Now(), request.Param("api_key")),
                         request.fromLoopback};
        const bool many = std::ranges::any_of(request.query, [](const auto& pair) { return pair.first == "symbols"; });
        std::vector<std::string> codes =
            many ? SplitNonEmpty(request.Param("symbols")) : std::vector<std::string>{request.Param("symbol")};
        std::string single = many ? std::string() : codes.front();
        publicQuotes_.Ask(codes, asker, options_.quoteAnswerDeadline,
                          [reply, many, single](PublicQuotes::Outcome outcome, const PublicQuotes::Bodies& bodies) {
                            reply->Send(PublicQuoteResponse(outcome, bodies, many, single));
                          });
      },
      options_.quoteAnswerDeadline, HttpResponse{});
  RouteDisplayPages(*server_, DisplayContext{endpoints_, clock_, store_, interpretations_});
  RouteDelistCountdowns(*server_, endpoints_, clock_, store_);
  RouteAnnualSeason(*server_, endpoints_, clock_, store_);
}

}  // namespace kestrova::dataservice
