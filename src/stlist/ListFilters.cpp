#include "stlist/ListFilters.h"

#include <array>
#include <cstdio>

#include "shell/MainFormControls.h"
#include "shell/Platform.h"
#include "common/Gbk.h"
#include "common/NumberRange.h"
#include "common/TextHelpers.h"
#include "stlist/NameInitials.h"

namespace kestrova {

using namespace mainform;

namespace {

constexpr std::array<std::string_view, 4> kOnlyShowBoxes{kOnlyClosedCasesCheck, kOnlyRestructuringCheck,
                                                         kOnlyFinancialCheck, kOnlyQualifiedOpinionCheck};
constexpr std::array<std::string_view, 6> kDropBoxesClearedByOnlyShow{
    kFilterStCheck, kFilterStarStCheck, kFilterStarMarketCheck, kFilterGrowthBoardCheck, kFilterOldStCheck,
    kFilterNewStCheck};

bool NameMatches(const std::string& name, std::string_view query) {
  return FindText(name, query, 1, true) > 0 || FindText(NameInitials(name), query, 1, true) > 0;
}

// A stock code is six digits, so it fits the item's number; the combo is never
// saved, so nothing else reads that number. A code the server sent that is no
// such number gets -1, which names no stock.
ComboItem ComboItemOf(const StRow& row) {
  return {row.Name(), FitInteger<long long>(LeadingNumber(row.Code())).value_or(-1)};
}

std::string CodeOfItem(const ComboItem& item) {
  if (item.value < 0) {
    return {};
  }
  char code[32];
  std::snprintf(code, sizeof code, "%06lld", item.value);
  return code;
}

}  // namespace

void ListFilters::OnFilterBoxClicked(std::string_view box) {
  if (box == kFilterStCheck && form_.Checked(kFilterStCheck) && form_.Checked(kFilterStarStCheck)) {
    form_.SetChecked(kFilterStarStCheck, false);
    services_.platform.ShowMessage("过滤-提醒", "过滤*ST和ST，只能选一个1");
  } else if (box == kFilterStarStCheck && form_.Checked(kFilterStarStCheck) && form_.Checked(kFilterStCheck)) {
    form_.SetChecked(kFilterStCheck, false);
    services_.platform.ShowMessage("过滤-提醒", "过滤*ST和ST，只能选一个2");
  } else if (std::find(kOnlyShowBoxes.begin(), kOnlyShowBoxes.end(), box) != kOnlyShowBoxes.end()) {
    for (std::string_view other : kDropBoxesClearedByOnlyShow) {
      form_.SetChecked(other, false);
    }
    for (std::string_view other : kOnlyShowBoxes) {
      if (other != box) {
        form_.SetChecked(other, false);
      }
    }
  }
  ApplyFilters();
}

void ListFilters::ApplyFilters() {
  if (form_.Enabled(kFetchAllButton)) {
    fetch_.Start();
  }
}

void ListFilters::AddToBlacklist(std::string_view code) {
  // The name is read with the row found, under one lock: a row number taken
  // earlier may hold another stock once a worker has sorted the list.
  std::optional<StRow> stock = list_.RowByCode(code);
  if (!stock || stock->Name().empty()) {
    return;
  }
  const std::string& name = stock->Name();
  std::string blacklist = form_.Text(kBlacklistEdit);
  if (FindText(blacklist, name) > 0) {
    services_.platform.ShowMessage("", "已加入黑名单，请勿重复操作！");
    return;
  }
  form_.SetText(kBlacklistEdit, blacklist + "|" + name);
}

std::string ListFilters::LocateCode(std::string_view query) {
  std::vector<StRow> rows = list_.Snapshot();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!NameMatches(rows[i].Name(), query)) {
      continue;
    }
    if (i > 0) {
      form_.EditItems(kLocateCombo, [&](std::vector<ComboItem>& items, int&) {
        items.push_back(ComboItemOf(rows[i]));
        return true;
      });
    }
    return rows[i].Code();
  }
  return {};
}

int ListFilters::ShowStock(const std::string& code) {
  list_.SetCurrentCode(code);
  if (hooks_.selectStock) {
    hooks_.selectStock(code);
  }
  return code.empty() ? -1 : list_.FindRowByCode(code);
}

void ListFilters::ShowAndRefreshPanel(const std::string& code) {
  int row = ShowStock(code);
  if (row >= 0 && hooks_.panelRefresh) {
    hooks_.panelRefresh(code);
  }
}

void ListFilters::QuickLocate() {
  std::string code = LocateCode(form_.Text(kLocateNameEdit));
  ShowStock(code);
  if (!code.empty()) {
    form_.SetText(kLocateNameEdit, "");
  }
}

void ListFilters::LocateInMainList(std::string_view text) {
  form_.SetText(kLocateNameEdit, text);
  QuickLocate();
}

void ListFilters::OnLocateTextChanged(std::string_view text) {
  std::string query = TrimCopy(text);
  // Two Chinese characters or four letters before searching: shorter texts
  // match half the list.
  if (GbkByteLength(query) <= 3) {
    return;
  }
  // Picking an item puts its text into the box before the pick itself
  // arrives; rebuilding the items then would hand the pick another stock.
  Control current = form_.Get(kLocateCombo);
  for (const ComboItem& item : current.items) {
    if (item.text == text) {
      ShowAndRefreshPanel(CodeOfItem(item));
      return;
    }
  }
  std::vector<ComboItem> items;
  for (const StRow& row : list_.Snapshot()) {
    if (NameMatches(row.Name(), query)) {
      items.push_back(ComboItemOf(row));
    }
  }
  form_.SetCombo(kLocateCombo, items, -1, std::string(text));
  if (items.size() == 1) {
    ShowAndRefreshPanel(CodeOfItem(items.front()));
  } else if (hooks_.openLocateDropDown) {
    hooks_.openLocateDropDown();
  }
}

void ListFilters::OnLocateItemPicked(int itemIndex) {
  Control combo = form_.Get(kLocateCombo);
  if (itemIndex < 0 || static_cast<std::size_t>(itemIndex) >= combo.items.size()) {
    return;
  }
  ShowAndRefreshPanel(CodeOfItem(combo.items[static_cast<std::size_t>(itemIndex)]));
  form_.SetCombo(kLocateCombo, {}, -1, combo.text);
}

}  // namespace kestrova
