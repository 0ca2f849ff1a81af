#include "dataservice/sources/AnnualReportAnswers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "common/EastMoneyRequests.h"
#include "common/TextHelpers.h"
#include "common/WebFetch.h"

namespace kestrova::dataservice {

namespace {

constexpr char kWebDataPath[] = "/api/data/v1/get";
struct AnnualReportQuery {
  AnnualReport report;
  const char* name;
  const char* columns;  // joined by "%2C"
  const char* sortColumns;
  const char* sortTypes;
  std::size_t rowsPerStock;  // at most, of one period
};

constexpr AnnualReportQuery kAnnualReports[] = {
    {AnnualReport::Appointments, "RPT_PUBLIC_BS_APPOIN",
     "SECUCODE%2CSECURITY_CODE%2CREPORT_DATE%2CFIRST_APPOINT_DATE%2CFIRST_CHANGE_DATE%2CSECOND_CHANGE_DATE"
     "%2CTHIRD_CHANGE_DATE%2CAPPOINT_PUBLISH_DATE%2CACTUAL_PUBLISH_DATE",
     "SECUCODE", "1", 1},
    // Newest notice first within each stock.
    {AnnualReport::Forecasts, "RPT_PUBLIC_OP_NEWPREDICT",
     "SECUCODE%2CSECURITY_CODE%2CREPORT_DATE%2CNOTICE_DATE%2CPREDICT_FINANCE_CODE%2CPREDICT_FINANCE"
     "%2CPREDICT_AMT_LOWER%2CPREDICT_AMT_UPPER%2CPREDICT_TYPE%2CPREDICT_CONTENT",
     "SECUCODE%2CNOTICE_DATE", "1%2C-1", 20},
    {AnnualReport::Express, "RPT_FCI_PERFORMANCEE",
     "SECUCODE%2CSECURITY_CODE%2CREPORT_DATE%2CUPDATE_DATE%2CTOTAL_OPERATE_INCOME%2CPARENT_NETPROFIT",
     "SECUCODE%2CUPDATE_DATE", "1%2C-1", 2},
    // The annual report's own figures. These column names are not documented
    // by the data center; they are the ones several independent public
    // projects read from this report (营业总收入, 归母净利润, 扣非净利润). A
    // revised filing may keep a second row of the period: newest first.
    {AnnualReport::MainFigures, "RPT_F10_FINANCE_MAINFINADATA",
     "SECUCODE%2CSECURITY_CODE%2CREPORT_DATE%2CUPDATE_DATE%2CTOTALOPERATEREVE%2CPARENTNETPROFIT%2CKCFJCXSYJLR",
     "SECUCODE%2CUPDATE_DATE", "1%2C-1", 3},
    // 归母净资产 of the year-end sheet, the column the facts source reads.
    {AnnualReport::Equity, "RPT_F10_FINANCE_GBALANCE", "SECUCODE%2CREPORT_DATE%2CTOTAL_PARENT_EQUITY", "SECUCODE",
     "1", 3},
};

const AnnualReportQuery& QueryOf(AnnualReport report) {
  for (const AnnualReportQuery& query : kAnnualReports) {
    if (query.report == report) {
      return query;
    }
  }
  return kAnnualReports[0];
}

std::string Text(const nlohmann::json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) {
    return {};
  }
  return TrimCopy(it->is_string() ? it->get<std::string>() : it->dump());
}

// "2026-04-25 00:00:00" -> "2026-04-25"
std::string Day(const nlohmann::json& row, const char* key) {
  std::string text = Text(row, key);
  return text.size() >= 10 ? text.substr(0, 10) : std::string();
}

std::optional<double> NumberOrNumericText(const nlohmann::json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) {
    return std::nullopt;
  }
  if (it->is_number()) {
    return it->get<double>();
  }
  std::string text = it->is_string() ? TrimCopy(it->get<std::string>()) : std::string();
  if (text.empty() || text == "-") {
    return std::nullopt;
  }
  return LeadingNumber(text);
}

std::string CodeOf(const nlohmann::json& row) {
  std::string code = Text(row, "SECURITY_CODE");
  if (code.empty()) {
    code = Text(row, "SECUCODE").substr(0, 6);
  }
  return IsStockCode(code) ? code : std::string();
}

AppointmentRecord AppointmentOf(const nlohmann::json& row) {
  AppointmentRecord r;
  r.code = CodeOf(row);
  r.reportDate = Day(row, "REPORT_DATE");
  r.firstAppointed = Day(row, "FIRST_APPOINT_DATE");
  r.published = Day(row, "ACTUAL_PUBLISH_DATE");
  for (const char* key : {"FIRST_CHANGE_DATE", "SECOND_CHANGE_DATE", "THIRD_CHANGE_DATE"}) {
    if (std::string day = Day(row, key); !day.empty()) {
      r.changes += (r.changes.empty() ? "" : ",") + day;
    }
  }
  // The current date: the report's own, else the latest change, else the first.
  r.appointed = Day(row, "APPOINT_PUBLISH_DATE");
  if (r.appointed.empty()) {
    r.appointed = !r.changes.empty() ? r.changes.substr(r.changes.rfind(',') + 1) : r.firstAppointed;
  }
  return r;
}

ForecastRecord ForecastOf(const nlohmann::json& row) {
  ForecastRecord r;
  r.code = CodeOf(row);
  r.reportDate = Day(row, "REPORT_DATE");
  r.noticeDate = Day(row, "NOTICE_DATE");
  r.indicatorCode = Text(row, "PREDICT_FINANCE_CODE");
  r.indicator = Text(row, "PREDICT_FINANCE");
  r.predictType = Text(row, "PREDICT_TYPE");
  r.content = Text(row, "PREDICT_CONTENT");
  r.low = NumberOrNumericText(row, "PREDICT_AMT_LOWER");
  r.high = NumberOrNumericText(row, "PREDICT_AMT_UPPER");
  return r;
}

ExpressRecord ExpressOf(const nlohmann::json& row) {
  return {CodeOf(row), Day(row, "REPORT_DATE"), Day(row, "UPDATE_DATE"), NumberOrNumericText(row, "TOTAL_OPERATE_INCOME"),
          NumberOrNumericText(row, "PARENT_NETPROFIT")};
}

AnnualFiguresRecord FiguresOf(AnnualReport report, const nlohmann::json& row) {
  AnnualFiguresRecord r;
  r.code = CodeOf(row);
  r.reportDate = Day(row, "REPORT_DATE");
  if (report == AnnualReport::Equity) {
    r.netAssets = NumberOrNumericText(row, "TOTAL_PARENT_EQUITY");
  } else {
    r.revenue = NumberOrNumericText(row, "TOTALOPERATEREVE");
    r.netProfit = NumberOrNumericText(row, "PARENTNETPROFIT");
    r.netProfitDeducted = NumberOrNumericText(row, "KCFJCXSYJLR");
  }
  return r;
}

}  // namespace

std::size_t AnnualBatchCodes(AnnualReport report) {
  return std::clamp<std::size_t>(kAnnualPageRows / QueryOf(report).rowsPerStock, 1, 100);
}

std::string AnnualPeriod(int year) {
  return std::to_string(year) + "-12-31";
}

ServiceRequest AnnualReportRequest(const Endpoints& endpoints, AnnualReport report,
                                   const std::vector<std::string>& stockCodes, const std::string& reportDate) {
  if (stockCodes.empty()) {
    return {};  // no address: fails without reaching the network
  }
  const AnnualReportQuery& query = QueryOf(report);
  std::string codes;
  for (const std::string& code : stockCodes) {
    codes += (codes.empty() ? "%22" : "%2C%22") + UrlEncode(SecuCode(code), true, true) + "%22";
  }
  const std::string filter = "(SECUCODE%20in%20(" + codes + "))(REPORT_DATE%3D%27" +
                             UrlEncode(reportDate, true, true) + "%27)";
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  r.request.url = endpoints.dataCenterWebBase + kWebDataPath + "?reportName=" + query.name +
                  "&columns=" + query.columns + "&filter=" + filter + "&pageNumber=1&pageSize=" +
                  std::to_string(kAnnualPageRows) + "&sortColumns=" + query.sortColumns +
                  "&sortTypes=" + query.sortTypes + "&source=WEB&client=WEB";
  r.request.headers = BrowserHeaders(endpoints.dataWebBase + "/");
  r.request.timeoutSeconds = 15;
  return r;
}

AnnualBatch ReadAnnualBatch(AnnualReport report, std::string_view body) {
  AnnualBatch batch;
  batch.kind = AnswerKind::Rows;
  DataCenterPage page = ReadDataCenterPage(body);
  if (page.kind != AnswerKind::Rows) {
    batch.kind = page.kind;
    return batch;
  }
  const nlohmann::json& data = page.rows;
  batch.cutOff = page.cutOff;
  std::map<std::string, std::string> newestNotice;  // code -> its newest notice date in the answer
  std::vector<ForecastRecord> forecasts;
  std::map<std::string, ExpressRecord> express;
  std::map<std::string, std::pair<std::string, AnnualFiguresRecord>> figures;  // code -> (update date, row)
  for (const nlohmann::json& row : data) {
    if (!row.is_object() || CodeOf(row).empty()) {
      continue;
    }
    switch (report) {
      case AnnualReport::Appointments:
        batch.appointments.push_back(AppointmentOf(row));
        break;
      case AnnualReport::Forecasts: {
        ForecastRecord r = ForecastOf(row);
        std::string& newest = newestNotice[r.code];
        newest = std::max(newest, r.noticeDate);
        forecasts.push_back(std::move(r));
        break;
      }
      case AnnualReport::Express: {
        ExpressRecord r = ExpressOf(row);
        auto found = express.find(r.code);
        if (found == express.end() || r.noticeDate > found->second.noticeDate) {
          express[r.code] = std::move(r);
        }
        break;
      }
      case AnnualReport::MainFigures:
      case AnnualReport::Equity: {
        AnnualFiguresRecord r = FiguresOf(report, row);
        const std::string updated = Text(row, "UPDATE_DATE");
        auto found = figures.find(r.code);
        if (found == figures.end() || updated > found->second.first) {
          figures[r.code] = {updated, std::move(r)};
        }
        break;
      }
    }
  }
  // A later notice (修正) replaces every row of the earlier one, whatever
  // order the rows came in.
  for (ForecastRecord& r : forecasts) {
    if (r.noticeDate == newestNotice[r.code]) {
      batch.forecasts.push_back(std::move(r));
    }
  }
  for (auto& [code, r] : express) {
    batch.express.push_back(std::move(r));
  }
  for (auto& [code, r] : figures) {
    batch.figures.push_back(std::move(r.second));
  }
  return batch;
}

RiskListPage ReadRiskListPage(std::string_view body) {
  RiskListPage list;
  DataCenterPage page = ReadDataCenterPage(body);
  list.kind = page.kind;
  if (page.kind != AnswerKind::Rows) {
    return list;
  }
  const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  const nlohmann::json& result = doc["result"];  // an object, checked by the page's reader
  auto pages = result.find("pages");
  list.pages = pages != result.end() && pages->is_number_integer() ? std::max(1, pages->get<int>()) : 1;
  for (const nlohmann::json& row : page.rows) {
    if (row.is_object() && !CodeOf(row).empty()) {
      list.codes.push_back(CodeOf(row));
    }
  }
  return list;
}

}  // namespace kestrova::dataservice
