#include "riskboard/AnnualSeason.h"

#include <nlohmann/json.hpp>

#include "common/TextHelpers.h"
#include "shell/Workers.h"

namespace kestrova {

namespace {

std::string Member(const nlohmann::json& row, const char* key) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A figure the service sent as text, "--" when it sent none.
std::string Figure(const nlohmann::json& row, const char* key) {
  std::string text = Member(row, key);
  return text.empty() ? "--" : text;
}

}  // namespace

const std::array<const char*, kAnnualSeasonColumns>& AnnualSeasonTitles() {
  static const std::array<const char*, kAnnualSeasonColumns> titles{
      "代码", "名称", "类别", "预约披露日", "预告类型", "预告净利润", "预告扣除后营收", "年报/快报", "审计意见", "判断", "依据"};
  return titles;
}

std::vector<AnnualSeasonLine> ReadAnnualSeason(std::string_view body, std::string* period) {
  std::vector<AnnualSeasonLine> lines;
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object() || !doc["data"].is_array()) {
    return lines;
  }
  if (period) {
    *period = Member(doc, "period");
  }
  for (const nlohmann::json& row : doc["data"]) {
    if (!row.is_object() || !IsStockCode(Member(row, "code"))) {
      continue;
    }
    AnnualSeasonLine line;
    auto flag = row.find("postponed");
    line.postponed = flag != row.end() && flag->is_boolean() && flag->get<bool>();
    std::string appointed = Member(row, "appointed");
    if (line.postponed && !Member(row, "first_appointed").empty()) {
      appointed += "（首次" + Member(row, "first_appointed") + "）";
    }
    if (!Member(row, "published").empty()) {
      appointed = Member(row, "published") + " 已披露";
    }
    std::string verdict = Member(row, "verdict");
    auto mayMiss = row.find("may_miss");
    if (mayMiss != row.end() && mayMiss->is_boolean() && mayMiss->get<bool>()) {
      verdict += verdict.empty() ? "可能无法按期披露" : "；可能无法按期披露";
    }
    if (line.postponed) {
      verdict += verdict.empty() ? "年报延期" : "；年报延期";
    }
    line.cells = {Member(row, "code"),         Member(row, "name"),          Member(row, "category"),
                  appointed,                   Member(row, "predict_type"),  Figure(row, "net_profit"),
                  Figure(row, "revenue_deducted"), Member(row, "report"),    Member(row, "opinion"),
                  verdict,                     Member(row, "reason")};
    lines.push_back(std::move(line));
  }
  return lines;
}

void AnnualSeason::Load() {
  {
    std::lock_guard lock(mutex_);
    state_.loading = true;
  }
  observers_.Notify(Changed{});
  const bool started = workers_.Start("annual season", [this] {
    const std::string body = hooks_.read ? hooks_.read() : std::string();
    std::string period;
    std::vector<AnnualSeasonLine> lines = ReadAnnualSeason(body, &period);
    {
      std::lock_guard lock(mutex_);
      state_.loading = false;
      state_.failed = lines.empty();
      if (!lines.empty()) {
        state_.lines = std::move(lines);
        state_.period = period;
      }
    }
    observers_.Notify(Changed{});
  });
  if (!started) {
    std::lock_guard lock(mutex_);
    state_.loading = false;
  }
}

AnnualSeasonState AnnualSeason::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void AnnualSeason::OnRowClicked(const AnnualSeasonLine& line) {
  if (hooks_.locateInMainList) {
    hooks_.locateInMainList(line.cells[1]);
  }
}

}  // namespace kestrova
