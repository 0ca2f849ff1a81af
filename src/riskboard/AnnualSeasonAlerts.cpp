#include "riskboard/AnnualSeasonAlerts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "shell/Shell.h"

namespace kestrova {

namespace {

constexpr int kEveningHour = 18;
// The day by which the annual report must be out, after the period's year.
constexpr char kDeadlineMonthDay[] = "-04-30";

// The verdicts a forecast or a report decides; a change to or from another
// (no verdict, 非财务类) is not the figures' doing.
bool FiguresVerdict(const std::string& verdict) {
  return verdict == "有望撤销" || verdict == "触及终止上市" || verdict == "待定";
}

std::string Who(const AnnualSeasonStock& stock) {
  return stock.code + " " + stock.name;
}

// The appointed date before the current one: the last of the first date and
// the change dates that differs from the current.
std::string PreviousAppointment(const AnnualSeasonStock& stock) {
  std::vector<std::string> dates{stock.firstAppointed};
  std::string::size_type from = 0;
  while (from < stock.changes.size()) {
    std::string::size_type comma = stock.changes.find(',', from);
    if (comma == std::string::npos) {
      comma = stock.changes.size();
    }
    dates.push_back(stock.changes.substr(from, comma - from));
    from = comma + 1;
  }
  for (auto it = dates.rbegin(); it != dates.rend(); ++it) {
    if (!it->empty() && *it != stock.appointed) {
      return *it;
    }
  }
  return stock.firstAppointed;
}

std::string DeadlineOf(const std::string& period) {
  if (period.size() < 4 || !std::all_of(period.begin(), period.begin() + 4, [](char c) { return c >= '0' && c <= '9'; })) {
    return {};
  }
  return std::to_string(std::stoi(period.substr(0, 4)) + 1) + kDeadlineMonthDay;
}

}  // namespace

std::string AppointmentEveText(const AnnualSeasonStock& stock) {
  return "年报预约披露提醒：" + Who(stock) + " 明日(" + stock.appointed + ")披露年报";
}

std::string VerdictChangeText(const AnnualSeasonStock& stock, const std::string& before) {
  std::string text = "年报预判变化：" + Who(stock) + " " + before + "→" + stock.verdict;
  return stock.reason.empty() ? text : text + "（" + stock.reason + "）";
}

std::string PostponementText(const AnnualSeasonStock& stock) {
  return "年报延期：" + Who(stock) + " 原定" + PreviousAppointment(stock) + " 改为" + stock.appointed;
}

std::string MayMissText(const AnnualSeasonStock& stock, const std::string& period) {
  const std::string appointed = stock.appointed.empty() ? "预约日未知" : "预约" + stock.appointed;
  const std::string deadline = DeadlineOf(period);
  return "可能无法按期披露：" + Who(stock) + " 年报尚未披露（" + appointed +
         (deadline.empty() ? "" : "，截止" + deadline) + "）";
}

void AnnualSeasonAlerts::Check(const AnnualSeasonAnswer& answer, MarketTime now, const Followed& followed) {
  if (answer.period.empty() || answer.stocks.empty()) {
    return;
  }
  const bool evening = Split(now).hour >= kEveningHour;
  const std::string tomorrow = FormatDateTime(now + std::chrono::days(1), 1, 1);
  std::vector<std::pair<std::string, std::string>> texts;  // code, text
  {
    std::lock_guard lock(mutex_);
    AnnualSeasonAlertMarks marks = LoadAnnualSeasonAlertMarks(marksFile_);
    const AnnualSeasonAlertMarks before = marks;
    if (marks.period != answer.period) {
      marks = AnnualSeasonAlertMarks{answer.period, {}, {}, {}, {}};
    }
    for (const AnnualSeasonStock& stock : answer.stocks) {
      if (!followed(stock.code)) {
        continue;
      }
      const bool out = !stock.published.empty();
      if (!out && evening && stock.appointed == tomorrow && marks.eves.insert(stock.code + "@" + stock.appointed).second) {
        texts.push_back({stock.code, AppointmentEveText(stock)});
      }
      if (!out && stock.postponed && marks.postponed.insert(stock.code + "@" + stock.appointed).second) {
        texts.push_back({stock.code, PostponementText(stock)});
      }
      if (!out && stock.mayMiss && marks.mayMiss.insert(stock.code).second) {
        texts.push_back({stock.code, MayMissText(stock, answer.period)});
      }
      auto seen = marks.verdicts.find(stock.code);
      if (seen != marks.verdicts.end() && seen->second != stock.verdict && FiguresVerdict(seen->second) &&
          FiguresVerdict(stock.verdict)) {
        texts.push_back({stock.code, VerdictChangeText(stock, seen->second)});
      }
      marks.verdicts[stock.code] = stock.verdict;
    }
    // Kept before anything goes out: a crash while sending loses an alert
    // rather than repeating it after every restart.
    if (marks != before && !SaveAnnualSeasonAlertMarks(marksFile_, marks)) {
      services_.shell.AppendLog("年报季提醒记录无法保存：" + marksFile_.string());
    }
  }
  for (const auto& [code, text] : texts) {
    notifier_.AlertEverywhere(AlertClip::C, {code, text});
  }
}

}  // namespace kestrova
