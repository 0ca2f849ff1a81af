#include "dataservice/sources/FactAnswers.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "common/TextHelpers.h"
#include "dataservice/sources/FactRequests.h"
#include "research/DataCenterAnswers.h"

namespace kestrova::dataservice {

namespace {

constexpr long long kNoRowsCode = 9201;
constexpr std::size_t kFreeHolderEntries = 10;
constexpr double kHundredMillion = 100000000.0;

bool Present(const std::string& value) {
  return !TrimCopy(value).empty();
}

// Amounts in yuan as the list shows them: units of 100 million; no figure
// where the data center sent none.
Amount HundredMillions(const std::string& value, int decimals) {
  if (!Present(value)) {
    return std::nullopt;
  }
  return RoundTo(LeadingNumber(value) / kHundredMillion, decimals);
}

// The holder list is split at full-width commas: a name must not carry one.
std::string WithoutListSeparator(std::string name) {
  return ReplaceAll(std::move(name), "，", ",");
}

}  // namespace

void CompanyFacts::Merge(const CompanyFacts& o) {
  auto take = [](auto& mine, const auto& theirs) {
    if (theirs) {
      mine = theirs;
    }
  };
  take(coName, o.coName);
  take(industry, o.industry);
  take(actual, o.actual);
  take(finReport, o.finReport);
  take(netProfit, o.netProfit);
  take(dar, o.dar);
  take(netAsset, o.netAsset);
  take(opinion, o.opinion);
  take(holdFocus, o.holdFocus);
  take(freeholders, o.freeholders);
  take(rank, o.rank);
}

std::string DataCenterRows::Value(std::size_t row, std::string_view column) const {
  return TrimCopy(doc.ValueText("result.data[" + std::to_string(row) + "]." + std::string(column)));
}

DataCenterRows ReadDataCenterRows(std::string_view body) {
  DataCenterRows answer;
  if (!answer.doc.Parse(body)) {
    return answer;
  }
  const nlohmann::ordered_json* root = answer.doc.Root();
  if (!root->is_object()) {
    return answer;
  }
  const nlohmann::ordered_json* data = ResolveJsonPath(*root, "result.data");
  if (data && data->is_array()) {
    answer.rows = data->size();
    answer.kind = answer.rows > 0 ? AnswerKind::Rows : AnswerKind::NoRows;
    return answer;
  }
  const nlohmann::ordered_json* result = ResolveJsonPath(*root, "result");
  const nlohmann::ordered_json* code = ResolveJsonPath(*root, "code");
  if ((!result || result->is_null()) && code && code->is_number_integer() &&
      code->get<long long>() == kNoRowsCode) {
    answer.kind = AnswerKind::NoRows;
  }
  return answer;
}

DataCenterPage ReadDataCenterPage(std::string_view body) {
  DataCenterPage page;
  page.kind = ReadDataCenterRows(body).kind;
  if (page.kind != AnswerKind::Rows) {
    return page;
  }
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object() || !doc["result"].is_object() || !doc["result"]["data"].is_array()) {
    page.kind = AnswerKind::Failed;
    return page;
  }
  const nlohmann::json& result = doc["result"];
  auto number = [&](const char* key) {
    auto it = result.find(key);
    return it != result.end() && it->is_number() ? it->get<double>() : 0.0;
  };
  page.rows = std::move(doc["result"]["data"]);
  page.cutOff = number("count") > static_cast<double>(page.rows.size()) || number("pages") > 1;
  return page;
}

CompanyFacts OrgFacts(const DataCenterRows& a) {
  CompanyFacts f;
  f.coName = a.Value(0, "ORG_NAME");
  // East Money's own industry path ("电气设备-其他电气设备-…"), else the
  // regulator's classification.
  std::string industry = a.Value(0, "EM2016");
  f.industry = Present(industry) ? industry : a.Value(0, "INDUSTRYCSRC1");
  f.actual = a.Value(0, "ACTUAL_HOLDER");
  return f;
}

CompanyFacts FinanceFacts(const DataCenterRows& a) {
  CompanyFacts f;
  f.finReport = a.Value(0, "REPORT_DATE_NAME");
  f.netProfit = HundredMillions(a.Value(0, "PARENTNETPROFIT"), 4);
  std::string ratio = a.Value(0, "ZCFZL");
  f.dar = Present(ratio) ? ShortestDecimal(RoundTo(LeadingNumber(ratio), 2)) + "%" : std::string();
  return f;
}

CompanyFacts BalanceFacts(const DataCenterRows& a) {
  CompanyFacts f;
  f.netAsset = HundredMillions(a.Value(0, "TOTAL_PARENT_EQUITY"), 2);
  // Only audited (annual) sheets carry an opinion: the newest one that does.
  f.opinion = std::string();
  for (std::size_t i = 0; i < a.rows; ++i) {
    if (std::string opinion = a.Value(i, "OPINION_TYPE"); Present(opinion)) {
      f.opinion = opinion;
      break;
    }
  }
  return f;
}

CompanyFacts HolderCountFacts(const DataCenterRows& a) {
  CompanyFacts f;
  std::string count = a.Value(0, "HOLDER_TOTAL_NUM");
  f.holdFocus = Present(count) ? ShortestDecimal(RoundTo(LeadingNumber(count), 0)) + "户" : std::string();
  return f;
}

CompanyFacts FreeHolderFacts(const DataCenterRows& a) {
  CompanyFacts f;
  f.freeholders = std::string();
  if (a.kind != AnswerKind::Rows) {
    return f;
  }
  // The newest period only: an answer may run on into an older one.
  const std::string period = a.Value(0, "END_DATE");
  double total = 0;
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < a.rows && entries.size() < kFreeHolderEntries; ++i) {
    if (a.Value(i, "END_DATE") != period) {
      break;
    }
    std::string name = WithoutListSeparator(a.Value(i, "HOLDER_NAME"));
    if (!Present(name)) {
      continue;
    }
    double ratio = RoundTo(LeadingNumber(a.Value(i, "FREE_HOLDNUM_RATIO")), 2);
    total += ratio;
    entries.push_back(name + "(" + ShortestDecimal(ratio) + "%)");
  }
  if (entries.empty()) {
    return f;
  }
  // Item 1 is the share the ten hold together, in per cent of the free float.
  std::string text = ShortestDecimal(RoundTo(total, 2));
  for (const std::string& entry : entries) {
    text += "，" + entry;
  }
  f.freeholders = text;
  return f;
}

CompanyFacts PopularityFacts(std::string_view body) {
  CompanyFacts f;
  if (long long rank = PopularityRankOf(body); rank > 0) {
    f.rank = rank;
  }
  return f;
}

CompanyFacts NoRowsFacts(FactPart part) {
  return ReadFactPart(part, R"({"version":null,"result":null,"success":false,"message":"","code":9201})")
      .value_or(CompanyFacts{});
}

FactBatch ReadFactBatch(FactPart part, std::string_view body) {
  FactBatch batch;
  batch.kind = AnswerKind::Rows;
  DataCenterPage page = ReadDataCenterPage(body);
  if (page.kind != AnswerKind::Rows) {
    batch.kind = page.kind;
    return batch;
  }
  const nlohmann::json& data = page.rows;
  batch.cutOff = page.cutOff;
  // Rows in the order sent (newest first where the report is sorted), each
  // stock's own rows kept together.
  std::map<std::string, nlohmann::json> rowsOf;
  for (const nlohmann::json& row : data) {
    auto secucode = row.is_object() ? row.find("SECUCODE") : row.end();
    if (secucode == row.end() || !secucode->is_string()) {
      continue;
    }
    nlohmann::json& rows = rowsOf[secucode->get<std::string>()];
    if (rows.size() < FactRowsRead(part)) {
      rows.push_back(row);
    }
  }
  for (auto& [secucode, rows] : rowsOf) {
    nlohmann::json one = {{"result", {{"pages", 1}, {"data", rows}, {"count", rows.size()}}},
                          {"success", true},
                          {"code", 0}};
    if (std::optional<CompanyFacts> facts = ReadFactPart(part, one.dump())) {
      batch.bySecuCode[secucode] = *facts;
    }
  }
  return batch;
}

std::optional<CompanyFacts> ReadFactPart(FactPart part, std::string_view body) {
  if (part == kFactPopularity) {
    // The service answers a stock it has no rank for with nothing at all.
    if (TrimCopy(body).empty()) {
      return CompanyFacts{};
    }
    JsonPathDoc doc;
    if (!doc.Parse(body)) {
      return std::nullopt;
    }
    return PopularityFacts(body);
  }
  DataCenterRows answer = ReadDataCenterRows(body);
  if (answer.kind == AnswerKind::Failed) {
    return std::nullopt;
  }
  switch (part) {
    case kFactOrg:
      return OrgFacts(answer);
    case kFactFinance:
      return FinanceFacts(answer);
    case kFactBalance:
      return BalanceFacts(answer);
    case kFactHolderCount:
      return HolderCountFacts(answer);
    case kFactFreeHolders:
      return FreeHolderFacts(answer);
    case kFactPopularity:
      break;
  }
  return std::nullopt;
}

}  // namespace kestrova::dataservice
