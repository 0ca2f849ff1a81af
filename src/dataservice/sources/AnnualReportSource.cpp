#include "dataservice/sources/AnnualReportSource.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "common/EastMoneyRequests.h"
#include "dataservice/sources/AnnouncementSource.h"
#include "rules/AnnualVerdicts.h"

namespace kestrova::dataservice {

namespace {

constexpr char kAppointmentsDay[] = "appointments_day";
constexpr char kForecastsAt[] = "forecasts_at";
constexpr char kFiguresDay[] = "figures_day";
constexpr char kRiskListsDay[] = "risk_lists_day";
// A list longer than this many pages of 500 is not believed.
constexpr int kRiskListPageCap = 20;

std::string TimeText(MarketTime t) {
  const DateTimeParts p = Split(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return text;
}

}  // namespace

int SeasonYear(MarketTime now) {
  return rules::AwaitedReportYear(BeijingDay(now));
}

std::chrono::minutes ForecastInterval(MarketTime now) {
  return Split(now).month <= 4 ? std::chrono::minutes(60) : std::chrono::minutes(24 * 60);
}

void AnnualReportSource::Log(const std::string& line) const {
  if (log_) {
    log_(line);
  }
}

bool AnnualReportSource::FetchBatch(AnnualReport report, const std::vector<std::string>& codes,
                                    const std::string& period, const StillWanted& running, RoundResult& result,
                                    bool& failed) {
  if (pacer_.Cancelled() || (running && !running())) {
    return false;
  }
  const ServiceRequest request = AnnualReportRequest(endpoints_, report, codes, period);
  const FetchResult answer = pacer_.PacedSend(request, running);
  ++result.requests;
  const std::string body = SuccessBody(answer);
  const AnnualBatch batch = body.empty() ? AnnualBatch{} : ReadAnnualBatch(report, body);
  if (batch.kind == AnswerKind::Failed) {
    ++result.failedBatches;
    failed = true;
    return !pacer_.Cancelled() && !pacer_.IsBanned(PacedHostOf(request.request.url));
  }
  if (batch.cutOff && codes.size() > 1) {
    const auto middle = codes.begin() + static_cast<std::ptrdiff_t>(codes.size() / 2);
    return FetchBatch(report, {codes.begin(), middle}, period, running, result, failed) &&
           FetchBatch(report, {middle, codes.end()}, period, running, result, failed);
  }
  // "No rows" stores nothing: nothing stored is ever taken back by an
  // answer that names no row of a stock.
  bool stored = true;
  switch (report) {
    case AnnualReport::Appointments:
      stored = batch.appointments.empty() || store_.StoreAppointments(batch.appointments);
      break;
    case AnnualReport::Forecasts:
      stored = batch.forecasts.empty() || store_.StoreForecastNotices(batch.forecasts);
      break;
    case AnnualReport::Express:
      stored = batch.express.empty() || store_.StoreExpressReports(batch.express);
      break;
    case AnnualReport::MainFigures:
    case AnnualReport::Equity:
      stored = batch.figures.empty() || store_.StoreAnnualFigures(batch.figures);
      break;
  }
  if (!stored) {
    failed = true;
    Log("annual season: store write failed: " + store_.LastError());
  }
  return true;
}

bool AnnualReportSource::FetchAll(AnnualReport report, const std::vector<std::string>& codes,
                                  const std::string& period, const StillWanted& running, RoundResult& result,
                                  bool& failed) {
  const std::size_t perBatch = AnnualBatchCodes(report);
  for (std::size_t first = 0; first < codes.size(); first += perBatch) {
    std::vector<std::string> batch(codes.begin() + static_cast<std::ptrdiff_t>(first),
                                   codes.begin() + static_cast<std::ptrdiff_t>(std::min(codes.size(), first + perBatch)));
    if (!FetchBatch(report, batch, period, running, result, failed)) {
      return false;
    }
  }
  return true;
}

bool AnnualReportSource::FetchFigures(const std::string& today, const std::string& period,
                                      const StillWanted& running, bool force, RoundResult& result) {
  const std::string dayMark = today + "|" + period;
  if (!force && store_.AnnualMeta(kFiguresDay) == dayMark) {
    return true;
  }
  // Out: the appointment names the day it came, or the facts' latest report
  // is that year's annual report.
  const std::string annualName = period.substr(0, 4) + "年报";
  const auto appointments = store_.AppointmentsOf(period);
  const auto stored = store_.AnnualFiguresOf(period);
  std::vector<std::string> mainWanted;
  std::vector<std::string> equityWanted;
  for (const StockRow& stock : store_.Rows()) {
    auto a = appointments.find(stock.stockid);
    if ((a == appointments.end() || a->second.published.empty()) && stock.finReport != annualName) {
      continue;
    }
    auto f = stored.find(stock.stockid);
    if (f == stored.end() || !f->second.netProfit) {
      mainWanted.push_back(stock.stockid);
    }
    if (f == stored.end() || !f->second.netAssets) {
      equityWanted.push_back(stock.stockid);
    }
  }
  if (mainWanted.empty() && equityWanted.empty()) {
    return true;
  }
  result.figuresAsked = true;
  bool failed = false;
  const bool goOn = FetchAll(AnnualReport::MainFigures, mainWanted, period, running, result, failed) &&
                    FetchAll(AnnualReport::Equity, equityWanted, period, running, result, failed);
  // Asked again tomorrow, whether the data center had them yet or not: a
  // report just out may take days to reach its figures.
  if (goOn || failed) {
    store_.SetAnnualMeta(kFiguresDay, dayMark);
  }
  return goOn;
}

bool AnnualReportSource::FetchRiskLists(const std::string& today, const StillWanted& running, RoundResult& result,
                                        bool& failed) {
  result.riskListsAsked = true;
  std::map<std::string, std::set<std::string>> listsByCode;
  bool complete = true;
  for (const RiskListName& list : kSeasonRiskLists) {
    for (int page = 1, pages = 1; page <= pages; ++page) {
      if (pacer_.Cancelled() || (running && !running())) {
        return false;
      }
      const ServiceRequest request = DelistRiskListRequest(endpoints_, list.code, page);
      const FetchResult answer = pacer_.PacedSend(request, running);
      ++result.riskListRequests;
      const std::string body = SuccessBody(answer);
      const RiskListPage read = body.empty() ? RiskListPage{} : ReadRiskListPage(body);
      if (read.kind == AnswerKind::Failed || read.pages > kRiskListPageCap) {
        ++result.failedRiskLists;
        complete = false;
        if (pacer_.Cancelled() || pacer_.IsBanned(PacedHostOf(request.request.url))) {
          return false;
        }
        break;
      }
      for (const std::string& code : read.codes) {
        listsByCode[code].insert(list.code);
      }
      pages = read.pages;
    }
  }
  if (!complete) {
    failed = true;
    return true;
  }
  if (!store_.ReplaceRiskLists(listsByCode)) {
    failed = true;
    Log("annual season: store write failed: " + store_.LastError());
    return true;
  }
  store_.SetAnnualMeta(kRiskListsDay, today);
  return true;
}

AnnualReportSource::RoundResult AnnualReportSource::RunRound(const StillWanted& running, bool force) {
  std::lock_guard lock(roundMutex_);
  RoundResult result;
  const MarketTime now = clock_.Now();
  if (!force && failedAt_ && now >= *failedAt_ && now - *failedAt_ < kRetryAfter) {
    return result;
  }
  const std::vector<std::string> codes = store_.UniverseCodes();
  if (codes.empty()) {
    return result;
  }
  const std::string today = BeijingDay(now);
  const std::string period = AnnualPeriod(SeasonYear(now));
  std::optional<MarketTime> forecastsAt = ParseDateTime(store_.AnnualMeta(kForecastsAt));
  const bool appointmentsDue = force || store_.AnnualMeta(kAppointmentsDay) != today + "|" + period;
  const bool forecastsDue = force || !forecastsAt || now < *forecastsAt || now - *forecastsAt >= ForecastInterval(now);
  bool failed = false;
  bool goOn = true;
  if (appointmentsDue) {
    result.appointmentsAsked = true;
    bool appointmentsFailed = false;
    goOn = FetchAll(AnnualReport::Appointments, codes, period, running, result, appointmentsFailed);
    if (goOn && !appointmentsFailed) {
      store_.SetAnnualMeta(kAppointmentsDay, today + "|" + period);
    }
    failed = failed || appointmentsFailed || !goOn;
  }
  if (goOn && (force || store_.AnnualMeta(kRiskListsDay) != today)) {
    bool listsFailed = false;
    goOn = FetchRiskLists(today, running, result, listsFailed);
    failed = failed || listsFailed || !goOn;
  }
  if (goOn) {
    goOn = FetchFigures(today, period, running, force, result);
    failed = failed || !goOn;
  }
  if (goOn && forecastsDue) {
    result.forecastsAsked = true;
    bool forecastsFailed = false;
    goOn = FetchAll(AnnualReport::Forecasts, codes, period, running, result, forecastsFailed) &&
           FetchAll(AnnualReport::Express, codes, period, running, result, forecastsFailed);
    if (goOn && !forecastsFailed) {
      store_.SetAnnualMeta(kForecastsAt, TimeText(now));
    }
    failed = failed || forecastsFailed || !goOn;
  }
  failedAt_ = failed ? std::optional<MarketTime>(now) : std::nullopt;
  if (result.requests > 0) {
    Log("annual season " + period + ": " + std::to_string(codes.size()) + " stocks, " +
        std::to_string(result.requests) + " requests" +
        (result.failedBatches ? ", " + std::to_string(result.failedBatches) + " batches failed (stored rows kept)"
                              : std::string()));
  }
  return result;
}

void AnnualReportSource::StartLoop(std::chrono::milliseconds lookInterval) {
  if (loop_.joinable()) {
    return;
  }
  loopStopping_ = false;
  loop_ = std::thread([this, lookInterval] {
    std::unique_lock lock(loopMutex_);
    while (!loopStopping_) {
      lock.unlock();
      RunRound([this] {
        std::lock_guard stopLock(loopMutex_);
        return !loopStopping_;
      });
      lock.lock();
      loopWake_.wait_for(lock, lookInterval, [this] { return loopStopping_; });
    }
  });
}

void AnnualReportSource::StopLoop() {
  {
    std::lock_guard lock(loopMutex_);
    loopStopping_ = true;
  }
  loopWake_.notify_all();
  pacer_.Wake();
  if (loop_.joinable()) {
    loop_.join();
  }
}

}  // namespace kestrova::dataservice
