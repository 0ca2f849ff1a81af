#pragma once
// The daily K-line picture of the stock the user looks at, for window 3. A
// selection in the ST list or the watchlist asks for the picture on a worker,
// through the East Money queue; the answer replaces the picture only while it
// is still the latest one asked for, so a slow answer never covers the stock
// selected after it. A failed fetch empties the picture.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "common/ObserverList.h"
#include "shell/ClosingFlag.h"
#include "shell/Form.h"
#include "shell/Services.h"
#include "stlist/StList.h"

namespace kestrova {

class DailyChart {
 public:
  struct Hooks {
    std::function<bool()> loadWindow;  // window 3, hidden; true when it exists
    std::function<void(bool visible)> setWindowVisible;
    std::function<void()> destroyWindow;
  };

  DailyChart(Services& services, Form& mainForm, const ClosingFlag& life)
      : services_(services), mainForm_(mainForm), life_(life) {}

  Hooks& Connect() { return hooks_; }

  // The picture of the stock in row `row` of the ST list.
  void ShowDailyChart(const StList& list, int row);
  // The picture of a stock (the watchlist's rows give their code); nothing
  // while "日线图" is not checked.
  void ShowDailyChart(std::string_view code);

  // "日线图" clicked: the window shows while it is checked.
  void OnCheckClicked();
  // The window is asked to close. From its close button it only hides and
  // the box unchecks (false: refuse the close); with the program closing it
  // goes (true), or it would hold the program open.
  bool OnCloseRequested();

  // The picture's bytes as the service sent them ("" for none) and its stock.
  std::string Picture() const;
  std::string PictureCode() const;

  // Hears that the picture changed (on the worker that fetched it).
  int Subscribe(std::function<void(const int&)> observer) { return observers_.Subscribe(std::move(observer)); }
  void Unsubscribe(int id) { observers_.Unsubscribe(id); }

 private:
  void Fetch(std::string code, std::uint64_t ticket);
  bool Latest(std::uint64_t ticket) const;

  Services& services_;
  Form& mainForm_;
  const ClosingFlag& life_;
  Hooks hooks_;

  mutable std::mutex mutex_;
  std::uint64_t latestTicket_ = 0;
  std::string picture_;
  std::string pictureCode_;
  ObserverList<int> observers_;
};

}  // namespace kestrova
