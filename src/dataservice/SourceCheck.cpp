#include "dataservice/SourceCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

#include "common/BatchQuotes.h"
#include "common/EastMoneyRequests.h"
#include "common/TextHelpers.h"
#include "common/WebFetch.h"
#include "dataservice/interpretation/AnnouncementText.h"
#include "dataservice/sources/AnnouncementSource.h"
#include "dataservice/sources/BoardListSource.h"
#include "dataservice/sources/CompanyFacts.h"
#include "dataservice/sources/DelistCompanyData.h"
#include "dataservice/sources/DelistMarketData.h"
#include "dataservice/sources/FactRequests.h"
#include "dataservice/sources/PublicQuotes.h"

namespace kestrova::dataservice {

namespace {

// A stock every service knows, with announcements, reports and a long history.
constexpr char kProbeCode[] = "600519";
// The text service is asked for the newest announcement the list gave; this
// one when the list gave none.
constexpr char kProbeArtCode[] = "AN201606170015262533";
// Rows of a list whose members are looked at: the readers read every row
// alike, and a changed service changes them all.
constexpr std::size_t kRowsLookedAt = 5;

enum class Need { Text, Number, Price, List, Object, Present, DayRecord };

struct Field {
  const char* path;  // "data.total"; "" for the row itself
  Need need;
};

struct Probe {
  const char* name;
  std::function<ServiceRequest()> request;  // built when its turn comes (the text needs the list's answer)
  std::vector<Field> answer;                // members from the answer's root
  const char* listAt = "";                  // where the rows are; "" for none
  std::vector<Field> row;                   // members of each row
  int pageAsked = 0;                        // rows a page was asked for; 0: not paged
  const char* totalAt = "";                 // the member counting every row
  bool shortPageEnds = false;  // the reader takes a page shorter than asked as the last one
  bool dataCenter = false;     // code 9201 is "no rows"
  bool listOptional = false;   // no list at all is "no rows"
  bool emptyIsNoData = false;  // an empty answer is "no data"
  bool scriptCall = false;     // the JSON comes wrapped in "callback(…)"
  bool picture = false;        // the answer is an image
};

const nlohmann::json* At(const nlohmann::json& root, std::string_view path) {
  const nlohmann::json* node = &root;
  for (const std::string& key : SplitNonEmpty(path, ".")) {
    if (!node->is_object()) {
      return nullptr;
    }
    auto found = node->find(key);
    if (found == node->end()) {
      return nullptr;
    }
    node = &*found;
  }
  return node;
}

bool Fits(const nlohmann::json& value, Need need) {
  switch (need) {
    case Need::Text:
      return value.is_string();
    case Need::Number:
      return value.is_number();
    case Need::Price:
      // A missing quote value is the string "-".
      return value.is_number() || (value.is_string() && value.get<std::string>() == "-");
    case Need::List:
      return value.is_array();
    case Need::Object:
      return value.is_object();
    case Need::Present:
      return true;  // the data center's values may be null
    case Need::DayRecord:
      // "date,open,close,…": the readers take the close third.
      return value.is_string() && SplitNonEmpty(value.get<std::string>(), ",").size() >= 3;
  }
  return false;
}

const char* NeedName(Need need) {
  switch (need) {
    case Need::Text:
      return "text";
    case Need::Number:
      return "number";
    case Need::Price:
      return "number or \"-\"";
    case Need::List:
      return "list";
    case Need::Object:
      return "object";
    case Need::Present:
      return "present";
    case Need::DayRecord:
      return "day record";
  }
  return "";
}

void CheckField(const nlohmann::json& root, const Field& field, const std::string& prefix,
                std::vector<std::string>& missing) {
  const nlohmann::json* value = At(root, field.path);
  const std::string name = prefix + field.path;
  if (value == nullptr) {
    missing.push_back(name);
  } else if (!Fits(*value, field.need)) {
    missing.push_back(name + " (not " + NeedName(field.need) + ")");
  }
}

std::string AddressOf(const std::string& url) {
  return url.substr(0, url.find('?'));
}

bool IsRefusal(const FetchResult& result) {
  return result.status == 403 || result.status == 429 || result.droppedByPeer || result.silent || result.heldBack;
}

bool IsPicture(std::string_view body) {
  return body.starts_with("\x89PNG") || body.starts_with("GIF8") || body.starts_with("\xFF\xD8");
}

std::string WithoutScriptCall(const std::string& body) {
  const std::size_t open = body.find('(');
  const std::size_t close = body.rfind(')');
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || body[first] == '{' || open == std::string::npos || close == std::string::npos ||
      close < open) {
    return body;
  }
  return body.substr(open + 1, close - open - 1);
}

// Reads one answer the way its reader does and says what does not fit.
void Judge(const Probe& probe, const FetchResult& result, SourceCheckLine& line, nlohmann::json& parsed) {
  line.status = result.status;
  if (IsRefusal(result)) {
    line.verdict = SourceVerdict::Refused;
    line.note = result.heldBack ? "family refused for now, not asked" : result.status != 0 ? "refused" : "closed or silent";
    return;
  }
  if (result.unreachable) {
    line.verdict = SourceVerdict::Unreachable;
    line.note = "host not reachable";
    return;
  }
  if (result.status == 0) {
    // Nothing came (no server there, a time-out): no sign of a changed answer.
    line.verdict = SourceVerdict::Unreachable;
    line.note = "no answer";
    return;
  }
  if (!result.ok || result.status < 200 || result.status >= 300) {
    line.verdict = SourceVerdict::Drifted;
    line.note = "not a success status";
    return;
  }
  if (probe.picture) {
    if (!IsPicture(result.body)) {
      line.verdict = SourceVerdict::Drifted;
      line.note = "not a picture";
    }
    return;
  }
  if (TrimCopy(result.body).empty()) {
    line.verdict = probe.emptyIsNoData ? SourceVerdict::NoData : SourceVerdict::Drifted;
    line.note = "empty answer";
    return;
  }
  parsed = nlohmann::json::parse(probe.scriptCall ? WithoutScriptCall(result.body) : result.body, nullptr, false);
  if (parsed.is_discarded()) {
    line.verdict = SourceVerdict::Drifted;
    line.note = "not JSON";
    return;
  }
  if (probe.dataCenter) {
    const nlohmann::json* code = At(parsed, "code");
    if (code != nullptr && code->is_number() && code->get<long long>() == 9201) {
      line.rows = 0;
      line.verdict = SourceVerdict::NoData;
      line.note = "no rows (9201)";
      return;
    }
  }
  for (const Field& field : probe.answer) {
    CheckField(parsed, field, "", line.missing);
  }
  if (*probe.listAt != '\0') {
    const nlohmann::json* list = At(parsed, probe.listAt);
    if (list == nullptr && probe.listOptional && line.missing.empty()) {
      line.rows = 0;
    } else if (list == nullptr || !(list->is_array() || list->is_object())) {
      line.missing.push_back(std::string(probe.listAt) + " (not a list)");
    } else {
      line.rows = static_cast<int>(list->size());
      std::size_t looked = 0;
      for (const nlohmann::json& row : *list) {
        if (looked++ == kRowsLookedAt) {
          break;
        }
        for (const Field& field : probe.row) {
          CheckField(row, field, std::string(probe.listAt) + "[].", line.missing);
        }
      }
      std::sort(line.missing.begin(), line.missing.end());
      line.missing.erase(std::unique(line.missing.begin(), line.missing.end()), line.missing.end());
    }
    if (probe.pageAsked > 0 && line.rows >= 0) {
      line.pageSize = line.rows;
      const nlohmann::json* total = At(parsed, probe.totalAt);
      const long long all = total != nullptr && total->is_number() ? total->get<long long>() : -1;
      const bool moreThere = all > line.rows;
      if (moreThere && (line.rows == 0 || (probe.shortPageEnds && line.rows < probe.pageAsked))) {
        line.verdict = SourceVerdict::Drifted;
        line.note = "a page holds " + std::to_string(line.rows) + " of " + std::to_string(all) + " rows, " +
                    std::to_string(probe.pageAsked) + " asked";
      }
    }
  }
  if (!line.missing.empty()) {
    line.verdict = SourceVerdict::Drifted;
    line.note = "members missing";
  } else if (line.verdict == SourceVerdict::Ok && line.rows == 0) {
    line.verdict = SourceVerdict::NoData;
    line.note = "no rows";
  }
}

std::vector<Probe> Probes(const Endpoints& e, MarketTime now, const std::string& today, const std::string& artCode) {
  const std::string code = kProbeCode;
  const std::vector<Field> boardRow{{"f12", Need::Text}, {"f14", Need::Text}, {"f2", Need::Price},
                                    {"f3", Need::Price}, {"f20", Need::Price}, {"f109", Need::Price},
                                    {"f164", Need::Price}};
  const std::vector<Field> marketRow{{"f12", Need::Text},  {"f14", Need::Text},  {"f2", Need::Price},
                                     {"f18", Need::Price}, {"f20", Need::Price}, {"f124", Need::Price}};
  auto present = [](std::initializer_list<const char*> names) {
    std::vector<Field> fields;
    for (const char* name : names) {
      fields.push_back({name, Need::Present});
    }
    return fields;
  };
  std::vector<Probe> probes;
  probes.push_back({.name = "ST board",
                    .request = [&e] { return StBoardRequest(e, 1); },
                    .answer = {{"data.total", Need::Number}},
                    .listAt = "data.diff",
                    .row = boardRow,
                    .pageAsked = kBoardPageRows,
                    .totalAt = "data.total"});
  probes.push_back({.name = "whole market",
                    .request = [&e] { return MarketBoardRequest(e, 1); },
                    .answer = {{"data.total", Need::Number}},
                    .listAt = "data.diff",
                    .row = marketRow,
                    .pageAsked = kBoardPageRows,
                    .totalAt = "data.total"});
  // The watchlist and the service's public quote both read the batched quote.
  probes.push_back({.name = "batched quote",
                    .request = [&e, code] { return BatchQuoteRequest(e, {code}); },
                    .listAt = "data.diff",
                    .row = {{"f12", Need::Text}, {"f13", Need::Number}, {"f2", Need::Price},
                            {"f3", Need::Price}, {"f6", Need::Price}}});
  probes.push_back({.name = "daily K-lines",
                    .request = [&e, code, now] { return KlineHistoryRequest(e, code, now); },
                    .listAt = "data.klines",
                    .row = {{"", Need::DayRecord}}});
  probes.push_back({.name = "announcement list",
                    .request = [&e, code] { return AnnouncementListRequest(e, code, kAnnouncementPageSize, 1); },
                    .answer = {{"data.page_size", Need::Number}},
                    .listAt = "data.list",
                    .row = {{"art_code", Need::Text},
                            {"title", Need::Text},
                            {"eiTime", Need::Text},
                            {"notice_date", Need::Text},
                            {"columns", Need::List},
                            {"codes", Need::List}},
                    .pageAsked = kAnnouncementPageSize,
                    .totalAt = "data.total_hits",
                    .shortPageEnds = true});
  probes.push_back({.name = "announcement text",
                    .request = [&e, &artCode] { return AnnouncementTextRequest(e, artCode); },
                    .answer = {{"data", Need::Object}, {"data.notice_content", Need::Text}}});
  probes.push_back({.name = "news list",
                    .request = [&e, code, now] { return NewsListRequest(e, code, now); },
                    .listAt = "data.list",
                    .row = {{"Art_Code", Need::Text},
                            {"Art_Title", Need::Text},
                            {"Art_ShowTime", Need::Text},
                            {"Art_Url", Need::Text}},
                    .listOptional = true,
                    .scriptCall = true});
  probes.push_back({.name = "core themes",
                    .request = [&e, code] { return CoreThemeQuery(e, code); },
                    .listAt = "result.data",
                    .row = present({"BOARD_NAME", "BOARD_YIELD"}),
                    .dataCenter = true});
  probes.push_back({.name = "main indicators",
                    .request = [&e, code] { return MainIndicatorQuery(e, code); },
                    .listAt = "result.data",
                    .row = present({"REPORT_DATE", "DATE_TYPE", "PARENTNETPROFIT", "TOTALOPERATEREVE", "KCFJCXSYJLR"}),
                    .dataCenter = true});
  probes.push_back({.name = "forecasts",
                    .request = [&e, code] { return ForecastQuery(e, code); },
                    .listAt = "result.data",
                    .row = present({"NOTICE_DATE", "PREDICT_CONTENT"}),
                    .dataCenter = true});
  probes.push_back({.name = "company facts",
                    .request = [&e, code, today] { return FactBatchRequest(e, kFactFinance, {code}, today); },
                    .listAt = "result.data",
                    .row = present({"SECUCODE", "REPORT_DATE", "PARENTNETPROFIT", "ZCFZL"}),
                    .dataCenter = true});
  probes.push_back({.name = "share history",
                    .request = [&e, code] { return ShareHistoryRequest(e, {code}, 1); },
                    .listAt = "result.data",
                    .row = present({"SECURITY_CODE", "END_DATE", "TOTAL_SHARES"}),
                    .dataCenter = true});
  probes.push_back({.name = "risk board",
                    .request = [&e] { return RiskBoardRequest(e, 4); },
                    .listAt = "result.data",
                    .row = present({"SECURITY_CODE", "SECURITY_NAME_ABBR", "VIOLATE_NOTICE_DATE", "SOLVE_ORG",
                                    "VIOLATE_TYPE"}),
                    .pageAsked = 500,
                    .totalAt = "result.count",
                    .shortPageEnds = true,
                    .dataCenter = true});
  probes.push_back({.name = "popularity",
                    .request = [&e, code] { return PopularityRankQuery(e, code); },
                    .answer = {{"data.rankInfo.title", Need::Text}},
                    .emptyIsNoData = true});
  probes.push_back({.name = "daily chart picture",
                    .request = [&e, code, now] { return DailyChartPicRequest(e, code, now); },
                    .picture = true});
  return probes;
}

const char* VerdictText(SourceVerdict verdict) {
  switch (verdict) {
    case SourceVerdict::Ok:
      return "ok";
    case SourceVerdict::NoData:
      return "ok, no data";
    case SourceVerdict::Drifted:
      return "DRIFTED";
    case SourceVerdict::Refused:
      return "REFUSED";
    case SourceVerdict::Unreachable:
      return "UNREACHABLE";
  }
  return "";
}

}  // namespace

std::vector<SourceCheckLine> CheckSources(const Endpoints& endpoints, HostPacer& pacer, MarketTime now,
                                          const std::function<void(const SourceCheckLine&)>& each) {
  std::string artCode = kProbeArtCode;
  const std::vector<Probe> probes = Probes(endpoints, now, BeijingDay(now), artCode);
  std::vector<SourceCheckLine> lines;
  int sent = 0;
  for (const Probe& probe : probes) {
    if (sent == kMaxSourceCheckRequests) {
      break;
    }
    const ServiceRequest request = probe.request();
    SourceCheckLine line;
    line.name = probe.name;
    line.address = AddressOf(request.request.url);
    ++sent;
    nlohmann::json parsed;
    Judge(probe, pacer.PacedSend(request), line, parsed);
    if (std::string_view(probe.name) == "announcement list" && line.verdict == SourceVerdict::Ok) {
      const nlohmann::json* first = At(parsed, "data.list");
      if (first != nullptr && first->is_array() && !first->empty() && (*first)[0].contains("art_code") &&
          (*first)[0]["art_code"].is_string()) {
        artCode = (*first)[0]["art_code"].get<std::string>();
      }
    }
    if (each) {
      each(line);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string SourceCheckText(const SourceCheckLine& line) {
  auto count = [](int n) { return n < 0 ? std::string("-") : std::to_string(n); };
  std::string missing;
  for (const std::string& name : line.missing) {
    missing += (missing.empty() ? "" : ", ") + name;
  }
  std::string text = line.name + "  " + line.address + "  HTTP " + (line.status == 0 ? "-" : std::to_string(line.status)) +
                     "  rows " + count(line.rows) + "  page " + count(line.pageSize) + "  missing " +
                     (missing.empty() ? "-" : missing) + "  " + VerdictText(line.verdict);
  if (!line.note.empty() && line.verdict != SourceVerdict::Ok) {
    text += " (" + line.note + ")";
  }
  return text;
}

int SourceCheckExitCode(const std::vector<SourceCheckLine>& lines) {
  for (const SourceCheckLine& line : lines) {
    if (line.verdict != SourceVerdict::Ok && line.verdict != SourceVerdict::NoData) {
      return 1;
    }
  }
  return 0;
}

int RunSourceCheck(const Endpoints& endpoints, MarketTime now, std::ostream& out) {
  WebFetch web;
  HostPacer pacer(web, EastMoneyPacing(endpoints), [&out](const std::string& text) { out << "  " << text << "\n"; });
  const std::vector<SourceCheckLine> lines =
      CheckSources(endpoints, pacer, now, [&out](const SourceCheckLine& line) { out << SourceCheckText(line) << std::endl; });
  const int exitCode = SourceCheckExitCode(lines);
  out << (exitCode == 0 ? "every source answers as the program reads it" : "some sources refused or changed: see above")
      << std::endl;
  return exitCode;
}

}  // namespace kestrova::dataservice
