#include "dataservice/sources/DelistSource.h"

#include <algorithm>
#include <map>
#include <set>

#include "dataservice/sources/AnnouncementSource.h"
#include "dataservice/sources/BoardListSource.h"
#include "dataservice/sources/CompanyRuns.h"
#include "dataservice/sources/DelistMarketData.h"
#include "rules/Boards.h"

namespace kestrova::dataservice {

using rules::AdvanceRuns;
using rules::CountRuns;
using rules::Counted;
using rules::DelistBoard;
using rules::DelistBoardOf;
using rules::DelistDay;
using rules::DelistRuns;
using rules::NearAFloor;
using rules::ValueFloorYuan;

namespace {

using namespace std::chrono_literals;

bool IsWeekday(int weekday) {
  return weekday >= 1 && weekday <= 5;
}

std::optional<MarketTime> DayStart(const std::string& day) {
  std::optional<MarketTime> t = ParseDateTime(day);
  return t ? std::optional<MarketTime>(std::chrono::floor<std::chrono::days>(*t)) : std::nullopt;
}

}  // namespace

std::string LastCloseDay(MarketTime now) {
  DateTimeParts p = Split(now);
  if (IsWeekday(p.weekday) && InTimeWindow(now, "15:05", "24:00")) {
    return BeijingDay(now);
  }
  MarketTime day = std::chrono::floor<std::chrono::days>(now);
  for (int i = 0; i < 7; ++i) {
    day -= std::chrono::days(1);
    if (IsWeekday(Split(day).weekday)) {
      break;
    }
  }
  return BeijingDay(day);
}

bool QuotesSettled(MarketTime now) {
  return !(IsWeekday(Split(now).weekday) && InTimeWindow(now, "09:00", "15:05"));
}

int WeekdaysBetween(const std::string& a, const std::string& b) {
  std::optional<MarketTime> from = DayStart(a);
  std::optional<MarketTime> to = DayStart(b);
  if (!from || !to || *to <= *from) {
    return 0;
  }
  int count = 0;
  // A year is far more than any gap worth telling apart.
  for (MarketTime day = *from + std::chrono::days(1); day < *to && count < 400; day += std::chrono::days(1)) {
    count += IsWeekday(Split(day).weekday) ? 1 : 0;
  }
  return count;
}

void DelistSource::Log(const std::string& line) const {
  if (log_) {
    log_(line);
  }
}

bool DelistSource::Due(MarketTime now) {
  if (!QuotesSettled(now)) {
    return false;
  }
  std::lock_guard lock(stateMutex_);
  if (failedAt_ && now >= *failedAt_ && now - *failedAt_ < kRetryAfter) {
    return false;
  }
  if (!checkedCloseDay_) {
    checkedCloseDay_ = store_.DelistCheckedCloseDay();
  }
  return *checkedCloseDay_ < LastCloseDay(now);
}

DelistSource::PassResult DelistSource::RunPass(const StillWanted& running) {
  std::lock_guard passLock(passMutex_);
  const DelistSettings& settings = endpoints_.delisting;
  const MarketTime now = clock_.Now();
  const std::string closeDay = LastCloseDay(now);
  auto stillRunning = [&running] { return !running || running(); };
  PassResult result;
  auto failed = [&](const std::string& what) {
    std::lock_guard lock(stateMutex_);
    failedAt_ = now;
    result.outcome = Outcome::BoardFailed;
    Log("delisting countdowns: " + what + " did not come whole; asked again in 10 minutes");
    return result;
  };

  std::vector<BoardQuote> board;
  BoardListSource::Outcome read = BoardListSource::ReadAllPages(
      pacer_,
      [&](int pageIndex) {
        ++result.boardRequests;
        return MarketBoardRequest(endpoints_, pageIndex);
      },
      kMaxMarketPages, board, running);
  if (!stillRunning()) {
    return result;
  }
  if (read != BoardListSource::Outcome::Stored) {
    return failed("the market board");
  }

  // The day the board's closes belong to: the latest quote time on it (on
  // a holiday every quote is older than the day the clock says).
  std::string tradingDay;
  for (const BoardQuote& q : board) {
    if (q.price && q.quoteUnixSeconds) {
      tradingDay = std::max(tradingDay, QuoteDay(*q.quoteUnixSeconds));
    }
  }
  if (tradingDay.empty()) {
    tradingDay = closeDay;
  }
  const std::string counted = store_.DelistCountedDay();
  auto markChecked = [&] {
    std::lock_guard lock(stateMutex_);
    checkedCloseDay_ = closeDay;
    failedAt_.reset();
  };
  if (!counted.empty() && tradingDay <= counted) {
    store_.MarkDelistChecked(closeDay);
    markChecked();
    result.outcome = Outcome::NoNewDay;
    result.countedDay = counted;
    return result;
  }
  result.rebuilt = counted.empty() || WeekdaysBetween(counted, tradingDay) > 0;

  std::map<std::string, DelistRecord> before;
  for (DelistRecord& r : store_.DelistRecords()) {
    before.emplace(r.code, std::move(r));
  }
  // The stocks whose runs are rebuilt this pass need their share histories.
  std::set<std::string> rebuilding;
  for (const BoardQuote& q : board) {
    const DelistBoard kind = DelistBoardOf(q.code);
    auto old = before.find(q.code);
    const bool rebuild = result.rebuilt || (old != before.end() && old->second.needsRebuild);
    const std::optional<double> close = q.price ? q.price : q.previousClose;
    if (Counted(kind) && rebuild && NearAFloor(DelistDay{close, q.marketValueYuan}, ValueFloorYuan(kind, settings), settings)) {
      rebuilding.insert(q.code);
    }
  }
  std::optional<Companies> companies = ReadCompanies(board, rebuilding, result, running);
  if (!stillRunning()) {
    return result;
  }
  if (!companies) {
    return failed("the B shares' companies");
  }
  const int klineDays = DelistKlineDays(settings);
  std::vector<DelistRecord> records;
  records.reserve(board.size());
  int withRun = 0;
  for (const BoardQuote& q : board) {
    const DelistBoard kind = DelistBoardOf(q.code);
    if (kind == DelistBoard::Other || companies->countedUnderA.contains(q.code)) {
      continue;  // not listed here, or a B share counted with its company's A share
    }
    auto old = before.find(q.code);
    const Company company = companies->Of(q, tradingDay, settings);

    DelistRecord r;
    r.code = q.code;
    r.name = q.name;
    // A suspended stock keeps its last close and value.
    r.close = company.today.close ? company.today.close
              : q.previousClose   ? q.previousClose
              : old != before.end() ? old->second.close
                                    : std::nullopt;
    r.valueYuan = company.today.valueYuan ? company.today.valueYuan
                  : q.marketValueYuan && !company.lines.hasB ? q.marketValueYuan
                  : old != before.end()                      ? old->second.valueYuan
                                                             : std::nullopt;
    if (!Counted(kind)) {
      records.push_back(std::move(r));
      continue;
    }
    const double floor = ValueFloorYuan(kind, settings);
    const bool known = old != before.end() && !old->second.needsRebuild;
    auto notKnown = [&](const std::string& reason) {
      r.needsRebuild = true;
      r.unreadReason = reason;
      r.runs = old != before.end() ? old->second.runs : DelistRuns{};
      r.runs.unread = true;
    };
    if (!company.unread.empty()) {
      notKnown(company.unread);
    } else if (!result.rebuilt && known) {
      r.runs = AdvanceRuns(old->second.runs, company.today, floor, settings);
    } else if (!result.rebuilt && old == before.end()) {
      r.runs = AdvanceRuns({}, company.today, floor, settings);  // a new listing: its first day
    } else if (NearAFloor(DelistDay{r.close, r.valueYuan}, floor, settings)) {
      CompanyLines lines = company.lines;
      auto klines = [&](const std::string& code) -> std::optional<std::vector<KlineClose>> {
        ++result.klineRequests;
        FetchResult answer = pacer_.PacedSend(DelistKlineRequest(endpoints_, code, klineDays), running);
        bool readKlines = false;
        std::vector<KlineClose> days = ReadKlineCloses(SuccessBody(answer), readKlines);
        return readKlines ? std::optional(std::move(days)) : std::nullopt;
      };
      if (lines.hasA) {
        lines.aKlines = klines(q.code);
      }
      if (lines.hasB && stillRunning()) {
        lines.bKlines = klines(company.bCode);
      }
      if (!stillRunning()) {
        return result;
      }
      RebuiltRuns rebuilt = RebuildCompanyRuns(lines, tradingDay, company.today, company.todayShares, floor, settings);
      if (rebuilt.runs.unread) {
        notKnown(rebuilt.unread);  // the old runs stand, shown as not known, until the next pass asks again
      } else {
        r.runs = rebuilt.runs;
      }
    }
    withRun += r.runs.faceDays > 0 || r.runs.valueDays > 0 ? 1 : 0;
    records.push_back(std::move(r));
  }
  if (!store_.ReplaceDelistRecords(records, tradingDay, closeDay)) {
    result.outcome = Outcome::StoreFailed;
    Log("delisting countdowns: store write failed: " + store_.LastError());
    std::lock_guard lock(stateMutex_);
    failedAt_ = now;
    return result;
  }
  markChecked();
  result.outcome = Outcome::Counted;
  result.countedDay = tradingDay;
  Log("delisting countdowns: " + tradingDay + " counted" + (result.rebuilt ? " (rebuilt from K-lines)" : "") + ", " +
      std::to_string(records.size()) + " stocks, " + std::to_string(withRun) + " with a run, " +
      std::to_string(result.boardRequests) + " board pages, " + std::to_string(result.klineRequests) +
      " K-line requests, " + std::to_string(result.dataCenterRequests) + " data-center requests");
  return result;
}

void DelistSource::StartLoop(std::chrono::milliseconds lookInterval) {
  if (loop_.joinable()) {
    return;
  }
  loopStopping_ = false;
  loop_ = std::thread([this, lookInterval] {
    std::unique_lock lock(loopMutex_);
    while (!loopStopping_) {
      lock.unlock();
      if (Due(clock_.Now())) {
        RunPass([this] {
          std::lock_guard stopLock(loopMutex_);
          return !loopStopping_;
        });
      }
      lock.lock();
      loopWake_.wait_for(lock, lookInterval, [this] { return loopStopping_; });
    }
  });
}

void DelistSource::StopLoop() {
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
