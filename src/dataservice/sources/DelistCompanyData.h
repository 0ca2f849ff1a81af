#pragma once
// What the countdowns read about companies beyond the board's quotes: which
// A share a B share belongs to, each company's share count day by day, and
// the central parity of the B shares' currencies. All from East Money, the
// company facts from the data center (many codes in one request), the
// rates as day K-lines from the quote history host.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/DelistSettings.h"
#include "common/Endpoints.h"
#include "common/ServiceRequest.h"

namespace kestrova::dataservice {

// Codes in one data-center request.
inline constexpr std::size_t kCompanyBatchCodes = 20;
inline constexpr int kShareHistoryPageRows = 500;
// Pages of one batch's share history at most (a company has some tens of
// changes; the data center answers nothing past about page 100).
inline constexpr int kMaxShareHistoryPages = 20;

// The company profile of B shares (RPT_F10_BASIC_ORGINFO, SECURITY_CODE in
// (…)), whose STR_CODEA names the company's A share.
ServiceRequest BShareCompanyRequest(const Endpoints& endpoints, const std::vector<std::string>& bCodes);
// B code -> A code for the rows whose A code is a six-digit A-share code; a
// B share without one (a placeholder, null) is of a company with B shares
// only. Nothing for a failed or unparsable answer (`read` false).
std::map<std::string, std::string> ReadBShareCompanies(std::string_view body, bool& read);

// Page `page` (from 1) of the share-capital history (RPT_F10_EH_EQUITY) of
// `codes`, by code and newest change first.
ServiceRequest ShareHistoryRequest(const Endpoints& endpoints, const std::vector<std::string>& codes, int page);

struct ShareCount {
  std::string from;  // the change date, "yyyy-MM-dd"
  double total = 0;  // all shares
  double bShares = 0;
};
using ShareHistory = std::map<std::string, std::vector<ShareCount>>;  // code -> newest first
struct ShareHistoryPage {
  bool read = false;  // an answer of the report (rows, or the data center's "no rows")
  int pages = 0;
};
// Adds a page's rows to `into`; a row without a code, a date or a positive
// total is left out.
ShareHistoryPage ReadShareHistory(std::string_view body, ShareHistory& into);
// The count in force on `day`: the newest change on or before it.
std::optional<ShareCount> SharesOn(const std::vector<ShareCount>& history, std::string_view day);

// The central parity (中间价) K-lines of USD (沪B) or HKD (深B) to 元.
ServiceRequest RateKlineRequest(const Endpoints& endpoints, bool shanghaiB, int days);
// The rate K-lines a pass asks: a B close is valued at the previous week's
// last trading day's rate, so the oldest K-line day needs a week and more
// before it; the interbank market's make-up working weekends take lines too.
int RateKlineDays(const DelistSettings& settings);

}  // namespace kestrova::dataservice
