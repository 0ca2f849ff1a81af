#pragma once
// One stock of the ST universe as the service keeps it: the members the
// desktop's full list reads, under the names it reads them by. The quote
// members come from the quote host's board list; the fact members are held
// for the later fact and announcement derivations and stay empty until then.
#include <optional>
#include <string>

namespace kestrova::dataservice {

struct StockRow {
  std::string stockid;
  std::string name;
  // None while the stock never traded since it entered the store (suspended).
  std::optional<double> price;
  std::optional<double> increase;
  std::string marketCap;  // "45.19亿"
  std::string fiveInc;    // five-day change in percent, "-2.26"
  std::string fiveLiuru;  // five-day main inflow in units of 10,000 yuan, "1961.1"

  std::string coName;
  std::string stTime;
  std::string anInfo;
  std::string dar;
  std::string finReport;
  std::string brief;
  std::string industry;
  std::string actual;
  // 100 million yuan; none where the data center has no figure.
  std::optional<double> netAsset;
  std::optional<double> netProfit;
  std::string reforming;
  std::string stJian;
  std::string eventDriven;
  long long rank = 0;
  std::string holdFocus;
  std::string opinion;
  std::string punish;
  std::string freeholders;
};

// The announcement-driven members of one stock, as the ST information
// refresh sends them.
struct StFacts {
  std::string stTime;
  std::string anInfo;       // "date|title|art code"
  std::string brief;
  std::string reforming;
  std::string stJian;       // reasons joined by "、"
  std::string eventDriven;
  std::string punish;
};

// What one board-list row carries: the quote members only.
struct BoardQuote {
  std::string code;
  std::string name;
  std::optional<double> price;
  std::optional<double> increase;
  std::optional<double> marketValueYuan;
  std::optional<double> fiveDayChange;
  std::optional<double> fiveDayInflowYuan;
  std::optional<double> previousClose;        // f18, when asked
  std::optional<double> volumeLots;           // f5, when asked
  std::optional<double> amountYuan;           // f6, when asked
  std::optional<long long> quoteUnixSeconds;  // f124, the last quote's time, when asked
};

}  // namespace kestrova::dataservice
