#pragma once
#include <nlohmann/json.hpp>
// What the company facts are read from: data-center answers of the fact
// reports and the popularity answer, each turned into the members of the
// full list in the forms the desktop shows. No network here.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/JsonPath.h"
#include "dataservice/sources/CompanyFacts.h"

namespace kestrova::dataservice {

// A data-center answer: rows; no rows (the service says so with
// `result: null` and code 9201, or an empty list) — a real "no data"; or
// nothing usable (no answer, not JSON, another error code such as 9501 for an
// unknown report), after which the stored values stay.
enum class AnswerKind { Rows, NoRows, Failed };

struct DataCenterRows {
  AnswerKind kind = AnswerKind::Failed;
  JsonPathDoc doc;
  std::size_t rows = 0;

  // Row i's column, as text ("" when absent or null).
  std::string Value(std::size_t row, std::string_view column) const;
};
DataCenterRows ReadDataCenterRows(std::string_view body);

// A page of a batched data-center answer: its kind, its rows (`result.data`,
// an array whenever `kind` is Rows) and whether the rows asked did not fit
// on it (the count or the pages say more are left), so the batch is asked
// again in smaller parts.
struct DataCenterPage {
  AnswerKind kind = AnswerKind::Failed;
  nlohmann::json rows = nlohmann::json::array();
  bool cutOff = false;
};
DataCenterPage ReadDataCenterPage(std::string_view body);

// The members one part sets, or none when the answer is no answer. A "no
// rows" answer sets the part's members to empty texts and zeros.
std::optional<CompanyFacts> ReadFactPart(FactPart part, std::string_view body);

// The facts a part sets for a stock the data center has no rows of.
CompanyFacts NoRowsFacts(FactPart part);

// A data-center answer of one part for many stocks: the facts of each stock
// that has rows, read from its newest rows as a one-stock answer would be.
struct FactBatch {
  AnswerKind kind = AnswerKind::Failed;
  // The answer says it holds more rows than it gave: a stock missing from it
  // may have rows after all.
  bool cutOff = false;
  std::map<std::string, CompanyFacts> bySecuCode;
};
FactBatch ReadFactBatch(FactPart part, std::string_view body);

// The readers of the data-center parts, over an answer that has rows or none.
CompanyFacts OrgFacts(const DataCenterRows& answer);
CompanyFacts FinanceFacts(const DataCenterRows& answer);
CompanyFacts BalanceFacts(const DataCenterRows& answer);
CompanyFacts HolderCountFacts(const DataCenterRows& answer);
CompanyFacts FreeHolderFacts(const DataCenterRows& answer);

// The popularity answer: a rank above 0, or no member at all (the stored
// rank stays, as the desktop's own column keeps its value). An empty answer
// is the service's "no data".
CompanyFacts PopularityFacts(std::string_view body);

}  // namespace kestrova::dataservice
