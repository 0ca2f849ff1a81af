#include "riskboard/DelistCountdowns.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/TextHelpers.h"
#include "common/JsonMembers.h"

namespace kestrova {

namespace {

constexpr char kBeijingMark[] = "不计数";
// A stock whose runs were not read is listed on a kind's page while its
// figure is within this factor of the floor (the service's rebuild reach).
constexpr double kNearFactor = 1.5;

std::optional<double> PositiveNumber(const nlohmann::json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || !it->is_number()) {
    return std::nullopt;
  }
  double value = it->get<double>();
  return std::isfinite(value) && value > 0 ? std::optional<double>(value) : std::nullopt;
}

std::optional<int> Days(const nlohmann::json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || !it->is_number_integer()) {
    return std::nullopt;
  }
  long long days = it->get<long long>();
  return days >= 0 && days <= 100000 ? std::optional<int>(static_cast<int>(days)) : std::nullopt;
}

std::string Fixed2(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::string Yi(double yuan) {
  return ShortestDecimal(RoundTo(yuan / 1e8, 2));
}

}  // namespace

const DelistCountdown* DelistCountdowns::Find(std::string_view code) const {
  for (const DelistCountdown& stock : stocks) {
    if (stock.code == code) {
      return &stock;
    }
  }
  return nullptr;
}

DelistCountdowns ReadDelistCountdowns(std::string_view body) {
  DelistCountdowns countdowns;
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object() || !doc.contains("data") || !doc["data"].is_array()) {
    return countdowns;
  }
  countdowns.day = StringMember(doc, "day");
  if (std::optional<int> days = Days(doc, "days"); days && *days > 0) {
    countdowns.days = *days;
  }
  if (std::optional<double> floor = PositiveNumber(doc, "face_floor")) {
    countdowns.faceFloorYuan = *floor;
  }
  for (const nlohmann::json& row : doc["data"]) {
    if (!row.is_object()) {
      continue;
    }
    DelistCountdown stock;
    stock.code = StringMember(row, "code");
    if (!IsStockCode(stock.code)) {
      continue;
    }
    stock.name = StringMember(row, "name");
    stock.board = StringMember(row, "board");
    stock.close = PositiveNumber(row, "close");
    stock.valueYuan = PositiveNumber(row, "value");
    stock.valueFloorYuan = PositiveNumber(row, "value_floor").value_or(0);
    stock.faceDays = Days(row, "face_days");
    stock.valueDays = Days(row, "value_days");
    stock.unread = StringMember(row, "unread").substr(0, 60);
    countdowns.stocks.push_back(std::move(stock));
  }
  return countdowns;
}

std::vector<RiskRow> DelistRiskRows(int kind, const DelistCountdowns& countdowns) {
  const bool face = kind == kFaceDelistKind;
  if (!face && kind != kValueDelistKind) {
    return {};
  }
  struct Listed {
    int days;  // 0: not read this day, -1: Beijing, no count
    RiskRow row;
  };
  std::vector<Listed> listed;
  for (const DelistCountdown& s : countdowns.stocks) {
    const std::optional<int> days = face ? s.faceDays : s.valueDays;
    const std::optional<double> figure = face ? s.close : s.valueYuan;
    const double floor = face ? countdowns.faceFloorYuan : s.valueFloorYuan;
    const bool counted = s.faceDays.has_value() || s.valueDays.has_value();
    const bool unread = counted && !s.unread.empty();
    const bool near = figure && *figure < kNearFactor * floor;
    if (unread ? days.value_or(0) <= 0 && !near : counted ? days.value_or(0) <= 0 : !(figure && *figure < floor)) {
      continue;
    }
    RiskRow row;
    row[0] = s.name;
    row[1] = unread    ? "--(" + s.unread + ")"
             : counted ? std::to_string(*days) + "/" + std::to_string(countdowns.days)
                       : kBeijingMark;
    if (figure) {
      row[2] = face ? Fixed2(*figure) + "元" : Yi(*figure) + "亿";
      row[3] = *figure < floor ? "+" + Fixed2((floor / *figure - 1) * 100) + "%" : "0.00%";
    } else {
      row[2] = std::string(kMissingNumber);
      row[3] = std::string(kMissingNumber);
    }
    row[4] = s.board;
    row[5] = s.code;
    listed.push_back({unread ? 0 : counted ? *days : -1, std::move(row)});
  }
  std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    return a.days != b.days ? a.days > b.days : a.row[5] < b.row[5];
  });
  std::vector<RiskRow> rows;
  rows.reserve(listed.size());
  for (Listed& l : listed) {
    rows.push_back(std::move(l.row));
  }
  return rows;
}

std::string FaceCountdownLine(const DelistCountdowns& countdowns, std::string_view code) {
  const DelistCountdown* stock = countdowns.Find(code);
  if (stock == nullptr || !stock->unread.empty() || !stock->faceDays || *stock->faceDays <= 0) {
    return {};
  }
  const int left = std::max(0, countdowns.days - *stock->faceDays);
  return "面值退市倒计时：已连续" + std::to_string(*stock->faceDays) + "个交易日收盘低于" +
         ShortestDecimal(countdowns.faceFloorYuan) + "元，还剩" + std::to_string(left) + "个交易日";
}

std::string ValueCountdownLine(const DelistCountdowns& countdowns, std::string_view code) {
  const DelistCountdown* stock = countdowns.Find(code);
  if (stock == nullptr || !stock->unread.empty() || !stock->valueDays || *stock->valueDays <= 0 ||
      stock->valueFloorYuan <= 0) {
    return {};
  }
  const int left = std::max(0, countdowns.days - *stock->valueDays);
  return "市值退市倒计时：已连续" + std::to_string(*stock->valueDays) + "个交易日收盘总市值低于" +
         Yi(stock->valueFloorYuan) + "亿元，还剩" + std::to_string(left) + "个交易日";
}

std::string FaceDelistRule(int days, double faceFloorYuan) {
  return "连续" + std::to_string(days) + "个交易日每日收盘价均低于" + ShortestDecimal(faceFloorYuan) + "元";
}

std::string ValueDelistRule(int days, double mainFloorYuan, double growthFloorYuan, double bShareFloorYuan) {
  return "连续" + std::to_string(days) + "个交易日每日收盘总市值均低于" + Yi(mainFloorYuan) + "亿元（主板）或" +
         Yi(growthFloorYuan) + "亿元（创业板、科创板）或" + Yi(bShareFloorYuan) + "亿元（仅发行B股）";
}

}  // namespace kestrova
