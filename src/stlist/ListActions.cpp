/*
 * Carries out the per-stock menu actions of the ST list and the board buttons. Each per-stock
 * action first looks its row up by code through StList, and does nothing when the code is no
 * longer in the list. Cell text goes to the platform clipboard. Page, PDF and board addresses are
 * built from services_.endpoints and handed to the platform's OpenUrl. The other windows' features
 * are reached through hooks_ via Run.
 */
#include "stlist/ListActions.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "common/EastMoneyRequests.h"
#include "shell/Platform.h"

namespace kestrova {

namespace {

// Used only between two opens in OpenAll, never before the first one.
constexpr std::chrono::milliseconds kOpenAllPause{10};
constexpr char kStTimeMissingText[] = "请先获取被st时间";

// The three cells are passed in PageStock's member order: code, name, company name.
PageStock RefOf(const StRow& row) {
  return {row.cells[kColCode], row.cells[kColName], row.cells[kColCompanyName]};
}

// Art codes are letters and digits ("AN202405101634567890"); anything else
// would change the PDF address's path.
bool IsArtCode(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

}  // namespace

void ListActions::CopyCell(std::string_view code, int column) {
  std::optional<StRow> row = list_.RowByCode(code);
  // A column outside 0..kStColumnCount-1 returns quietly, before cells is indexed with it.
  if (!row || column < 0 || column >= kStColumnCount) {
    return;
  }
  const std::string& text = row->cells[static_cast<std::size_t>(column)];
  // An empty company name leaves the clipboard as it was; an empty cell of any other column is
  // still copied as empty text.
  if (column == kColCompanyName && text.empty()) {
    return;
  }
  services_.platform.SetClipboardText(text);
}

void ListActions::OpenPage(std::string_view code, StockPage page) {
  if (std::optional<StRow> row = list_.RowByCode(code)) {
    OpenAddresses(StockPageAddresses(services_.endpoints, page, RefOf(*row)));
  }
}

void ListActions::OpenAll(std::string_view code) {
  std::optional<StRow> row = list_.RowByCode(code);
  if (!row) {
    return;
  }
  bool first = true;
  // Every address of every page counts, so a page that yields two addresses adds two opens; n
  // opens in all get n-1 pauses.
  for (StockPage page : OpenAllOrder()) {
    for (const std::string& address : StockPageAddresses(services_.endpoints, page, RefOf(*row))) {
      if (!first) {
        services_.platform.PumpingDelay(kOpenAllPause);
      }
      first = false;
      services_.platform.OpenUrl(address);
    }
  }
}

void ListActions::OpenCellPdf(std::string_view code, int column, int member) {
  std::optional<StRow> row = list_.RowByCode(code);
  if (!row || column < 0 || column >= kStColumnCount) {
    return;
  }
  const std::string& cell = row->cells[static_cast<std::size_t>(column)];
  // An empty cell opens nothing; the message is shown only for the ST time column.
  if (cell.empty()) {
    // Without the treatment date there is no announcement to open; the user
    // has to fetch it first.
    if (column == kColStTime) {
      services_.platform.ShowMessage("", kStTimeMissingText);
    }
    return;
  }
  // IsArtCode also rejects an empty member, so an empty or non-alphanumeric member opens nothing.
  std::string artCode = CellMember(cell, member);
  if (IsArtCode(artCode)) {
    services_.platform.OpenUrl(PdfAddress(services_.endpoints, artCode));
  }
}

void ListActions::OpenStBoard() {
  services_.platform.OpenUrl(StBoardAddress(services_.endpoints));
}

void ListActions::OpenStMoneyFlow() {
  services_.platform.OpenUrl(StMoneyFlowAddress(services_.endpoints));
}

void ListActions::OpenDelistedBoard() {
  services_.platform.OpenUrl(DelistedBoardAddress(services_.endpoints));
}

void ListActions::Run(const std::function<void(const std::string&)>& hook, std::string_view code) {
  // A hook runs only when it is set and the code still names a row; the code is copied into a
  // std::string because the hooks take const std::string&.
  if (hook && list_.FindRowByCode(code) >= 0) {
    hook(std::string(code));
  }
}

void ListActions::OpenAddresses(const std::vector<std::string>& addresses) {
  for (const std::string& address : addresses) {
    services_.platform.OpenUrl(address);
  }
}

}  // namespace kestrova
