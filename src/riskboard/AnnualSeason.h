#pragma once
// The annual-report season's table as the desktop reads it from its line-one
// data service: one row per ST stock with its appointed date, forecast, the
// annual or express report, the audit opinion and the verdict the listing
// rules give, loaded on a worker. The window only shows the rows and passes
// gestures here.
#include <array>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/ObserverList.h"

namespace kestrova {

class Workers;

inline constexpr std::size_t kAnnualSeasonColumns = 11;
inline constexpr char kAnnualSeasonCaveat[] = "按交易所规则由公开数据推算，仅供参考，不构成投资建议";
inline constexpr char kAnnualSeasonTitle[] = "年报季预判";

// 代码, 名称, 类别, 预约披露日, 预告类型, 预告净利润, 预告扣除后营收, 年报/快报,
// 审计意见, 判断, 依据.
const std::array<const char*, kAnnualSeasonColumns>& AnnualSeasonTitles();

struct AnnualSeasonLine {
  std::array<std::string, kAnnualSeasonColumns> cells;
  bool postponed = false;  // the appointed date moved later: shown in red
};

struct AnnualSeasonState {
  bool loading = false;
  bool failed = false;  // the last load got no answer: the rows before stay
  std::string period;
  std::vector<AnnualSeasonLine> lines;
};

// One stock of the service's answer as it was sent: dates "yyyy-MM-dd"
// ("" when none), figures as texts in 亿元 ("" when the service sent none).
struct AnnualSeasonStock {
  std::string code;
  std::string name;
  std::string category;  // "*ST", "ST"
  std::string firstAppointed;
  std::string appointed;
  std::string changes;  // the change dates, oldest first, joined by ","
  std::string published;
  bool postponed = false;
  bool mayMiss = false;  // 可能无法按期披露
  std::string predictType;
  std::string netProfit;
  std::string revenueDeducted;
  std::string report;
  std::string opinion;
  std::string verdict;  // "有望撤销", "触及终止上市", "待定", "非财务类，依公告", ""
  std::string reason;
};

struct AnnualSeasonAnswer {
  std::string period;  // "2025-12-31"; "" for a failed, empty or unparsable answer
  std::vector<AnnualSeasonStock> stocks;
};

// The service's answer in its order (by appointed date). A row without a
// six-digit code is left out.
AnnualSeasonAnswer ReadAnnualSeasonAnswer(std::string_view body);

// The same as the window's lines: a figure the service has not is "--".
std::vector<AnnualSeasonLine> ReadAnnualSeason(std::string_view body, std::string* period = nullptr);

class AnnualSeason {
 public:
  struct Hooks {
    // The service's answer, read on the load's worker ("" when none came).
    std::function<std::string()> read;
    // Shows a stock in the ST list by its name.
    std::function<void(const std::string& name)> locateInMainList;
  };
  struct Changed {};

  explicit AnnualSeason(Workers& workers) : workers_(workers) {}
  Hooks& Connect() { return hooks_; }

  // Loads the table on a worker; the rows shown stay until the answer came.
  void Load();
  AnnualSeasonState State() const;
  ObserverList<Changed>& Observers() { return observers_; }
  // A click on a row as the window shows it.
  void OnRowClicked(const AnnualSeasonLine& line);

 private:
  Workers& workers_;
  Hooks hooks_;
  mutable std::mutex mutex_;
  AnnualSeasonState state_;
  ObserverList<Changed> observers_;
};

}  // namespace kestrova
