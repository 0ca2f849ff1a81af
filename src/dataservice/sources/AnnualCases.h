#pragma once
// The annual-report season's case of each ST stock, put together from what
// the service stores: the stock's name and treatment cells, its appointed
// date, its newest forecast notice, its express report, the annual
// report's own figures once out, the audit-opinion marks of its
// announcement titles and its latest figures; then judged by the rules. Pure over the records handed in.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/MarketTime.h"
#include "dataservice/sources/AnnouncementCells.h"
#include "dataservice/store/AnnualRecords.h"
#include "dataservice/store/StockRow.h"
#include "rules/AnnualVerdicts.h"

namespace kestrova::dataservice {

class DataStore;

struct AnnualSeasonRow {
  std::string code;
  std::string name;
  std::string category;  // "*ST" or "ST"
  AppointmentRecord appointment;
  std::string forecastNotice;  // the newest notice's date; "" none
  std::string predictType;     // 首亏, 续亏, 扭亏, …
  std::string report;          // "年报 2026-04-20", "快报 2026-02-20", ""
  std::string opinion;         // "保留意见", …; "" unknown
  rules::AnnualCase input;
  rules::AnnualVerdict verdict;
};

// The revenue after deductions a forecast's text gives ("扣除后营业收入：
// 1.5亿元至2亿元", "扣除…后的营业收入为36,000万元至46,000万元"), in yuan;
// none when it names none.
rules::Figure RevenueDeductedOfText(const std::string& content);

// The audit opinion the titles mark for the year's financial report
// (newest first): a title naming 无法表示意见, 否定意见 or 保留意见 for the
// year, or a 专项说明 on a 非标准审计意见; Unknown when none does.
rules::AuditOpinion OpinionOfTitles(const std::vector<ListedAnnouncement>& newestFirst, int year);

// What the treatment cells say of why the stock is under *ST.
rules::TreatmentReason TreatmentReasonOf(const std::string& stReasons);
// The day the current *ST began ("yyyy-MM-dd"), from the st_time cell; "".
std::string StarStSince(const std::string& stTime);

// `riskLists`: the delisting-risk lists the stock is on ("003001", …). When
// the treatment cells tell no reason, a *ST stock on other lists only is
// under *ST for other reasons; on a financial list the financial tests apply.
AnnualSeasonRow AnnualSeasonRowOf(const StockRow& stock, const AppointmentRecord* appointment,
                                  const std::vector<ForecastRecord>* forecast, const ExpressRecord* express,
                                  const AnnualFiguresRecord* figures, const std::vector<ListedAnnouncement>& titles,
                                  int year, const std::string& today, const std::set<std::string>& riskLists = {});

// Every stock of the universe, sorted by appointed date (none last), then code.
std::vector<AnnualSeasonRow> AnnualSeasonRows(const DataStore& store, MarketTime now);

}  // namespace kestrova::dataservice
