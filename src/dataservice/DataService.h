#pragma once
// The data service: answers the desktop's list requests over HTTP from its
// own store, and keeps the store current from public data on its own paced
// queue. Runs standalone (kestrova-dataservice) or inside another process.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "common/WebFetch.h"
#include "dataservice/sources/BoardListSource.h"
#include "dataservice/sources/AnnouncementSource.h"
#include "dataservice/store/DataStore.h"
#include "dataservice/sources/DelistSource.h"
#include "dataservice/sources/AnnualReportSource.h"
#include "dataservice/sources/FactsSource.h"
#include "dataservice/http/HttpServer.h"
#include "dataservice/sources/PublicQuotes.h"
#include "dataservice/interpretation/InterpretationWriter.h"
#include "dataservice/sources/RefreshPlan.h"
#include "dataservice/http/ServiceAnswers.h"


namespace kestrova::dataservice {

struct DataServiceOptions {
  std::filesystem::path dataDir;        // holds dataservice.db
  std::string listenAddress = "127.0.0.1";
  int port = 0;                         // 0: a free port
  bool autoRefresh = true;              // the refresh thread; tests drive RefreshNow()
  PacingSettings pacing;                // East Money hosts, when the service has a queue of its own
  // The East Money queue of the process the service runs in (the desktop's):
  // one queue per host per process, so the service's requests and the
  // desktop's never reach one host at once. Must outlive the service.
  HostPacer* sharedPacer = nullptr;
  std::chrono::milliseconds refreshInterval{std::chrono::seconds(30)};
  FactsSettings facts;                  // the daily company facts round
  // How long a public quote answers every desktop that asks for the stock.
  std::chrono::milliseconds quoteFreshFor{std::chrono::seconds(3)};
  // How long a public quote request waits parked for the quote host (under
  // the desktop's 5 s time-out); an asker still waiting then gets the empty
  // answer, and a code nobody waits for any more is not fetched.
  std::chrono::milliseconds quoteAnswerDeadline{std::chrono::seconds(3)};
  // Codes asked within this window go to the quote host in one request.
  std::chrono::milliseconds quoteGatherWindow{std::chrono::milliseconds(200)};
  // A stock of the ST board is answered from the board's last read while it
  // is at most this old (it is read every 30 s in trading hours).
  std::chrono::milliseconds quoteBoardFreshFor{std::chrono::seconds(45)};
  // Codes fetched for askers without the day's key from other machines, in
  // all, a minute ([pacing] keyless_quote_codes_per_minute).
  int keylessQuoteCodesPerMinute = 10;
  HttpLimits httpLimits;                // the server's connection and body limits
  FetchLimits fetchLimits;              // of every outgoing request (tests add a CA file)
  // How often each of the service's threads looks at its schedule (a
  // benchmark on a fast-running clock looks more often).
  std::chrono::milliseconds lookInterval{std::chrono::seconds(1)};
};

// How far the service got since it started: a desktop that runs it inside
// shows this in its status bar while the list fills.
struct ServiceProgress {
  int stocks = 0;               // stocks in the universe; 0 until the board came
  int factsDone = 0;            // stocks whose company facts are in for today
  int announcementsDone = 0;    // stocks whose announcement cells are derived today
  bool boardAnswered = false;   // the quote host gave a complete board since the start
  int boardFailuresInRow = 0;   // board requests in a row that got no usable answer
  bool boardUnreachable = false;  // the last board request reached no host at all
};

class DataService {
 public:
  using Logger = std::function<void(const std::string&)>;

  DataService(Endpoints endpoints, const Clock& clock, DataServiceOptions options, Logger log = {});
  ~DataService();
  DataService(const DataService&) = delete;
  DataService& operator=(const DataService&) = delete;

  // Opens the store, binds and starts answering (and refreshing). False with
  // a log line when the store cannot be opened or the address not bound.
  bool Start();
  // Stops answering and refreshing; a request on the line is cut. Idempotent.
  void Stop();

  int Port() const { return port_; }
  // "http://address:port"
  std::string BaseUrl() const;

  // One board refresh now, on the calling thread.
  BoardListSource::Outcome RefreshNow();

  // Waits until `count` refreshes in all have ended; false at the deadline.
  bool WaitForRefreshes(int count, std::chrono::milliseconds timeout);
  // The current interval of the refresh schedule (stretched by failures).
  std::chrono::milliseconds RefreshInterval();

  ServiceProgress Progress();

  // One company facts round now, on the calling thread (the facts thread's
  // job; tests call it).
  FactsSource::RoundResult FactsNow();
  // Announcements (DataServiceAnnouncements.cpp), on the calling thread:
  // derives up to `maxStocks` stocks not derived today (0: all), and fetches
  // today's announcements of the universe for the feed.
  AnnouncementSource::RoundResult AnnouncementRoundNow(int maxStocks = 0);
  AnnouncementSource::FeedOutcome AnnouncementFeedNow();

  const DataStore& Store() const { return store_; }
  DataStore& Store() { return store_; }
  const HostPacer& Pacer() const { return pacer_; }
  // The delisting countdowns' daily pass (tests run it with RunPass).
  DelistSource& Delisting() { return delisting_; }
  // The annual-report season's inputs (tests run it with RunRound).
  AnnualReportSource& AnnualSeason() { return annualSeason_; }
  // Announcement interpretations, written on a worker of their own.
  InterpretationWriter& Interpretations() { return interpretations_; }

 private:
  void Route();
  void RefreshLook();
  void FactsLook();
  void AnnouncementLook();
  void RefreshLoop();
  void Log(const std::string& line) const;
  void AnnouncementLoop();
  void RouteAnnouncements();
  bool StopRequested();

  Endpoints endpoints_;
  const Clock& clock_;
  DataServiceOptions options_;
  Logger log_;
  FullListRoute fullListRoute_;

  WebFetch web_;
  SteadyPacingClock pacingClock_;
  // With a shared queue, the service's own one only forwards into it, so
  // Stop can take back the service's waiting requests without cancelling
  // the desktop's.
  std::unique_ptr<HostPacer> ownPacer_;
  HostPacer& pacer_;
  DataStore store_;
  BoardListSource board_;
  std::mutex planMutex_;
  std::condition_variable refreshed_;
  RefreshPlan plan_;
  int refreshesEnded_ = 0;
  bool boardAnswered_ = false;
  bool boardUnreachable_ = false;
  // Stocks in the universe, counted when it is opened or replaced.
  std::atomic<int> stocks_{0};
  void CountStored();

  std::unique_ptr<HttpServer> server_;
  std::thread refreshThread_;
  std::mutex stopMutex_;
  std::condition_variable stopWake_;
  bool stopping_ = false;
  bool started_ = false;
  int port_ = 0;

  FactsSource facts_;
  PublicQuotes publicQuotes_;
  InterpretationWriter interpretations_;
  std::thread factsThread_;
  void FactsLoop();
  AnnouncementSource announcements_{endpoints_, pacer_, store_, clock_};
  std::mutex announcementMutex_;  // one round or feed fetch at a time
  std::thread announcementThread_;
  // The announcement schedule, kept by its thread.
  std::optional<MarketTime> lastFeed_;
  std::optional<MarketTime> nextRound_;
  DelistSource delisting_{endpoints_, pacer_, store_, clock_, [this](const std::string& line) { Log(line); }};
  AnnualReportSource annualSeason_{endpoints_, pacer_, store_, clock_,
                                   [this](const std::string& line) { Log(line); }};
};


}  // namespace kestrova::dataservice
