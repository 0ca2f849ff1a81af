#pragma once
// Fake East Money answers for the company facts, built from the recorded
// answers in fixtures/eastmoney: the data center's own envelopes with the
// rows of each report, and the popularity service's answer shape.
#include <nlohmann/json.hpp>

#include <map>
#include <string>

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

}  // namespace kestrova::test
