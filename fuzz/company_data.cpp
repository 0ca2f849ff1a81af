// The data center's company facts the countdowns read: the share-capital
// history reads into counts newest first, each positive with its B shares
// within it, and the B shares' companies into pairs of six-digit codes.
#include <cstdint>
#include <string>

#include "common/TextHelpers.h"
#include "dataservice/sources/DelistCompanyData.h"
#include "FuzzCheck.h"

using namespace kestrova;
using namespace kestrova::dataservice;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body = fuzz::BytesOf(data, size);
  ShareHistory history;
  const ShareHistoryPage page = ReadShareHistory(body, history);
  FUZZ_CHECK(page.pages >= 0);
  FUZZ_CHECK(page.read || history.empty());
  for (const auto& [code, counts] : history) {
    FUZZ_CHECK(IsStockCode(code));
    for (std::size_t i = 0; i < counts.size(); ++i) {
      FUZZ_CHECK(counts[i].total > 0 && counts[i].bShares >= 0 && counts[i].bShares <= counts[i].total);
      FUZZ_CHECK(i == 0 || counts[i - 1].from >= counts[i].from);
    }
    if (!counts.empty()) {
      FUZZ_CHECK(SharesOn(counts, counts.front().from)->from == counts.front().from);
    }
  }
  bool read = false;
  for (const auto& [b, a] : ReadBShareCompanies(body, read)) {
    FUZZ_CHECK(read && IsStockCode(b) && IsStockCode(a));
  }
  return 0;
}
