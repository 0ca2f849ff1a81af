#include "watchlist/WatchPolling.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "common/BatchQuotes.h"
#include "common/EastMoneyRequests.h"
#include "common/HostPacer.h"
#include "common/MarketTime.h"
#include "common/TextHelpers.h"
#include "lines/ProgramApiRequests.h"
#include "shell/Platform.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "watchlist/WatchFormControls.h"

namespace kestrova {

using namespace watchform;

namespace {

constexpr std::chrono::milliseconds kBeforeSave{50};

// Not even a connection to the program's host: no service there to have
// asked for the quotes. A connection that was made (and then cut, or left
// without an answer) reached a service that may have queued the request.
bool NoServiceReached(const FetchResult& result) {
  return result.status == 0 && !result.droppedByPeer && !result.silent;
}

}  // namespace

void WatchPolling::OnMonitorClicked() {
  if (form_.Checked(kMonitorCheck)) {
    StartMonitoring();
  } else {
    StopMonitoring();
  }
}

void WatchPolling::StartMonitoring() {
  if (gate_ && !gate_()) {
    StopMonitoring();
    return;
  }
  form_.SetChecked(kMonitorCheck, true);
  form_.SetCaption(kMonitorCheck, kMonitorOnCaption);
  monitoring_.store(true);
  timer_.Start(IntervalUsed(), [this] { Tick(); });
  Tick();
}

void WatchPolling::StopMonitoring() {
  monitoring_.store(false);
  timer_.Stop();
  form_.SetChecked(kMonitorCheck, false);
  form_.SetCaption(kMonitorCheck, kMonitorOffCaption);
}

bool WatchPolling::Tick() {
  bool idle = false;
  if (!monitoring_.load() || !roundRunning_.compare_exchange_strong(idle, true)) {
    return false;  // a round that outlasts the interval is not joined by another
  }
  if (!services_.workers.Start("watchlist round", [this] {
        PollRound();
        roundRunning_.store(false);
      })) {
    roundRunning_.store(false);
    return false;
  }
  return true;
}

std::chrono::milliseconds WatchPolling::IntervalUsed() {
  std::string typed = TrimCopy(form_.Text(kIntervalEdit));
  double minutes = NumberOfText(typed);
  double used = std::clamp(minutes, kLeastIntervalMinutes, kMostIntervalMinutes);
  if (used != minutes) {
    form_.SetText(kIntervalEdit, ShortestDecimal(used));
  }
  return std::chrono::milliseconds(std::llround(used * 60000.0));
}

std::map<std::string, WatchQuote> WatchPolling::FetchQuotes(const std::vector<std::string>& codes) {
  // The program's own host is not East Money's: it is asked directly, once
  // for every code of the round (a list past one ask's codes in several).
  std::map<std::string, WatchQuote> quotes;
  for (std::size_t first = 0; first < codes.size(); first += kPublicQuoteCodesPerAsk) {
    std::vector<std::string> part(codes.begin() + static_cast<std::ptrdiff_t>(first),
                                  codes.begin() + static_cast<std::ptrdiff_t>(
                                                      std::min(codes.size(), first + kPublicQuoteCodesPerAsk)));
    FetchResult served = Send(services_.web, PublicQuotesRequest(lines_, part));
    if (NoServiceReached(served)) {
      quotes.merge(FallbackQuotes({codes.begin() + static_cast<std::ptrdiff_t>(first), codes.end()}));
      return quotes;
    }
    // The service answered: with quotes, with a refusal (its quote source is
    // banned), or with nothing by its deadline, its own request for them
    // already queued. Asking East Money again from here would be a second
    // request from the same address, or one to a banned family.
    quotes.merge(ReadPublicQuotes(SuccessBody(served)));
  }
  return quotes;
}

std::map<std::string, WatchQuote> WatchPolling::FallbackQuotes(const std::vector<std::string>& codes) {
  std::map<std::string, WatchQuote> quotes;
  const std::string host = PacedHostOf(services_.endpoints.quoteBase);
  for (const std::vector<std::string>& group : BatchQuoteGroups(codes)) {
    // A refused family gets nothing until its ban ends, not even the queue's
    // held-back answer.
    if (!monitoring_.load() || services_.eastMoney.IsBanned(host)) {
      break;
    }
    FetchResult answer = services_.eastMoney.PacedSend(BatchQuoteRequest(services_.endpoints, group),
                                                       [this] { return monitoring_.load(); });
    for (const auto& [code, batch] : ReadBatchQuotes(SuccessBody(answer))) {
      if (std::optional<WatchQuote> quote = FallbackWatchQuote(batch)) {
        quotes.emplace(code, std::move(*quote));
      }
    }
  }
  return quotes;
}

void WatchPolling::PollRound() {
  // Rows are found by code when written, so a sort during the round writes
  // every quote into its own stock's row; a code the file holds twice is
  // asked once and fills both rows.
  std::vector<std::string> codes = list_.Codes();
  const bool hadRows = !codes.empty();
  std::set<std::string> seen;
  std::erase_if(codes, [&seen](const std::string& code) { return !seen.insert(code).second; });
  std::map<std::string, WatchQuote> quotes;
  if (!codes.empty()) {
    quotes = FetchQuotes(codes);
  }
  for (const std::string& code : codes) {
    if (!monitoring_.load()) {
      break;
    }
    auto quote = quotes.find(code);
    if (quote == quotes.end()) {
      continue;
    }
    list_.EditRowsByCode(code, [&](WatchList::RowEditor& row) {
      row.Write(watch::kColPrice, quote->second.priceText);
      row.Write(watch::kColChange, quote->second.changeText + "%");
      row.Write(watch::kColTurnover, quote->second.turnoverText);
    });
    CheckAlerts(code, quote->second.price);
  }
  if (!monitoring_.load()) {
    return;
  }
  EndRound(hadRows);
}

void WatchPolling::ScheduledRound() {
  savesFile_.store(false);
  monitoring_.store(true);
  PollRound();
  monitoring_.store(false);
}

void WatchPolling::EndRound(bool hadRows) {
  MarketTime now = services_.clock.Now();
  if (hadRows && savesFile_.load()) {
    services_.platform.PumpingDelay(kBeforeSave);
    records_.SaveWatchFile();
    form_.SetCaption(kCaption, std::string(kCaptionBase) + "     - 最后更新时间:" +
                                   FormatDateTime(now, 1, 0, HourMode::TwentyFourHour));
  }
  if (!InTimeWindow(now, "09:15", "15:01") && monitoring_.load()) {
    records_.SortByMark();
    StopMonitoring();
  }
}

void WatchPolling::CheckAlerts(const std::string& code, double price) {
  // Each row of the code has its own alert prices and alerted mark.
  std::vector<std::string> texts;
  list_.EditRowsByCode(code, [&](WatchList::RowEditor& row) {
    double alert1 = NumberOfText(row.Cell(watch::kColAlert1));
    double alert2 = NumberOfText(row.Cell(watch::kColAlert2));
    double alert3 = NumberOfText(row.Cell(watch::kColAlert3));
    int level = AlertLevel(price, alert1, alert2, alert3);
    if (level == 0 || row.Alerted()) {
      return;
    }
    double levelPrice = level == 3 ? alert3 : level == 2 ? alert2 : alert1;
    texts.push_back(AlertText(level, row.Cell(watch::kColName), price, levelPrice, row.Cell(watch::kColRemark)));
    row.SetAlerted();
  });
  for (const std::string& text : texts) {
    Alert(code, text);
  }
}

void WatchPolling::Alert(const std::string& code, const std::string& text) {
  services_.shell.AppendLog(text);
  if (form_.Checked(kSoundCheck)) {
    notifier_.PlayAndShow(AlertClip::C, false, {code, text});
  }
  if (form_.Checked(kFeishuCheck)) {
    std::string response = notifier_.SendFeishu(text);
    if (response.find("success") == std::string::npos) {
      services_.shell.AppendLog(response);
    }
  }
}

void WatchPolling::ShowRowTexts(WatchList::RowId id) {
  std::optional<WatchRow> row = list_.RowById(id);
  if (!row) {
    return;
  }
  const std::string code = row->Code();
  if (!row->Code().empty()) {
    std::string distance = DistanceText(row->Cell(watch::kColPrice), row->Cell(watch::kColAlert1));
    form_.SetCaption(kStatusBar1, row->Cell(watch::kColName) + "的最新价 " + distance + " ");
  }
  // The K-line request waits its turn on the history host; the window never
  // waits for it.
  services_.workers.Start("moving averages", [this, code] {
    form_.SetCaption(kStatusBar2, MovingAverageText(MovingAverages(code)));
  });
}

MovingAverageSet WatchPolling::MovingAverages(const std::string& code) {
  std::string body =
      SuccessBody(services_.eastMoney.PacedSend(KlineHistoryRequest(services_.endpoints, code, services_.clock.Now())));
  return MovingAveragesOfKlines(body);
}

}  // namespace kestrova
