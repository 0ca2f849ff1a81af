#pragma once
// Every host and base address the program talks to, by role. The built-in
// defaults are the real services (the program's own server defaults to this
// machine); endpoints.ini in the run directory overrides any of them, which is
// also how tests and the demo point the program at loopback.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/DelistSettings.h"

namespace kestrova {

// East Money's hosts that are banned together, with their own pause and
// budget ([pacing] <name>_hosts, <name>_pause_ms, <name>_jitter_ms,
// <name>_per_minute, <name>_per_5min). "*.name" takes any host under name.
struct EastMoneyFamily {
  std::string name;
  std::string label;  // what the status line calls it
  std::vector<std::string> hosts;
  std::chrono::milliseconds pause{-1};  // -1: eastmoney_pause_ms
  std::chrono::milliseconds jitter{0};  // a random share of it is added to each pause
  int perMinute = 0;                    // 0: eastmoney_per_minute
  int perFiveMinutes = 0;               // 0: eastmoney_per_5min
};

// The families of the public record of bans: every quote host closed at
// once while the data center and the announcement hosts stayed open. The
// quote family waits 0.8 to 1.6 s between requests.
std::vector<EastMoneyFamily> DefaultEastMoneyFamilies();

inline constexpr char kEndpointsFileName[] = "endpoints.ini";

struct Endpoints {
  // The program's API server: line one is the server address, lines two and
  // three are host names (optionally "host:port") that reach the same service.
  std::string serverAddress = "127.0.0.1";
  int apiPort = 8088;
  int displayPort = 80;
  std::string line2Host = "line2.kestrova.invalid";
  std::string line3Host = "line3.kestrova.invalid";
  // Written for line one; the daily key is appended to it.
  std::string fullListUrl = "http://127.0.0.1:8088/api/stlist.php?api_key=";
  std::string publicDataBase = "http://127.0.0.1:8088";
  // The file names a server of its own (server_address, api_port,
  // full_list_url, line2_host or line3_host with a value): without one the
  // program runs the data service inside itself.
  bool namesServer = false;

  // East Money and the other outside services.
  std::string announcementListBase = "https://np-anotice-stock.eastmoney.com";
  // The text of one announcement, which the data service summarises.
  std::string announcementTextBase = "https://np-cnotice-stock.eastmoney.com";
  std::string newsListBase = "https://np-listapi.eastmoney.com";
  std::string dataCenterBase = "https://datacenter.eastmoney.com";
  std::string dataCenterWebBase = "https://datacenter-web.eastmoney.com";
  std::string companyInfoBase = "https://eminterservice.securities.eastmoney.com";
  std::string quoteBase = "https://push2.eastmoney.com";
  std::string historyBase = "https://push2his.eastmoney.com";
  std::string klinePictureBase = "https://webquoteklinepic.eastmoney.com";
  std::string pdfBase = "https://pdf.dfcfw.com";
  std::string financeNewsBase = "https://finance.eastmoney.com";
  std::string feishuBase = "https://open.feishu.cn";
  std::string larkBase = "https://open.larksuite.com";
  std::string courtBase = "https://pccz.court.gov.cn";
  // The exchanges' disclosure site, whose search page window 4 opens.
  std::string disclosureSearchBase = "https://www.cninfo.com.cn";

  // Web pages the East Money services expect their callers to come from; only
  // ever sent as Origin and Referer texts, never fetched.
  std::string mobileF10Base = "https://emh5.eastmoney.com";
  std::string riskPageBase = "https://emweb.securities.eastmoney.com";
  std::string dataNoticesBase = "https://data.eastmoney.com";
  std::string quotePageBase = "https://quote.eastmoney.com";
  // The maker's web site, the Origin of the ST information refresh.
  std::string makerSiteOrigin = "https://www.kestrova.invalid";
  // Where a distributor publishes the newest version (a JSON manifest, over
  // HTTPS). Empty: no version check at all.
  std::string updateManifestUrl;

  // Pages opened in the user's browser for one stock or a board, never
  // fetched by the program: East Money's F10, quote, data, forum and Q&A
  // pages, and the auction, news and concept-board sites of others.
  std::string f10PageBase = "https://emweb.securities.eastmoney.com";
  std::string quoteWebBase = "https://quote.eastmoney.com";
  std::string dataWebBase = "https://data.eastmoney.com";
  std::string resultsReportBase = "https://emweb.securities.eastmoney.com";
  std::string forumBase = "https://guba.eastmoney.com";
  std::string askSecretaryBase = "https://mguba.eastmoney.com";
  std::string auctionSearchBase = "https://sf.taobao.com";
  std::string auctionSearch2Base = "https://auction.jd.com";
  std::string newsSearchBase = "https://www.baidu.com";
  std::string newsSearch2Base = "https://www.sogou.com";
  std::string conceptBoardBase = "https://q.10jqka.com.cn";

  // Fixed values the East Money requests carry, as their web pages send them.
  // The quote token (32 lower-case hex digits) of the quote and K-line APIs.
  std::string quoteToken = "fa5fd1943c7b386f172d6893dbfba10b";
  // The visitor cookies of a quote-page session, sent with the quote fallback.
  std::string visitorCookie =
      "qgqp_b_id=5d3a1f0c9b7e46a28e1f4c6d0a9b3e72; st_nvi=Qm7pXc2LbN8vR4sT9wYz; quote_lt=1; "
      "emshistory=%5B%22600123%22%2C%22000001%22%2C%22%E9%87%8D%E6%95%B4%22%5D; "
      "nid=0b8c4e2a7f1d93e65c0a4b7e2d9f1c38; nid_create_time=1733103221468; gvi=Hk3vR9qLw2PzT6yNc8FmB; "
      "gvi_create_time=1733103221468; fullscreengg=1; fullscreengg2=1; st_si=48216730591245; st_asi=delete; "
      "st_pvi=60318245927164; st_sp=2024-12-02%2009%3A33%3A41; st_inirUrl=https%3A%2F%2Fquote.eastmoney.com%2F; "
      "st_sn=7; st_psi=20241202093341245-113200301201-7319048562";
  // Cache breakers of the data-center queries: the main indicators carry "rdm"
  // (a four-character prefix ending in "_", then 32 upper-case hex digits) and
  // a 17-digit "v", the core themes an 18-digit "v".
  std::string mainIndicatorRdm = "Kx9_6E0B3F2A9C1D4E7F8A5B2C0D9E3F1A47";
  std::string mainIndicatorV = "05734290812763519";
  std::string coreThemeV = "027453498632452093";
  // The "t" fraction of the popularity query.
  std::string popularityT = "0.5482093751093214";
  // The partner identifier news search site B expects (27 characters).
  std::string newsSearch2Partner = "sogou-wsse-3ba7e9d2c4f1a806";

  // From the end of one request to the start of the next to the same East
  // Money host ([pacing] eastmoney_pause_ms, 0 to 60000).
  std::chrono::milliseconds eastMoneyPause{300};
  // Requests to one East Money host in any sliding minute and in any five
  // minutes ([pacing] eastmoney_per_minute, eastmoney_per_5min; clamped when
  // the pacer is built).
  int eastMoneyPerMinute = 60;
  int eastMoneyPerFiveMinutes = 150;
  std::vector<EastMoneyFamily> eastMoneyFamilies = DefaultEastMoneyFamilies();
  // The ST list's popularity column: a round starts at most this often, and
  // a stock's rank is asked again only when it is this old ([pacing]
  // popularity_round_minutes, popularity_refresh_minutes).
  std::chrono::minutes popularityRoundGap{10};
  std::chrono::minutes popularityRefreshAfter{60};
  // The data service's public quotes: codes fetched for askers without the
  // day's key from other machines, in all, a minute ([pacing]
  // keyless_quote_codes_per_minute).
  int keylessQuoteCodesPerMinute = 10;

  // The data service's announcement summaries: an OpenAI-compatible chat
  // endpoint ([ai] base_url, model, key_file). The key itself is never held
  // here, only the file it is read from (relative to the settings file).
  // Empty base or model: no model, the service gives labelled extracts.
  std::string aiBaseUrl;
  std::string aiModel;
  std::filesystem::path aiKeyFile;
  // Paid model calls a day ([ai] daily_calls); past them, labelled extracts.
  int aiDailyCalls = 300;

  // The trading-class delisting floors and alert counts ([delisting]
  // face_value_yuan, main_board_value_yi, growth_board_value_yi, days,
  // alert_counts as "10,15,19").
  DelistSettings delisting;

  // The API keys' salt and account value. The built-in ones are the same
  // on every installation: fine on this machine, never on a network.
  static constexpr char kBuiltInSalt[] = "Kestrova@41";
  static constexpr char kBuiltInAccount[] = "kestrova";
  std::string salt = kBuiltInSalt;
  std::string account = kBuiltInAccount;
  bool UsesBuiltInKey() const { return salt == kBuiltInSalt && account == kBuiltInAccount; }

  // Reads the file's [endpoints], [tokens], [account], [pacing], [ai] and [delisting] sections over the
  // defaults; a missing file or key keeps the default.
  static Endpoints Load(const std::filesystem::path& file);

  // "http://<server address>:<api port>": the text that endpoint addresses
  // written for line one hold, and that the line swap replaces.
  std::string LineOneApiBase() const;
  std::string LineOneDisplayBase() const;
};

// A base address ("scheme://host[:port][/path]") moved to another scheme, for
// requests whose service answers only over that scheme while the base is
// written for the other one. A base without a scheme gets one.
std::string WithScheme(std::string_view base, std::string_view scheme);
// The "host[:port]" part of a base address, as a Host header carries it.
std::string HostOf(std::string_view base);

}  // namespace kestrova
