#include "stlist/StRecord.h"

#include <cmath>

#include "common/NumberRange.h"
#include "common/TextHelpers.h"

namespace kestrova {

std::string TwoDecimalText(std::string_view numberText) {
  const double value = LeadingNumber(numberText);  // beyond a double reads as absent, 0
  const double rounded = RoundTo(value, 2);
  // So large that hundredths overflow: nothing to round, the value stands.
  return ShortestDecimal(std::isfinite(rounded) ? rounded : value);
}

std::string ReasonsText(std::string_view reasons) {
  return ReplaceAll(std::string(reasons), "、", "＋");
}

StRecord StRecordFromJson(const JsonNode& element) {
  auto text = [&](const char* key) { return element.Member(key).Text(); };
  StRecord r;
  r.code = text("stockid");
  r.name = text("name");
  r.price = text("price");
  r.change = text("increase") + "%";
  r.stTime = text("st_time");
  r.companyName = text("co_name");
  r.stProgress = text("an_info");
  r.debtRatio = text("dar");
  r.marketValue = text("Market_Cap");
  r.latestReport = text("Fin_report");
  r.resultsSummary = text("brief");
  r.industry = text("Industry");
  r.actualController = text("Actual");
  if (r.actualController.empty()) {
    r.actualController = "无";
  }
  r.netAssets = element.Member("net_asset").AsNumber();
  r.netProfit = element.Member("net_profit").AsNumber();
  r.restructuringProgress = text("reforming");
  r.stReasons = ReasonsText(text("st_jian"));
  r.eventAnnouncement = text("event_driven");
  // A rank that does not fit is no rank (0, "not known yet"), never a wrapped one.
  r.popularityRank = FitInteger<int>(element.Member("rank").AsNumber()).value_or(0);
  r.holderCount = text("HOLD_FOCUS");
  r.auditOpinion = text("opinion");
  r.penalties = text("punish");
  r.topHolders = text("freeholders");
  r.fiveDayChange = text("five_inc");
  r.fiveDayInflow = text("five_liuru");
  return r;
}

StRow RowFromRecord(const StRecord& r) {
  StRow row;
  auto& c = row.cells;
  c[kColCode] = r.code;
  c[kColName] = r.name;
  c[kColPrice] = TwoDecimalText(r.price);
  c[kColChange] = TwoDecimalText(r.change);
  c[kColRestructuring] = r.restructuringProgress;
  c[kColMarketValue] = r.marketValue;
  c[kColCompanyName] = r.companyName;
  c[kColNetAssets] = ShortestDecimal(r.netAssets);
  c[kColStTime] = r.stTime;
  c[kColStReasons] = r.stReasons;
  c[kColPopularity] = std::to_string(r.popularityRank);
  c[kColResults] = r.resultsSummary;
  c[kColIndustry] = r.industry;
  c[kColController] = r.actualController;
  c[kColLatestReport] = r.latestReport;
  c[kColDebtRatio] = r.debtRatio;
  c[kColNetProfit] = ShortestDecimal(r.netProfit);
  c[kColFiveDayChange] = r.fiveDayChange;
  c[kColFiveDayInflow] = r.fiveDayInflow;
  c[kColStProgress] = r.stProgress;
  c[kColEventDriven] = r.eventAnnouncement;
  c[kColHolderCount] = r.holderCount;
  c[kColAuditOpinion] = r.auditOpinion;
  c[kColPenalties] = r.penalties;
  c[kColTopHolders] = r.topHolders;
  return row;
}

}  // namespace kestrova
