#pragma once
// Keeps the ST list current between full fetches, by the time of day: the
// pre-open full fetch, prices in trading hours, the ST information and the
// announcement feed after the close, the day's stored announcements cleared
// at the close. Also owns the status bar's summary texts.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "shell/Form.h"
#include "lines/ServerLines.h"
#include "shell/Services.h"
#include "stlist/FullListFetch.h"
#include "stlist/ListSorting.h"
#include "stlist/StList.h"

namespace kestrova {

// The write rule of the announcement-driven cells: a real change (both texts
// non-empty and different), or a first text that carries today's date.
bool ShouldWriteChangedCell(std::string_view oldText, std::string_view newText, std::string_view todayDashed);

// A cell the refresh really changed, with what the alert needs of its row,
// taken in the same locked step as the write.
struct ChangedCell {
  std::string code;
  std::string name;
  std::string penalties;
  int column = -1;
  std::string text;
};

class RefreshSchedule {
 public:
  struct Hooks {
    std::function<void()> clearAnnouncements;
    std::function<void()> feedPass;              // runs on a worker
    // The stocks a refresh found, while "人气排名开" is checked: their
    // popularity ranks are asked for as one paced round.
    std::function<void(std::vector<std::string> codes)> popularityRound;
    // After a changed announcement cell was written: raises its alert.
    std::function<void(const ChangedCell& change)> cellChanged;
  };

  RefreshSchedule(Services& services, Form& mainForm, StList& list, const ServerLines& lines, FullListFetch& fetch,
                  ListSorting& sorting)
      : services_(services), form_(mainForm), list_(list), lines_(lines), fetch_(fetch), sorting_(sorting) {}

  Hooks& Connect() { return hooks_; }

  // The 30-second tick and the "数据更新" button. Starts workers and returns.
  void DataUpdate();

  // Workers; public so tests run them on their own thread.
  void PriceRefresh();
  void StInfoRefresh();

  // Writes `text` into `column` of the stock's row when the change rule says
  // so; true when it wrote (the alert hook has then run).
  bool ReportCellChange(const std::string& code, int column, const std::string& text);

  void UpDownCounts();
  void PopularityRatio();

  // Set by the results-forecast filler, cleared by the results-brief filler:
  // while set, the ST information refresh leaves column 13 alone.
  void SetForecastHold(bool hold) { forecastHold_.store(hold); }
  bool ForecastHold() const { return forecastHold_.load(); }

 private:
  void StartPriceRefresh();
  void StartPopularityRound(std::vector<std::string> codes);
  std::string Now() const;

  Services& services_;
  Form& form_;
  StList& list_;
  const ServerLines& lines_;
  FullListFetch& fetch_;
  ListSorting& sorting_;
  Hooks hooks_;
  std::atomic<bool> forecastHold_{false};
  std::atomic<bool> priceRefreshRunning_{false};
  std::atomic<bool> stInfoRefreshRunning_{false};
  std::atomic<bool> dataUpdateRunning_{false};
};

}  // namespace kestrova
