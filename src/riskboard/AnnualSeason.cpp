#include "riskboard/AnnualSeason.h"

#include <nlohmann/json.hpp>

#include "common/JsonMembers.h"
#include "common/TextHelpers.h"
#include "shell/Workers.h"

namespace kestrova {

namespace {

bool Flag(const nlohmann::json& row, const char* key) {
  auto it = row.find(key);
  return it != row.end() && it->is_boolean() && it->get<bool>();
}

// A figure the service sent as text, "--" when it sent none.
std::string Figure(const std::string& text) {
  return text.empty() ? "--" : text;
}

}  // namespace

const std::array<const char*, kAnnualSeasonColumns>& AnnualSeasonTitles() {
  static const std::array<const char*, kAnnualSeasonColumns> titles{
      "代码", "名称", "类别", "预约披露日", "预告类型", "预告净利润", "预告扣除后营收", "年报/快报", "审计意见", "判断", "依据"};
  return titles;
}

AnnualSeasonAnswer ReadAnnualSeasonAnswer(std::string_view body) {
  AnnualSeasonAnswer answer;
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_object() || !doc["data"].is_array()) {
    return answer;
  }
  for (const nlohmann::json& row : doc["data"]) {
    if (!row.is_object() || !IsStockCode(StringMember(row, "code"))) {
      continue;
    }
    AnnualSeasonStock s;
    s.code = StringMember(row, "code");
    s.name = StringMember(row, "name");
    s.category = StringMember(row, "category");
    s.firstAppointed = StringMember(row, "first_appointed");
    s.appointed = StringMember(row, "appointed");
    s.changes = StringMember(row, "changes");
    s.published = StringMember(row, "published");
    s.postponed = Flag(row, "postponed");
    s.mayMiss = Flag(row, "may_miss");
    s.predictType = StringMember(row, "predict_type");
    s.netProfit = StringMember(row, "net_profit");
    s.revenueDeducted = StringMember(row, "revenue_deducted");
    s.report = StringMember(row, "report");
    s.opinion = StringMember(row, "opinion");
    s.verdict = StringMember(row, "verdict");
    s.reason = StringMember(row, "reason");
    answer.stocks.push_back(std::move(s));
  }
  if (!answer.stocks.empty()) {
    answer.period = StringMember(doc, "period");
  }
  return answer;
}

std::vector<AnnualSeasonLine> ReadAnnualSeason(std::string_view body, std::string* period) {
  AnnualSeasonAnswer answer = ReadAnnualSeasonAnswer(body);
  if (period) {
    *period = answer.period;
  }
  std::vector<AnnualSeasonLine> lines;
  for (const AnnualSeasonStock& s : answer.stocks) {
    AnnualSeasonLine line;
    line.postponed = s.postponed;
    std::string appointed = s.appointed;
    if (s.postponed && !s.firstAppointed.empty()) {
      appointed += "（首次" + s.firstAppointed + "）";
    }
    if (!s.published.empty()) {
      appointed = s.published + " 已披露";
    }
    std::string verdict = s.verdict;
    if (s.mayMiss) {
      verdict += verdict.empty() ? "可能无法按期披露" : "；可能无法按期披露";
    }
    if (s.postponed) {
      verdict += verdict.empty() ? "年报延期" : "；年报延期";
    }
    line.cells = {s.code,         s.name,   s.category,       appointed, s.predictType, Figure(s.netProfit),
                  Figure(s.revenueDeducted), s.report, s.opinion, verdict,   s.reason};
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
