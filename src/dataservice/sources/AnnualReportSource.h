#pragma once
// The inputs of the annual-report season for every stock of the ST universe,
// from the data center through the paced queue: the appointed dates once a
// day, the forecasts and express reports hourly from January to April and
// daily otherwise, each in batches of stocks of one period; the annual
// report's own figures for the stocks whose report is out and whose figures
// are not stored yet, at most once a day; with the appointed dates, the
// delisting-risk lists each stock is on. What comes is
// stored as it comes; a failed or empty answer leaves the stored rows as
// they were, and the round is asked again after a rest.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/HostPacer.h"
#include "dataservice/sources/AnnualReportAnswers.h"
#include "dataservice/store/DataStore.h"

namespace kestrova::dataservice {

// The year whose annual report the season around `now` is about: until May
// the year before (its report and the exchange's decisions on it), from
// June on the current one (its appointed dates come in December).
int SeasonYear(MarketTime now);
// How long the forecasts and express reports stand: an hour from January to
// April, a day otherwise.
std::chrono::minutes ForecastInterval(MarketTime now);

class AnnualReportSource {
 public:
  using Logger = std::function<void(const std::string&)>;
  using StillWanted = HostPacer::StillWanted;

  AnnualReportSource(const Endpoints& endpoints, HostPacer& pacer, DataStore& store, const Clock& clock, Logger log)
      : endpoints_(endpoints), pacer_(pacer), store_(store), clock_(clock), log_(std::move(log)) {}
  ~AnnualReportSource() { StopLoop(); }
  AnnualReportSource(const AnnualReportSource&) = delete;
  AnnualReportSource& operator=(const AnnualReportSource&) = delete;

  struct RoundResult {
    bool appointmentsAsked = false;
    bool forecastsAsked = false;
    bool figuresAsked = false;
    int requests = 0;
    int failedBatches = 0;  // batches that got no usable answer: their stored rows stay
    bool riskListsAsked = false;
    int riskListRequests = 0;
    int failedRiskLists = 0;  // lists without a usable answer: the day's set is not replaced
  };
  // Asks what is due (everything with `force`) for the stocks of the
  // universe, on the calling thread.
  RoundResult RunRound(const StillWanted& running = {}, bool force = false);

  void StartLoop(std::chrono::milliseconds lookInterval);
  void StopLoop();

  static constexpr std::chrono::minutes kRetryAfter{10};

 private:
  // One report for `codes`, in halves when the page was cut off; false when
  // the round must stop (the family is banned, or shutdown).
  bool FetchBatch(AnnualReport report, const std::vector<std::string>& codes, const std::string& period,
                  const StillWanted& running, RoundResult& result, bool& failed);
  bool FetchAll(AnnualReport report, const std::vector<std::string>& codes, const std::string& period,
                const StillWanted& running, RoundResult& result, bool& failed);
  // The annual figures of the stocks whose report is out and whose figures
  // are not stored yet; false when the round must stop.
  bool FetchFigures(const std::string& today, const std::string& period, const StillWanted& running, bool force,
                    RoundResult& result);
  // The delisting-risk lists, every page of each; the stored set is
  // replaced only when every list answered. False when the round must stop.
  bool FetchRiskLists(const std::string& today, const StillWanted& running, RoundResult& result, bool& failed);
  void Log(const std::string& line) const;

  const Endpoints& endpoints_;
  HostPacer& pacer_;
  DataStore& store_;
  const Clock& clock_;
  Logger log_;

  std::mutex roundMutex_;
  std::optional<MarketTime> failedAt_;

  std::mutex loopMutex_;
  std::condition_variable loopWake_;
  bool loopStopping_ = false;
  std::thread loop_;
};

}  // namespace kestrova::dataservice
