#pragma once
// Window 5's core: the stocks of the whole market that the data center flags
// under one delisting-risk kind, loaded on a worker into the shared grid.
// The window only shows the form and the grid and passes gestures here.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "riskboard/DelistCountdowns.h"
#include "riskboard/RiskGrid.h"
#include "shell/Form.h"
#include "shell/Services.h"

namespace kestrova {

class RiskBoard {
 public:
  struct Hooks {
    // Shows a stock in the ST list by the name the grid shows.
    std::function<void(const std::string& name)> locateInMainList;
    // The delisting countdowns of line one's data service, on the load's
    // worker: asked again when what the desktop holds is older than the
    // last close (empty, day "", when none came).
    std::function<DelistCountdowns()> delistCountdowns;
  };

  explicit RiskBoard(Services& services);

  Hooks& Connect() { return hooks_; }
  Form& BoardForm() { return form_; }
  RiskGrid& Grid() { return grid_; }

  // The board was opened: its caption takes today's date, and it shows the
  // conduct page with its first kind.
  void Open();
  // The window caption, with the date of the last Open.
  std::string Caption() const;

  // Shows kind 1 to 16: its rule and grid titles at once, "loading" until
  // the rows arrive from a worker. A newer kind replaces a load still
  // running.
  void LoadKind(int kind);
  // The user turned to a tab page / clicked a kind's radio button.
  void OnTabChanged(int page);
  void OnRadioClicked(std::string_view radio);

  // A double-click on a data row, as the window shows it: the grid may
  // already hold a newer load's rows that the window has not drawn yet.
  void OnGridDoubleClick(const RiskRow& row);
  // The menu's pages for a stock's code.
  void OpenRiskNotice(std::string_view code);
  void OpenStockData(std::string_view code);
  void OpenStockAnnouncements(std::string_view code);
  // "风险榜说明".
  void OpenHelp();

 private:
  void Load(int kind, RiskGrid::Ticket ticket);
  void OpenAddress(const std::string& address);

  Services& services_;
  Form form_;
  RiskGrid grid_;
  Hooks hooks_;
  mutable std::mutex captionMutex_;
  std::string caption_;
};

}  // namespace kestrova
