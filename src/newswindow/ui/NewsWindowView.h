#pragma once
// Window 4: the mode radio buttons, the quick search, the list "超列_公告"
// with its menu "操作", the preview and the status bar. It shows the core's
// form and list and passes gestures to the core; it decides nothing itself.
// Closing it only hides it (the core says so).
#include <QWidget>
#include <atomic>
#include <string>

#include "newswindow/NewsWindow.h"

class QMenu;
class QTableWidget;

namespace kestrova::ui {

class FormBinder;

class NewsWindowView final : public QWidget {
  Q_OBJECT
 public:
  // Created once at start-up, hidden; the core shows it.
  explicit NewsWindowView(NewsWindow& news, QWidget* parent = nullptr);
  ~NewsWindowView() override;

  QTableWidget* List() const { return list_; }
  // The menu "操作" for a row, as a right-click shows it (none when the
  // row's name is empty); the caller owns it.
  QMenu* BuildMenu(int row);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void ShowList();
  void OnRequest(const NewsWindowRequest& request);
  // The list's id of a shown row (0 when none), and the shown row of an id.
  NewsList::RowId IdAt(int row) const;
  int RowOf(NewsList::RowId id) const;

  NewsWindow& news_;
  QTableWidget* list_ = nullptr;
  FormBinder* binder_ = nullptr;
  int listSubscription_ = 0;
  int requestSubscription_ = 0;
  std::atomic<bool> listUpdatePosted_{false};
  unsigned long long shownVersion_ = ~0ULL;
};

}  // namespace kestrova::ui
