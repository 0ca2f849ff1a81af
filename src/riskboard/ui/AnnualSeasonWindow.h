#pragma once
// The "年报季预判" window: the season's table, the caveat under it, a click
// selecting the stock in the main list and the list's CSV export on a
// right-click. It shows AnnualSeason's rows and decides nothing itself.
#include <QWidget>

#include "riskboard/AnnualSeason.h"

class QLabel;
class QMenu;
class QTableWidget;

namespace kestrova::ui {

class AnnualSeasonWindow final : public QWidget {
  Q_OBJECT
 public:
  // Shows the table as it stands and asks for a new load.
  explicit AnnualSeasonWindow(AnnualSeason& season, QWidget* parent = nullptr);
  ~AnnualSeasonWindow() override;

  QTableWidget* Grid() const { return grid_; }
  QMenu* BuildGridMenu();

 private:
  void ShowState();

  AnnualSeason& season_;
  AnnualSeasonState shown_;
  QTableWidget* grid_ = nullptr;
  QLabel* status_ = nullptr;
  int subscription_ = 0;
};

}  // namespace kestrova::ui
