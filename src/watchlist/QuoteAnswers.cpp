#include "watchlist/QuoteAnswers.h"

#include <array>
#include <charconv>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/JsonPath.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

constexpr double kPriceTolerance = 1e-7;

std::string Decimal(double value, int decimals) {
  return ShortestDecimal(RoundTo(value, decimals));
}

double Mean(const std::vector<double>& closes, std::size_t days) {
  double sum = 0;
  for (std::size_t i = closes.size() - days; i < closes.size(); ++i) {
    sum += closes[i];
  }
  return RoundTo(sum / static_cast<double>(days), 2);
}

}  // namespace

double NumberOfText(std::string_view text) {
  std::string trimmed = TrimCopy(text);
  double value = 0;
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  if (begin != end && *begin == '+') {
    ++begin;
  }
  auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end || value != value) {
    return 0;
  }
  return value;
}

std::optional<WatchQuote> ReadPublicQuote(std::string_view body) {
  JsonPathDoc doc;
  if (!doc.Parse(body)) {
    return std::nullopt;
  }
  WatchQuote quote;
  quote.price = RoundTo(NumberOfText(doc.ValueText("[20].value")), 2);
  if (quote.price <= kPriceTolerance) {
    return std::nullopt;
  }
  quote.priceText = ShortestDecimal(quote.price);
  quote.changeText = Decimal(NumberOfText(doc.ValueText("[22].value")), 2);
  quote.turnoverText = Decimal(NumberOfText(doc.ValueText("[25].value")) / 100000000.0, 4);
  return quote;
}

std::map<std::string, WatchQuote> ReadPublicQuotes(std::string_view body) {
  std::map<std::string, WatchQuote> quotes;
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object()) {
    return quotes;
  }
  for (const auto& [code, answer] : doc.items()) {
    if (!IsStockCode(code) || !answer.is_array()) {
      continue;
    }
    if (std::optional<WatchQuote> quote = ReadPublicQuote(answer.dump())) {
      quotes.emplace(code, std::move(*quote));
    }
  }
  return quotes;
}

std::optional<WatchQuote> FallbackWatchQuote(const BatchQuote& batch) {
  WatchQuote quote;
  quote.price = RoundTo(batch.price.value_or(0), 2);
  if (quote.price <= kPriceTolerance) {
    return std::nullopt;
  }
  quote.priceText = ShortestDecimal(quote.price);
  quote.changeText = Decimal(batch.changePercent.value_or(0), 2);
  quote.turnoverText = Decimal(batch.amountYuan.value_or(0) / 100000000.0, 2) + "亿";
  return quote;
}

MovingAverageSet MovingAveragesOfKlines(std::string_view body) {
  MovingAverageSet result;
  JsonPathDoc doc;
  if (!doc.Parse(body)) {
    return result;
  }
  // The day records as one text, cut between records at '","'.
  std::string records = doc.JsonText("data.klines");
  std::vector<double> closes;
  std::size_t start = 0;
  while (start <= records.size() && !records.empty()) {
    std::size_t cut = records.find("\",\"", start);
    std::string_view piece =
        std::string_view(records).substr(start, cut == std::string::npos ? std::string::npos : cut - start);
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (true) {
      std::size_t comma = piece.find(',', from);
      parts.emplace_back(piece.substr(from, comma == std::string_view::npos ? piece.npos : comma - from));
      if (comma == std::string_view::npos) {
        break;
      }
      from = comma + 1;
    }
    if (parts.size() > 2) {
      closes.push_back(NumberOfText(parts[2]));
    }
    if (cut == std::string::npos) {
      break;
    }
    start = cut + 3;
  }
  std::size_t n = closes.size();
  result.ma5 = n > 4 ? Mean(closes, 5) : 0;
  result.ma20 = n > 19 ? Mean(closes, 20) : 0;
  result.ma30 = n > 29 ? Mean(closes, 30) : 0;
  result.ma60 = n > 59 ? Mean(closes, 60) : 0;
  result.complete = true;
  result.least = result.ma5;
  for (double ma : {result.ma5, result.ma20, result.ma30, result.ma60}) {
    if (ma > -kPriceTolerance && ma < kPriceTolerance) {
      result.complete = false;
    }
    if (ma < result.least - kPriceTolerance) {
      result.least = ma;
    }
  }
  return result;
}

std::string MovingAverageText(const MovingAverageSet& a) {
  if (!a.complete) {
    return std::string(kNoMovingAverages);
  }
  return "MA均线：MA5:" + ShortestDecimal(a.ma5) + "  MA20:" + ShortestDecimal(a.ma20) +
         "  MA30:" + ShortestDecimal(a.ma30) + "  MA60:" + ShortestDecimal(a.ma60) +
         "    最小均线值：" + ShortestDecimal(a.least);
}

int AlertLevel(double price, double alert1, double alert2, double alert3) {
  if (price <= kPriceTolerance || alert3 <= kPriceTolerance) {
    return 0;
  }
  if (price <= alert3 + kPriceTolerance) {
    return 3;
  }
  if (alert2 > kPriceTolerance && price <= alert2 + kPriceTolerance) {
    return 2;
  }
  if (alert1 > kPriceTolerance && price <= alert1 + kPriceTolerance) {
    return 1;
  }
  return 0;
}

std::string AlertText(int level, std::string_view name, double price, double alertPrice, std::string_view remark) {
  static constexpr std::array<std::string_view, 3> kLevelWords{"第一", "第二", "第三"};
  if (level < 1 || level > 3) {
    return {};
  }
  // Level 1 has an ASCII colon after "备注", the others a full-width one:
  // users' Feishu filters already match these texts.
  std::string_view remarkLabel = level == 1 ? " 备注:" : " 备注：";
  return std::string(name) + "：当前价位：" + ShortestDecimal(price) + "元，已跌破" +
         std::string(kLevelWords[static_cast<std::size_t>(level - 1)]) + "提醒价：" + ShortestDecimal(alertPrice) +
         "元" + std::string(remarkLabel) + std::string(remark);
}

std::string DistanceText(std::string_view latestPrice, std::string_view alertPrice) {
  double alert = NumberOfText(alertPrice);
  if (TrimCopy(alertPrice).empty() || alert <= kPriceTolerance) {
    return {};
  }
  double distance = RoundTo((NumberOfText(latestPrice) - alert) / alert * 100.0, 2);
  return "到提醒价需下跌:" + ShortestDecimal(distance) + "%";
}

}  // namespace kestrova
