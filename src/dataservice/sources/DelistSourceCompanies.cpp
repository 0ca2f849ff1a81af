// The company facts of one countdown pass, each through the paced queue of
// its family (the data center, the quote history host).
#include "dataservice/sources/DelistSource.h"

#include "dataservice/sources/AnnouncementSource.h"
#include "dataservice/sources/DelistCompanyData.h"
#include "dataservice/sources/DelistMarketData.h"
#include "rules/Boards.h"

namespace kestrova::dataservice {

namespace {

template <typename Each>
void InBatches(const std::vector<std::string>& codes, Each each) {
  for (std::size_t from = 0; from < codes.size(); from += kCompanyBatchCodes) {
    const std::size_t to = std::min(codes.size(), from + kCompanyBatchCodes);
    if (!each(std::vector<std::string>(codes.begin() + static_cast<std::ptrdiff_t>(from),
                                       codes.begin() + static_cast<std::ptrdiff_t>(to)))) {
      return;
    }
  }
}

}  // namespace

std::optional<Companies> DelistSource::ReadCompanies(const std::vector<BoardQuote>& board,
                                                     const std::set<std::string>& wanted, PassResult& result,
                                                     const StillWanted& running) {
  auto stillRunning = [&running] { return !running || running(); };
  Companies companies;
  std::map<std::string, const BoardQuote*> byCode;
  std::vector<std::string> bCodes;
  bool usd = false;
  bool hkd = false;
  for (const BoardQuote& q : board) {
    byCode[q.code] = &q;
    if (rules::IsBShare(rules::DelistBoardOf(q.code))) {
      bCodes.push_back(q.code);
      (q.code.starts_with("900") ? usd : hkd) = true;
    }
  }

  bool pairsRead = true;
  InBatches(bCodes, [&](const std::vector<std::string>& batch) {
    ++result.dataCenterRequests;
    bool read = false;
    FetchResult answer = pacer_.PacedSend(BShareCompanyRequest(endpoints_, batch), running);
    for (const auto& [b, a] : ReadBShareCompanies(SuccessBody(answer), read)) {
      if (byCode.contains(a) && byCode.contains(b)) {
        companies.countedUnderA.insert(b);
        companies.bOfA[a] = byCode[b];
      }
    }
    pairsRead = pairsRead && read;
    return pairsRead && stillRunning();
  });
  if (!pairsRead || !stillRunning()) {
    return std::nullopt;
  }

  const int days = RateKlineDays(endpoints_.delisting);
  auto rates = [&](bool shanghai) -> std::optional<std::map<std::string, double>> {
    ++result.klineRequests;
    bool read = false;
    std::vector<KlineClose> lines =
        ReadKlineCloses(SuccessBody(pacer_.PacedSend(RateKlineRequest(endpoints_, shanghai, days), running)), read);
    if (!read) {
      return std::nullopt;
    }
    std::map<std::string, double> byDay;
    for (const KlineClose& k : lines) {
      if (k.close) {
        byDay[k.day] = *k.close;
      }
    }
    return byDay;
  };
  if (usd) {
    companies.usd = rates(true);
  }
  if (hkd && stillRunning()) {
    companies.hkd = rates(false);
  }
  // The days either rate was published on: the exchange's trading days as
  // far as the pass knows them, whichever currency a company needs.
  for (const auto* read : {&companies.usd, &companies.hkd}) {
    if (*read) {
      for (const auto& [day, rate] : **read) {
        companies.marketDays.insert(day);
      }
    }
  }

  // Every company with B shares needs its counts for today's value; the
  // others only when their runs are rebuilt.
  std::set<std::string> asked = wanted;
  for (const std::string& b : bCodes) {
    asked.insert(companies.countedUnderA.contains(b) ? std::string() : b);
  }
  for (const auto& [a, b] : companies.bOfA) {
    asked.insert(a);
  }
  asked.erase(std::string());
  const std::vector<std::string> codes(asked.begin(), asked.end());
  InBatches(codes, [&](const std::vector<std::string>& batch) {
    bool whole = true;
    for (int page = 1, pages = 1; page <= pages && page <= kMaxShareHistoryPages && stillRunning(); ++page) {
      ++result.dataCenterRequests;
      FetchResult answer = pacer_.PacedSend(ShareHistoryRequest(endpoints_, batch, page), running);
      ShareHistoryPage read = ReadShareHistory(SuccessBody(answer), companies.shares);
      if (!read.read) {
        whole = false;
        break;
      }
      pages = read.pages;
    }
    for (const std::string& code : batch) {
      companies.sharesAsked.insert(code);
      if (!whole) {
        companies.sharesFailed.insert(code);
        companies.shares.erase(code);
      }
    }
    return stillRunning();
  });
  return companies;
}

}  // namespace kestrova::dataservice
