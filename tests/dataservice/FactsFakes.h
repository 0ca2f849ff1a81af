#pragma once
// Fake East Money answers for the company facts, built from the recorded
// answers in fixtures/eastmoney: the data center's own envelopes with the
// rows of each report, and the popularity service's answer shape.
#include <nlohmann/json.hpp>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "stlist/StListHarness.h"

namespace kestrova::test {

inline nlohmann::json DataCenterFixture() {
  return nlohmann::json::parse(Fixture("eastmoney/datacenter.json"));
}

// The data center's success envelope, as recorded, with these rows.
inline std::string DataCenterRowsAnswer(const nlohmann::json& rows) {
  nlohmann::json answer = DataCenterFixture()["envelope_success_verbatim_RPT_F10_BASIC_ORGINFO_via_securities_v1"];
  answer["result"]["data"] = rows;
  answer["result"]["count"] = rows.size();
  return answer.dump();
}

// "result": null, code 9201: the data center's "no rows".
inline std::string DataCenterNoRowsAnswer() {
  return DataCenterFixture()["envelope_empty_verbatim"].dump();
}

// code 9501: a report the data center does not know.
inline std::string DataCenterBadReportAnswer() {
  return DataCenterFixture()["envelope_bad_report"].dump();
}

// The recorded profile row (002190.SZ) with the columns the facts read.
inline nlohmann::json OrgInfoRow() {
  nlohmann::json row =
      DataCenterFixture()["envelope_success_verbatim_RPT_F10_BASIC_ORGINFO_via_securities_v1"]["result"]["data"][0];
  row["ORG_NAME"] = "四川成飞集成科技股份有限公司";
  row["ACTUAL_HOLDER"] = "中国航空工业集团有限公司";
  return row;
}

// The popularity answer with this title.
inline std::string PopularityAnswer(const std::string& title) {
  nlohmann::json answer =
      nlohmann::json::parse(Fixture("eastmoney/companyinfo_qgqm.json"))["reconstructed_shape_NOT_verbatim"];
  answer["data"]["rankInfo"]["title"] = title;
  return answer.dump();
}

// The value of a query key as the fake recorded it (decoded), or "".
inline std::string QueryValue(const RecordedRequest& request, const std::string& key) {
  for (const auto& [name, value] : request.query) {
    if (name == key) {
      return value;
    }
  }
  return {};
}

// The stocks a data-center filter names, in its order: (SECUCODE="…") or
// (SECUCODE in ("…","…")).
inline std::vector<std::string> SecuCodesOfFilter(const std::string& filter) {
  std::vector<std::string> codes;
  static const std::regex kCode("\"([0-9]{6}\\.[A-Z]{2})\"");
  for (auto it = std::sregex_iterator(filter.begin(), filter.end(), kCode); it != std::sregex_iterator(); ++it) {
    codes.push_back((*it)[1].str());
  }
  return codes;
}

// A fake data center over `rows` (report -> SECUCODE -> its rows, newest
// first) with the live service's limits: the rows of every stock the filter
// names, each carrying its SECUCODE, cut at `pageSize` with "count" giving
// all of them; "no rows" when none; 9501 for a report it does not know.
inline ScriptedAnswer DataCenterAnswerFor(const RecordedRequest& request,
                                          const std::map<std::string, std::map<std::string, nlohmann::json>>& rows) {
  auto report = rows.find(QueryValue(request, "reportName"));
  if (report == rows.end()) {
    return Reply(200, DataCenterBadReportAnswer());
  }
  nlohmann::json all = nlohmann::json::array();
  for (const std::string& secucode : SecuCodesOfFilter(QueryValue(request, "filter"))) {
    auto stock = report->second.find(secucode);
    if (stock == report->second.end()) {
      continue;
    }
    for (nlohmann::json row : stock->second) {
      row["SECUCODE"] = secucode;
      all.push_back(std::move(row));
    }
  }
  if (all.empty()) {
    return Reply(200, DataCenterNoRowsAnswer());
  }
  std::size_t pageSize = std::max<std::size_t>(1, std::stoul("0" + QueryValue(request, "pageSize")));
  nlohmann::json page = nlohmann::json::array();
  for (std::size_t i = 0; i < all.size() && i < pageSize; ++i) {
    page.push_back(all[i]);
  }
  nlohmann::json answer = nlohmann::json::parse(DataCenterRowsAnswer(page));
  answer["result"]["count"] = all.size();
  answer["result"]["pages"] = (all.size() + pageSize - 1) / pageSize;
  return Reply(200, answer.dump());
}

}  // namespace kestrova::test
