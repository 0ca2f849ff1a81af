#include "common/Endpoints.h"

#include <algorithm>
#include <charconv>

#include "common/ProfileFile.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

void ReadText(const ProfileFile& file, const char* section, const char* key, std::string& target) {
  if (auto value = file.Get(section, key); value && !value->empty()) {
    target = *value;
  }
}

void ReadPort(const ProfileFile& file, const char* key, int& target) {
  if (auto value = file.Get("endpoints", key); value && !value->empty()) {
    double port = LeadingNumber(*value);
    if (port >= 1 && port <= 65535) {
      target = static_cast<int>(port);
    }
  }
}

void ReadMilliseconds(const ProfileFile& file, const char* section, const char* key, std::chrono::milliseconds max,
                      std::chrono::milliseconds& target) {
  // Whole digits only: a typo keeps the default rather than reading as 0.
  if (auto value = file.Get(section, key)) {
    std::string text = TrimCopy(*value);
    long long ms = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (!text.empty() && error == std::errc() && end == text.data() + text.size() && ms >= 0 && ms <= max.count()) {
      target = std::chrono::milliseconds(ms);
    }
  }
}

void ReadCount(const ProfileFile& file, const char* section, const char* key, long long max, long long& target) {
  if (auto value = file.Get(section, key)) {
    std::string text = TrimCopy(*value);
    long long count = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (!text.empty() && error == std::errc() && end == text.data() + text.size() && count >= 1 && count <= max) {
      target = count;
    }
  }
}

void ReadCount(const ProfileFile& file, const char* section, const char* key, int& target) {
  long long value = target;
  ReadCount(file, section, key, 100000, value);
  target = static_cast<int>(value);
}

void ReadFamily(const ProfileFile& file, EastMoneyFamily& family) {
  const std::string prefix = family.name + "_";
  if (auto hosts = file.Get("pacing", prefix + "hosts"); hosts && !TrimCopy(*hosts).empty()) {
    family.hosts.clear();
    for (const std::string& host : SplitNonEmpty(*hosts, ",")) {
      family.hosts.push_back(AsciiLowerCopy(TrimCopy(host)));
    }
  }
  ReadMilliseconds(file, "pacing", (prefix + "pause_ms").c_str(), std::chrono::seconds(60), family.pause);
  ReadMilliseconds(file, "pacing", (prefix + "jitter_ms").c_str(), std::chrono::seconds(60), family.jitter);
  ReadCount(file, "pacing", (prefix + "per_minute").c_str(), family.perMinute);
  ReadCount(file, "pacing", (prefix + "per_5min").c_str(), family.perFiveMinutes);
}

void ReadMinutes(const ProfileFile& file, const char* section, const char* key, std::chrono::minutes& target) {
  long long value = target.count();
  ReadCount(file, section, key, 24 * 60, value);
  target = std::chrono::minutes(value);
}

// A positive number of the [delisting] section; anything else keeps the
// default (a floor of 0 would switch the rule off without a word).
void ReadFloor(const ProfileFile& file, const char* key, double scale, double& target) {
  if (auto value = file.Get("delisting", key)) {
    std::string text = TrimCopy(*value);
    double number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!text.empty() && error == std::errc() && end == text.data() + text.size() && number > 0 &&
        number < 1e6) {
      target = number * scale;
    }
  }
}

void ReadDelisting(const ProfileFile& file, DelistSettings& target) {
  ReadFloor(file, "face_value_yuan", 1, target.faceValueYuan);
  ReadFloor(file, "main_board_value_yi", 1e8, target.mainBoardValueYuan);
  ReadFloor(file, "growth_board_value_yi", 1e8, target.growthBoardValueYuan);
  ReadFloor(file, "b_share_value_yi", 1e8, target.bShareValueYuan);
  // "689009:10,689xxx:5": receipts per underlying share, by code.
  if (auto value = file.Get("delisting", "receipt_ratios")) {
    for (const std::string& part : SplitNonEmpty(*value, ",")) {
      std::vector<std::string> pair = SplitNonEmpty(part, ":");
      if (pair.size() != 2) {
        continue;
      }
      std::string code = TrimCopy(pair[0]);
      std::string text = TrimCopy(pair[1]);
      double ratio = 0;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ratio);
      if (IsStockCode(code) && error == std::errc() && end == text.data() + text.size() && ratio > 0 &&
          ratio < 1e6) {
        target.receiptRatios[code] = ratio;
      }
    }
  }
  ReadCount(file, "delisting", "days", target.days);
  target.days = std::min(target.days, 250);
  if (auto value = file.Get("delisting", "alert_counts")) {
    std::vector<int> counts;
    for (const std::string& part : SplitNonEmpty(*value, ",")) {
      std::string text = TrimCopy(part);
      int count = 0;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
      if (error == std::errc() && end == text.data() + text.size() && count >= 1 && count <= 250) {
        counts.push_back(count);
      }
    }
    if (!counts.empty()) {
      target.alertCounts = std::move(counts);
    }
  }
}

// What follows "scheme://", or the whole text when it names no scheme.
std::string_view AfterScheme(std::string_view base) {
  std::size_t separator = base.find("://");
  return separator == std::string_view::npos ? base : base.substr(separator + 3);
}

std::string WithoutTrailingSlash(std::string base) {
  while (base.ends_with('/')) {
    base.pop_back();
  }
  return base;
}

}  // namespace

std::vector<EastMoneyFamily> DefaultEastMoneyFamilies() {
  using std::chrono::milliseconds;
  return {
      {"quote", "行情",
       {"push2.eastmoney.com", "push2his.eastmoney.com", "*.push2.eastmoney.com", "*.push2his.eastmoney.com"},
       milliseconds(800), milliseconds(800), 0, 0},
      {"datacenter", "数据中心", {"datacenter.eastmoney.com", "datacenter-web.eastmoney.com"}, milliseconds(-1),
       milliseconds(0), 0, 0},
      {"announcements", "公告",
       {"np-anotice-stock.eastmoney.com", "np-cnotice-stock.eastmoney.com", "np-listapi.eastmoney.com"},
       milliseconds(-1), milliseconds(0), 0, 0},
      {"companyinfo", "公司资料", {"eminterservice.securities.eastmoney.com"}, milliseconds(-1), milliseconds(0), 0, 0},
  };
}

Endpoints Endpoints::Load(const std::filesystem::path& fileName) {
  Endpoints e;
  ProfileFile file = ProfileFile::Load(fileName);
  ReadText(file, "endpoints", "server_address", e.serverAddress);
  ReadPort(file, "api_port", e.apiPort);
  ReadPort(file, "display_port", e.displayPort);
  ReadText(file, "endpoints", "line2_host", e.line2Host);
  ReadText(file, "endpoints", "line3_host", e.line3Host);
  e.fullListUrl = "http://" + e.serverAddress + ":" + std::to_string(e.apiPort) + "/api/stlist.php?api_key=";
  e.publicDataBase = e.LineOneApiBase();
  ReadText(file, "endpoints", "full_list_url", e.fullListUrl);
  for (const char* key : {"server_address", "api_port", "full_list_url", "line2_host", "line3_host"}) {
    if (auto value = file.Get("endpoints", key); value && !TrimCopy(*value).empty()) {
      e.namesServer = true;
    }
  }
  struct Base {
    const char* key;
    std::string* target;
  };
  for (const Base& base : {Base{"public_data_base", &e.publicDataBase},
                           Base{"announcement_list_base", &e.announcementListBase},
                           Base{"announcement_text_base", &e.announcementTextBase},
                           Base{"news_list_base", &e.newsListBase},
                           Base{"datacenter_base", &e.dataCenterBase},
                           Base{"datacenter_web_base", &e.dataCenterWebBase},
                           Base{"company_info_base", &e.companyInfoBase},
                           Base{"quote_base", &e.quoteBase},
                           Base{"history_base", &e.historyBase},
                           Base{"kline_picture_base", &e.klinePictureBase},
                           Base{"pdf_base", &e.pdfBase},
                           Base{"finance_news_base", &e.financeNewsBase},
                           Base{"feishu_base", &e.feishuBase},
                           Base{"lark_base", &e.larkBase},
                           Base{"court_base", &e.courtBase},
                           Base{"disclosure_search_base", &e.disclosureSearchBase},
                           Base{"mobile_f10_base", &e.mobileF10Base},
                           Base{"risk_page_base", &e.riskPageBase},
                           Base{"data_notices_base", &e.dataNoticesBase},
                           Base{"quote_page_base", &e.quotePageBase},
                           Base{"maker_site_origin", &e.makerSiteOrigin},
                           Base{"f10_page_base", &e.f10PageBase},
                           Base{"quote_web_base", &e.quoteWebBase},
                           Base{"data_web_base", &e.dataWebBase},
                           Base{"results_report_base", &e.resultsReportBase},
                           Base{"forum_base", &e.forumBase},
                           Base{"ask_secretary_base", &e.askSecretaryBase},
                           Base{"auction_search_base", &e.auctionSearchBase},
                           Base{"auction_search2_base", &e.auctionSearch2Base},
                           Base{"news_search_base", &e.newsSearchBase},
                           Base{"news_search2_base", &e.newsSearch2Base},
                           Base{"concept_board_base", &e.conceptBoardBase}}) {
    ReadText(file, "endpoints", base.key, *base.target);
    *base.target = WithoutTrailingSlash(*base.target);
  }
  ReadText(file, "endpoints", "update_manifest_url", e.updateManifestUrl);
  ReadText(file, "tokens", "quote_token", e.quoteToken);
  ReadText(file, "tokens", "visitor_cookie", e.visitorCookie);
  ReadText(file, "tokens", "main_indicator_rdm", e.mainIndicatorRdm);
  ReadText(file, "tokens", "main_indicator_v", e.mainIndicatorV);
  ReadText(file, "tokens", "core_theme_v", e.coreThemeV);
  ReadText(file, "tokens", "popularity_t", e.popularityT);
  ReadText(file, "tokens", "news_search2_partner", e.newsSearch2Partner);
  ReadText(file, "account", "salt", e.salt);
  ReadText(file, "account", "account", e.account);
  ReadMilliseconds(file, "pacing", "eastmoney_pause_ms", std::chrono::seconds(60), e.eastMoneyPause);
  ReadCount(file, "pacing", "eastmoney_per_minute", e.eastMoneyPerMinute);
  ReadCount(file, "pacing", "eastmoney_per_5min", e.eastMoneyPerFiveMinutes);
  for (EastMoneyFamily& family : e.eastMoneyFamilies) {
    ReadFamily(file, family);
  }
  ReadMinutes(file, "pacing", "popularity_round_minutes", e.popularityRoundGap);
  ReadMinutes(file, "pacing", "popularity_refresh_minutes", e.popularityRefreshAfter);
  ReadCount(file, "pacing", "keyless_quote_codes_per_minute", e.keylessQuoteCodesPerMinute);
  ReadText(file, "ai", "base_url", e.aiBaseUrl);
  e.aiBaseUrl = WithoutTrailingSlash(e.aiBaseUrl);
  ReadText(file, "ai", "model", e.aiModel);
  ReadCount(file, "ai", "daily_calls", e.aiDailyCalls);
  ReadDelisting(file, e.delisting);
  if (auto keyFile = file.Get("ai", "key_file"); keyFile && !keyFile->empty()) {
    std::filesystem::path path = *keyFile;
    e.aiKeyFile = path.is_relative() ? fileName.parent_path() / path : path;
  }
  return e;
}

std::string Endpoints::LineOneApiBase() const {
  return "http://" + serverAddress + ":" + std::to_string(apiPort);
}

std::string Endpoints::LineOneDisplayBase() const {
  return displayPort == 80 ? "http://" + serverAddress : "http://" + serverAddress + ":" + std::to_string(displayPort);
}

std::string WithScheme(std::string_view base, std::string_view scheme) {
  return std::string(scheme) + "://" + std::string(AfterScheme(base));
}

std::string HostOf(std::string_view base) {
  std::string_view rest = AfterScheme(base);
  return std::string(rest.substr(0, rest.find('/')));
}

}  // namespace kestrova
