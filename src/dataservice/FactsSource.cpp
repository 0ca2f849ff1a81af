#include "dataservice/FactsSource.h"

#include <array>
#include <cstdio>

#include "common/TextHelpers.h"
#include "dataservice/FactAnswers.h"
#include "dataservice/FactRequests.h"

namespace kestrova::dataservice {

namespace {

constexpr std::array<FactPart, 6> kPartsInOrder{kFactOrg,         kFactFinance,     kFactBalance,
                                                kFactHolderCount, kFactFreeHolders, kFactPopularity};

std::string DateText(MarketTime t) {
  DateTimeParts p = Split(t);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
  return text;
}

// The members a finished request gives, or none when it gave no answer.
std::optional<CompanyFacts> FactsOfResult(FactPart part, const FetchResult& result) {
  if (part == kFactPopularity && result.status == 200 && TrimCopy(result.body).empty()) {
    return CompanyFacts{};  // the popularity service's "no data"
  }
  if (!result.ok || result.status < 200 || result.status >= 300) {
    return std::nullopt;
  }
  return ReadFactPart(part, result.body);
}

}  // namespace

std::string FactsDay(MarketTime now, std::chrono::minutes dayStartsAt) {
  auto midnight = std::chrono::floor<std::chrono::days>(now);
  return DateText(now - midnight >= dayStartsAt ? now : now - std::chrono::days(1));
}

void FactsSource::Log(const std::string& line) const {
  if (log_) {
    log_(line);
  }
}

int FactsSource::DoneCount() const {
  return store_.FactsDoneCount(FactsDay(clock_.Now(), settings_.dayStartsAt));
}

void FactsSource::Rest(const std::string& why) {
  MarketTime until = clock_.Now() + settings_.restAfterTrouble;
  restUntil_ = until;
  failuresInRow_ = 0;
  Log("company facts round paused until " + FormatDateTime(until, 1, 4, HourMode::TwentyFourHour) + ": " + why);
}

FactsSource::RoundResult FactsSource::RunRound() {
  std::lock_guard lock(roundMutex_);
  RoundResult round;
  MarketTime now = clock_.Now();
  if (restUntil_ && now < *restUntil_) {
    return round;
  }
  restUntil_.reset();
  const std::string day = FactsDay(now, settings_.dayStartsAt);
  std::map<std::string, unsigned> have = store_.FactPartsOf(day);
  for (const std::string& code : store_.UniverseCodes()) {
    unsigned parts = have.contains(code) ? have[code] : 0u;
    if (parts == kAllFactParts) {
      continue;
    }
    if (auto failed = failedAt_.find(code);
        failed != failedAt_.end() && clock_.Now() - failed->second < settings_.retryAfter) {
      continue;
    }
    if (!FetchStock(code, day, parts, round)) {
      break;
    }
  }
  round.rested = restUntil_.has_value();
  if (round.stocksAsked > 0) {
    Log("company facts of " + day + ": " + std::to_string(store_.FactsDoneCount(day)) + " of " +
        std::to_string(store_.Count()) + " stocks in, " + std::to_string(round.requests) + " requests this round" +
        (round.stocksFailed ? ", " + std::to_string(round.stocksFailed) + " stocks to ask again later" : ""));
  }
  return round;
}

bool FactsSource::FetchStock(const std::string& code, const std::string& day, unsigned have, RoundResult& round) {
  const int requestsBefore = round.requests;
  CompanyFacts facts;
  unsigned got = 0;
  bool missing = false;
  bool goOn = true;
  for (FactPart part : kPartsInOrder) {
    if (have & part) {
      continue;
    }
    ServiceRequest request = FactPartRequest(endpoints_, part, code);
    std::string host = PacedHostOf(request.request.url);
    if (pacer_.Cancelled()) {
      missing = true;
      goOn = false;
      break;
    }
    FetchResult result = pacer_.PacedSend(request);
    ++round.requests;
    if (std::optional<CompanyFacts> partFacts = FactsOfResult(part, result)) {
      facts.Merge(*partFacts);
      got |= part;
      failuresInRow_ = 0;
      continue;
    }
    missing = true;
    if (pacer_.Cancelled()) {
      goOn = false;
      break;
    }
    // The ban is known from this very answer; after the rest the next request
    // is the pacer's probe of the host (a success lifts the ban).
    if (pacer_.IsBanned(host)) {
      goOn = false;
      Rest(host + " refuses requests (the pacer counts it as banned after HTTP " + std::to_string(result.status) +
           ")");
      break;
    }
    if (++failuresInRow_ >= settings_.failuresToRest) {
      goOn = false;
      Rest(std::to_string(settings_.failuresToRest) + " requests in a row got no usable answer (last: " + host +
           ", HTTP " + std::to_string(result.status) + ")");
      break;
    }
  }
  if (got != 0) {
    // Stored as they came: what one part gave stays even when another failed.
    if (!store_.UpdateCompanyFacts(code, facts) || !store_.MarkFactParts(code, day, got)) {
      missing = true;
      Log("company facts of " + code + " not stored: " + store_.LastError());
    }
  }
  if (round.requests > requestsBefore) {
    ++round.stocksAsked;
    if (missing) {
      ++round.stocksFailed;
    }
  }
  if (missing) {
    failedAt_[code] = clock_.Now();
  } else {
    failedAt_.erase(code);
  }
  return goOn;
}

}  // namespace kestrova::dataservice
