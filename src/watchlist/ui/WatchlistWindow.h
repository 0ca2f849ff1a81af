#pragma once
// Window 6: the watchlist, its edit group and its monitoring settings, with
// two status bars. It shows the watchlist core and passes gestures to it; it
// decides nothing itself.
#include <QWidget>
#include <functional>
#include <string>

#include "watchlist/Watchlist.h"

class QTableView;

namespace kestrova::ui {

class FormBinder;
class WatchTableModel;

class WatchlistWindow final : public QWidget {
  Q_OBJECT
 public:
  // `locate` shows a stock, by name, in the main window.
  WatchlistWindow(Watchlist& watchlist, std::function<void(const std::string& name)> locate,
                  QWidget* parent = nullptr);
  ~WatchlistWindow() override;

  QTableView* ListView() const { return listView_; }
  WatchTableModel* ListModel() const { return model_; }
  // The selected row's id (0 when none): the row the user picked, even when
  // the file holds its code twice.
  WatchList::RowId SelectedRow() const;
  // Selects and shows a stock's row. UI thread only.
  void SelectStock(const std::string& code);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildList();
  QWidget* BuildEditGroup();
  QWidget* BuildSettingsGroup();
  void ConnectGestures();
  void ShowMenu(const QPoint& at);
  void AskAndDelete(WatchList::RowId row);

  Watchlist& watchlist_;
  std::function<void(const std::string& name)> locate_;
  QTableView* listView_ = nullptr;
  WatchTableModel* model_ = nullptr;
  FormBinder* binder_ = nullptr;
  WatchList::RowId selectedRow_ = 0;
  int captionSubscription_ = 0;
};

}  // namespace kestrova::ui
