#pragma once
// Every host and base address the program talks to, by role. The built-in
// defaults are the real services (the program's own server defaults to this
// machine); endpoints.ini in the run directory overrides any of them, which is
// also how tests and the demo point the program at loopback.
#include <filesystem>
#include <string>

namespace kestrova {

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

  // East Money and the other outside services.
  std::string announcementListBase = "https://np-anotice-stock.eastmoney.com";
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

  // The API keys' salt and account value.
  std::string salt = "Kestrova@41";
  std::string account = "kestrova";

  // Reads the file's [endpoints] and [account] sections over the defaults;
  // a missing file or key keeps the default.
  static Endpoints Load(const std::filesystem::path& file);

  // "http://<server address>:<api port>": the text that endpoint addresses
  // written for line one hold, and that the line swap replaces.
  std::string LineOneApiBase() const;
  std::string LineOneDisplayBase() const;
};

}  // namespace kestrova
