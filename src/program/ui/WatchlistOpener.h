#pragma once
// Opens window 6 from the main window's "自选监控系统" button, adds stocks
// to it from the ST list's menu, and closes it with the main window.
#include <QObject>
#include <QPointer>
#include <string>

#include "watchlist/ui/WatchlistWindow.h"

namespace kestrova {
class Program;
}

namespace kestrova::ui {

class MainWindow;

class WatchlistOpener final : public QObject {
  Q_OBJECT
 public:
  WatchlistOpener(MainWindow& mainWindow, Program& program);
  ~WatchlistOpener() override;

  // The button: opens the window, or brings the open one to the front.
  void Open();
  // "加入到自选" for the stock of a row of the ST list.
  void AddFromStList(const std::string& code);
  WatchlistWindow* Window() const { return window_; }

 private:
  void Locate(const std::string& name);

  MainWindow& mainWindow_;
  Program& program_;
  QPointer<WatchlistWindow> window_;
};

// Wires the button and returns the opener (owned by the main window).
WatchlistOpener* ConnectWatchlist(MainWindow& mainWindow, Program& program);

}  // namespace kestrova::ui
