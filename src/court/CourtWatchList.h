#pragma once
// The restructuring watch list: the companies the court monitor searches the
// national bankruptcy case site for. Its entries are the items of the main
// form's check list (a tick means the entry has alerted and is never stored)
// and are kept in Data/pccz.pr, the entry texts joined by ",".
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Form.h"
#include "shell/Services.h"
#include "stlist/StList.h"

namespace kestrova {

// The court file: GBK text, the entries joined by "," and nothing else.
std::vector<std::string> ReadCourtFile(const std::filesystem::path& file);
bool WriteCourtFile(const std::filesystem::path& file, const std::vector<std::string>& entries);
// The file has no quoting, so an entry may hold no ",": it becomes "，".
// True when the text had one.
bool ReplaceCommas(std::string& text);
// The company of an entry ("company>search text" or "company") and the text
// the site is searched for.
std::string CompanyOfEntry(std::string_view entry);
std::string SearchTextOfEntry(std::string_view entry);

class CourtWatchList {
 public:
  struct Hooks {
    std::function<void(const std::string& code)> selectStock;  // show a stock in the ST list
  };

  CourtWatchList(Services& services, Form& mainForm, StList& list)
      : services_(services), form_(mainForm), list_(list) {}

  Hooks& Connect() { return hooks_; }

  // At start-up: the entries of the court file, unticked.
  void LoadCourtFile();
  void SaveCourtFile();
  // The first ST list row whose full company name contains `company`,
  // ignoring case. The row itself, not its index: a sort in between could
  // hand an index to another stock.
  std::optional<StRow> FindStockByCompany(std::string_view company) const;

  // "添加/修改", "批量加入", "全部清空" and the ST list's "加入到重整监控".
  void AddOrModify();
  void BatchAdd();
  void ClearAll();
  void AddFromList(std::string_view code);
  // An item selected / double-clicked; the menu's "复制名称" and "删除".
  void OnItemSelected(int index);
  void OnItemDoubleClicked(int index);
  void CopyName();
  void DeleteCurrent();

  // Every change below reads and writes the items under the form's lock:
  // the court round, the window's add, delete and check toggle run at once.
  std::vector<std::string> Entries() const;
  bool Ticked(int index) const;
  void Tick(int index);
  void SetCurrent(int index);
  // A round names an entry by its text, not by where it stood when the round
  // began (the user may add, delete or edit entries meanwhile). Ticks every
  // item of this text and says whether it should alert: true when one exists
  // and none of them was ticked yet.
  bool ClaimAlert(std::string_view entry);
  // The first item of this text becomes the current one.
  void SetCurrentEntry(std::string_view entry);
  // Selects the stock in the ST list ("" clears the selection).
  void ShowStock(const std::string& code);

 private:
  std::filesystem::path File() const;
  // Adds the company at the end unless an entry has exactly this text.
  bool AddUnlessPresent(std::vector<ComboItem>& items, std::string company, bool& commaReplaced);
  void SayCommasReplaced();

  Services& services_;
  Form& form_;
  StList& list_;
  Hooks hooks_;
};

}  // namespace kestrova
