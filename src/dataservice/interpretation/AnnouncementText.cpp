#include "dataservice/interpretation/AnnouncementText.h"

#include <initializer_list>

#include <nlohmann/json.hpp>

#include "common/EastMoneyRequests.h"
#include "common/TextHelpers.h"
#include "dataservice/interpretation/Interpretation.h"
#include "common/JsonMembers.h"

namespace kestrova::dataservice {

namespace {

// Blanks at either end, the full-width one (U+3000) included.
std::string TrimBlanks(std::string_view text) {
  constexpr std::string_view kWide = "\xE3\x80\x80";
  std::string out = TrimCopy(text);
  while (out.starts_with(kWide)) {
    out = TrimCopy(std::string_view(out).substr(kWide.size()));
  }
  while (out.ends_with(kWide)) {
    out = TrimCopy(std::string_view(out).substr(0, out.size() - kWide.size()));
  }
  return out;
}

bool Holds(std::string_view line, std::initializer_list<std::string_view> marks) {
  for (std::string_view mark : marks) {
    if (line.find(mark) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// Lines that every announcement carries and that say nothing about this one:
// the code-and-number header (a body sentence may cite another
// announcement's number, so only a line that ends no sentence), the board's
// assurance and the sign-off.
bool Boilerplate(std::string_view line) {
  if (Holds(line, {"证券代码", "证券简称", "公告编号", "债券代码", "债券简称"}) &&
      line.find("。") == std::string_view::npos) {
    return true;
  }
  return Holds(line, {"保证信息披露", "保证本公告内容", "虚假记载、误导性陈述或重大遗漏", "没有虚假记载", "特此公告",
                      "董事会全体成员保证", "董事会及全体董事保证"});
}

// A line that is a statement: it ends a sentence or clause. Titles, company
// names, sign-offs and dates carry no such mark.
bool IsStatement(std::string_view line) {
  for (std::string_view mark : {"。", "；", "："}) {
    if (line.find(mark) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::size_t CharCount(std::string_view utf8) {
  std::size_t count = 0;
  for (char c : utf8) {
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }
  return count;
}

std::string CutChars(std::string_view utf8, std::size_t maxChars) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && count++ == maxChars) {
      return std::string(utf8.substr(0, i));
    }
  }
  return std::string(utf8);
}

ServiceRequest AnnouncementTextRequest(const Endpoints& endpoints, std::string_view artCode) {
  ServiceRequest r;
  r.operation = FetchOperation::RequestObject;
  r.request.url = endpoints.announcementTextBase + "/api/content/ann?art_code=" + UrlEncode(artCode, true, true) +
                  "&client_source=web&page_index=1";
  r.request.headers = BrowserHeaders(endpoints.dataNoticesBase + "/");
  r.request.timeoutSeconds = 15;
  return r;
}

std::optional<AnnouncementText> ReadAnnouncementText(std::string_view body, std::string_view artCode) {
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object()) {
    return std::nullopt;
  }
  auto data = doc.find("data");
  if (data == doc.end() || !data->is_object()) {
    return std::nullopt;
  }
  AnnouncementText text;
  text.artCode = StringMember(*data, "art_code");
  if (text.artCode != artCode) {
    return std::nullopt;  // an answer about another announcement is no answer
  }
  text.title = StringMember(*data, "notice_title");
  text.noticeDate = StringMember(*data, "notice_date").substr(0, 10);
  text.content = StringMember(*data, "notice_content");
  if (auto security = data->find("security"); security != data->end() && security->is_array() &&
                                               !security->empty() && (*security)[0].is_object()) {
    text.stockCode = StringMember((*security)[0], "stock");
  }
  if (TrimBlanks(text.content).empty()) {
    return std::nullopt;
  }
  return text;
}

std::string ExtractOf(std::string_view content, std::size_t maxChars) {
  std::string kept;
  std::size_t start = 0;
  while (start <= content.size()) {
    std::size_t end = content.find('\n', start);
    std::string line = TrimBlanks(content.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                                       : end - start));
    start = end == std::string_view::npos ? content.size() + 1 : end + 1;
    if (line.empty() || Boilerplate(line) || !IsStatement(line)) {
      continue;
    }
    kept += line;
  }
  // Whole sentences while they fit; the first one is cut when it alone is
  // too long.
  std::string out;
  std::size_t from = 0;
  constexpr std::string_view kStop = "。";
  while (from < kept.size()) {
    std::size_t stop = kept.find(kStop, from);
    std::size_t next = stop == std::string::npos ? kept.size() : stop + kStop.size();
    std::string_view sentence = std::string_view(kept).substr(from, next - from);
    if (CharCount(out) + CharCount(sentence) > maxChars) {
      if (out.empty()) {
        out = CutChars(sentence, maxChars > 1 ? maxChars - 1 : 0) + "…";
      }
      break;
    }
    out += sentence;
    from = next;
  }
  return out;
}

std::string LabelledExtract(const AnnouncementText& text) {
  std::string extract = ExtractOf(text.content);
  if (extract.empty()) {
    // Tables or a scanned page: nothing to quote, which the reader is told.
    extract = "公告正文没有可摘录的文字段落，请阅读公告原文。";
    if (!text.title.empty()) {
      extract += "公告标题：" + text.title;
    }
  }
  // The reader splits at "###": the announcement's own must not move the split.
  return std::string(kExtractHeadline) + "###" + ReplaceAll(extract, "###", "");
}

}  // namespace kestrova::dataservice
