#include "court/CourtWatchList.h"

#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "common/TextHelpers.h"
#include "shell/MainFormControls.h"
#include "shell/Platform.h"
#include "shell/Shell.h"

namespace kestrova {

using namespace mainform;

namespace {

constexpr std::string_view kFullWidthComma = "，";

}  // namespace

std::vector<std::string> ReadCourtFile(const std::filesystem::path& file) {
  std::optional<std::string> bytes = ReadWholeFile(file);
  return bytes ? SplitNonEmpty(GbkToUtf8(*bytes), ",") : std::vector<std::string>{};
}

bool WriteCourtFile(const std::filesystem::path& file, const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) {
    text += (text.empty() ? "" : ",") + entry;
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  return WriteFileAtomically(file, Utf8ToGbk(text));
}

bool ReplaceCommas(std::string& text) {
  if (text.find(',') == std::string::npos) {
    return false;
  }
  text = ReplaceAll(std::move(text), ",", kFullWidthComma);
  return true;
}

std::string CompanyOfEntry(std::string_view entry) {
  return std::string(entry.substr(0, entry.find('>')));
}

std::string SearchTextOfEntry(std::string_view entry) {
  std::size_t mark = entry.find('>');
  return std::string(mark == std::string_view::npos ? entry : entry.substr(mark + 1));
}

std::filesystem::path CourtWatchList::File() const {
  return services_.runDirectory / "Data" / "pccz.pr";
}

void CourtWatchList::LoadCourtFile() {
  std::vector<ComboItem> items;
  for (std::string& entry : ReadCourtFile(File())) {
    items.push_back({std::move(entry), 0});
  }
  form_.SetCombo(kCourtList, std::move(items), -1, "");
}

void CourtWatchList::SaveCourtFile() {
  if (!WriteCourtFile(File(), Entries())) {
    // The list would be gone at the next start: say so.
    services_.shell.AppendLog("重整监控列表无法保存到 Data/pccz.pr");
  }
}

std::vector<std::string> CourtWatchList::Entries() const {
  std::vector<std::string> entries;
  for (const ComboItem& item : form_.Get(kCourtList).items) {
    entries.push_back(item.text);
  }
  return entries;
}

bool CourtWatchList::Ticked(int index) const {
  Control c = form_.Get(kCourtList);
  return index >= 0 && index < static_cast<int>(c.items.size()) && c.items[static_cast<std::size_t>(index)].value != 0;
}

void CourtWatchList::Tick(int index) {
  form_.EditItems(kCourtList, [index](std::vector<ComboItem>& items, int&) {
    if (index < 0 || index >= static_cast<int>(items.size()) || items[static_cast<std::size_t>(index)].value != 0) {
      return false;
    }
    items[static_cast<std::size_t>(index)].value = 1;
    return true;
  });
}

bool CourtWatchList::ClaimAlert(std::string_view entry) {
  bool claimed = false;
  form_.EditItems(kCourtList, [&](std::vector<ComboItem>& items, int&) {
    bool found = false;
    bool ticked = false;
    for (const ComboItem& item : items) {
      if (item.text == entry) {
        found = true;
        ticked = ticked || item.value != 0;
      }
    }
    if (!found || ticked) {
      return false;
    }
    for (ComboItem& item : items) {
      if (item.text == entry) {
        item.value = 1;
      }
    }
    claimed = true;
    return true;
  });
  return claimed;
}

void CourtWatchList::SetCurrent(int index) {
  form_.SetSelected(kCourtList, index);
}

void CourtWatchList::SetCurrentEntry(std::string_view entry) {
  form_.EditItems(kCourtList, [entry](std::vector<ComboItem>& items, int& selected) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].text == entry) {
        bool changed = selected != static_cast<int>(i);
        selected = static_cast<int>(i);
        return changed;
      }
    }
    return false;
  });
}

std::optional<StRow> CourtWatchList::FindStockByCompany(std::string_view company) const {
  for (StRow& row : list_.Snapshot()) {
    if (FindText(row.cells[kColCompanyName], company, 1, true) > 0) {
      return std::move(row);
    }
  }
  return std::nullopt;
}

void CourtWatchList::ShowStock(const std::string& code) {
  list_.SetCurrentCode(code);
  if (hooks_.selectStock) {
    hooks_.selectStock(code);
  }
}

bool CourtWatchList::AddUnlessPresent(std::vector<ComboItem>& items, std::string company, bool& commaReplaced) {
  commaReplaced = ReplaceCommas(company) || commaReplaced;
  for (const ComboItem& item : items) {
    if (item.text == company) {
      return false;
    }
  }
  items.push_back({std::move(company), 0});
  return true;
}

void CourtWatchList::SayCommasReplaced() {
  services_.shell.SetWorkStatus("重整监控名称中的逗号已改为全角“，”保存");
}

void CourtWatchList::AddOrModify() {
  std::string input = form_.Text(kCourtAddEdit);
  bool commaReplaced = false;
  if (!input.empty() && input.find('>') == std::string::npos) {
    std::optional<StRow> stock = list_.RowByCode(list_.CurrentCode());
    std::string entry = (stock ? stock->cells[kColCompanyName] : std::string()) + ">" + input;
    if (form_.EditItems(kCourtList, [&](std::vector<ComboItem>& items, int&) {
          return AddUnlessPresent(items, std::move(entry), commaReplaced);
        })) {
      SaveCourtFile();
    }
  } else if (input.find('>') != std::string::npos) {
    // A modification reaches the file with the next save, as it always did.
    commaReplaced = ReplaceCommas(input);
    form_.EditItems(kCourtList, [&input](std::vector<ComboItem>& items, int& selected) {
      if (selected < 0 || selected >= static_cast<int>(items.size())) {
        return false;
      }
      items[static_cast<std::size_t>(selected)].text = input;
      return true;
    });
  }
  form_.SetText(kCourtAddEdit, "");
  if (commaReplaced) {
    SayCommasReplaced();
  }
}

void CourtWatchList::BatchAdd() {
  bool commaReplaced = false;
  const std::vector<StRow> rows = list_.Snapshot();
  form_.EditItems(kCourtList, [&](std::vector<ComboItem>& items, int&) {
    bool added = false;
    for (const StRow& row : rows) {
      if (!row.checked) {
        continue;
      }
      const std::string& company = row.cells[kColCompanyName];
      if (company.empty()) {
        break;
      }
      added = AddUnlessPresent(items, company, commaReplaced) || added;
    }
    return added;
  });
  SaveCourtFile();
  if (commaReplaced) {
    SayCommasReplaced();
  }
  services_.platform.ShowMessage("", "批量添加完成！");
}

void CourtWatchList::ClearAll() {
  form_.SetCombo(kCourtList, {}, -1, "");
}

void CourtWatchList::AddFromList(std::string_view code) {
  std::optional<StRow> stock = list_.RowByCode(code);
  if (!stock) {
    return;
  }
  bool commaReplaced = false;
  form_.EditItems(kCourtList, [&](std::vector<ComboItem>& items, int&) {
    return AddUnlessPresent(items, stock->cells[kColCompanyName], commaReplaced);
  });
  SaveCourtFile();
  if (commaReplaced) {
    SayCommasReplaced();
  }
}

void CourtWatchList::OnItemSelected(int index) {
  std::vector<std::string> entries = Entries();
  SetCurrent(index);
  if (index >= 0 && index < static_cast<int>(entries.size())) {
    form_.SetText(kCourtAddEdit, entries[static_cast<std::size_t>(index)]);
  }
}

void CourtWatchList::OnItemDoubleClicked(int index) {
  std::vector<std::string> entries = Entries();
  if (index >= 0 && index < static_cast<int>(entries.size())) {
    std::optional<StRow> stock = FindStockByCompany(CompanyOfEntry(entries[static_cast<std::size_t>(index)]));
    ShowStock(stock ? stock->Code() : std::string());
  }
}

void CourtWatchList::CopyName() {
  Control c = form_.Get(kCourtList);
  if (c.selected >= 0 && c.selected < static_cast<int>(c.items.size())) {
    services_.platform.SetClipboardText(SearchTextOfEntry(c.items[static_cast<std::size_t>(c.selected)].text));
  }
}

void CourtWatchList::DeleteCurrent() {
  if (!form_.EditItems(kCourtList, [](std::vector<ComboItem>& items, int& selected) {
        if (selected < 0 || selected >= static_cast<int>(items.size())) {
          return false;
        }
        items.erase(items.begin() + selected);
        selected = -1;
        return true;
      })) {
    return;
  }
  SaveCourtFile();
}

}  // namespace kestrova
