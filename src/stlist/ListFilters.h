#pragma once
// The filter page: filter boxes that re-fetch the list, the blacklist, and the
// two ways to jump to a stock by its name or the initials of its name.
#include <functional>
#include <string>
#include <string_view>

#include "shell/Form.h"
#include "shell/Services.h"
#include "stlist/FullListFetch.h"
#include "stlist/StList.h"

namespace kestrova {

class ListFilters {
 public:
  struct Hooks {
    std::function<void(const std::string& code)> panelRefresh;  // the detail panel for a stock
    std::function<void(const std::string& code)> selectStock;  // select, focus and show a stock ("" clears)
    std::function<void()> openLocateDropDown;      // show the search combo's list
  };

  ListFilters(Services& services, Form& mainForm, StList& list, FullListFetch& fetch)
      : services_(services), form_(mainForm), list_(list), fetch_(fetch) {}

  Hooks& Connect() { return hooks_; }

  // A filter box was clicked (its new state is already in the form).
  void OnFilterBoxClicked(std::string_view box);
  // Re-fetches unless a fetch runs (which reads the boxes as it goes).
  void ApplyFilters();

  // "加入黑名单" for a stock.
  void AddToBlacklist(std::string_view code);

  // The code of the first row whose name or name initials contain the query
  // (ignoring case), or "". A match below the first row is added to the
  // search combo.
  std::string LocateCode(std::string_view query);
  // The hidden quick-locate button (and Enter in its edit box).
  void QuickLocate();
  // Other windows show a stock here through this.
  void LocateInMainList(std::string_view text);

  // The search combo's edit text changed / an item was picked. Its items
  // carry their stock's code as value, so a pick names exactly that stock
  // even after a worker re-ordered the list.
  void OnLocateTextChanged(std::string_view text);
  void OnLocateItemPicked(int itemIndex);

 private:
  // Selects the stock (or nothing for ""); its row now, or -1.
  int ShowStock(const std::string& code);
  void ShowAndRefreshPanel(const std::string& code);

  Services& services_;
  Form& form_;
  StList& list_;
  FullListFetch& fetch_;
  Hooks hooks_;
};

}  // namespace kestrova
