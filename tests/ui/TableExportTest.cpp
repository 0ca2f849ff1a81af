// "导出CSV…" on the ST list: after a fetch with the blacklist filter on and
// a sort by a header, with a column moved on screen, the exported file reads
// back (strict RFC 4180, and through Python's csv module) to exactly the rows
// and columns the view shows, in its order, names with a comma, a quote or a
// leading "=" intact.
#include <gtest/gtest.h>

#include <cstdio>

#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"
#include "mainwindow/MainWindowLife.h"
#include "mainwindow/ui/MainWindow.h"
#include "shell/ui/TableExport.h"
#include "stlist/StListHarness.h"
#include "support/Rfc4180Reader.h"

namespace kestrova {
namespace {

using namespace mainform;

// The records of a CSV file as Python's csv module reads them (strict, the
// BOM taken off as a spreadsheet does); empty when Python refused it.
std::vector<std::vector<std::string>> ReadWithPythonCsv(const std::filesystem::path& file) {
  const std::string command =
      "python3 -c 'import csv, json, sys; "
      "print(json.dumps(list(csv.reader(open(sys.argv[1], encoding=\"utf-8-sig\", newline=\"\"), strict=True))))' '" +
      file.string() + "'";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
      out.append(buffer, n);
    }
    if (::pclose(pipe) != 0) {
      return {};
    }
  }
  nlohmann::json read = nlohmann::json::parse(out, nullptr, false);
  if (read.is_discarded()) {
    return {};
  }
  return read.get<std::vector<std::vector<std::string>>>();
}

struct ChooserReset {
  ~ChooserReset() { ui::SetExportPathChooser(nullptr); }
};

TEST(TableExportTest, FilteredSortedStListReadsBackAsShown) {
  test::StListHarness h;
  nlohmann::json answer = nlohmann::json::parse(test::Fixture("st_full_list.json"));
  answer["data"][0]["name"] = "ST甲,乙";
  answer["data"][1]["name"] = "ST\"引\"号";
  answer["data"][2]["name"] = "=ST等号";
  answer["data"][3]["name"] = "ST拉黑股";
  const std::string blacklisted = answer["data"][3]["stockid"];
  h.server.Answer("GET", "/api/stlist.php", test::Reply(200, answer.dump()));
  h.FetchAll();
  const std::size_t unfiltered = h.list.Snapshot().size();
  h.form.SetChecked(kFilterBlacklistCheck, true);
  h.form.SetText(kBlacklistEdit, "|ST拉黑股");
  h.FetchAll();
  ASSERT_TRUE(h.sorting.HeaderClick(kColMarketValue));
  const std::vector<StRow> sorted = h.list.Snapshot();
  ASSERT_EQ(sorted.size(), unfiltered - 1);

  MainWindowLife life(h.services, h.form, h.dir.Path() / "k");
  ui::MainWindow window(h.services, h.form, h.list, life);
  window.show();
  QTableView* view = window.ListView();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return view->model()->rowCount() == static_cast<int>(sorted.size()) &&
           view->model()->index(0, kColCode).data().toString().toStdString() == sorted[0].Code();
  }));
  // The user dragged the name column to the front.
  view->horizontalHeader()->moveSection(view->horizontalHeader()->visualIndex(kColName), 0);

  ChooserReset reset;
  const std::filesystem::path file = h.dir.Path() / "导出.csv";
  ui::SetExportPathChooser([&](QWidget*, const QString& suggested) {
    EXPECT_TRUE(suggested.endsWith(".csv"));
    return QString::fromStdString(file.string());
  });
  const QString told = ui::ExportShownTable(view);
  EXPECT_TRUE(told.contains(QString::fromStdString(file.string()))) << told.toStdString();
  EXPECT_EQ(window.findChild<QStatusBar*>()->currentMessage(), told);

  std::optional<std::string> bytes = ReadWholeFile(file);
  ASSERT_TRUE(bytes && bytes->starts_with("\xEF\xBB\xBF"));
  auto records = test::ReadRfc4180(std::string_view(*bytes).substr(3));
  ASSERT_TRUE(records);
  // A spreadsheet's side: Python's csv module, strict, reads the same records.
  EXPECT_EQ(ReadWithPythonCsv(file), *records);

  // The view's columns: the shown ones, name first, then in their order.
  std::vector<int> columns = {kColName};
  for (int c = 0; c < kStColumnCount; ++c) {
    if (kStColumns[static_cast<std::size_t>(c)].width > 0 && c != kColName) {
      columns.push_back(c);
    }
  }
  ASSERT_EQ(records->size(), sorted.size() + 1);
  std::vector<std::string> titles;
  for (int c : columns) {
    titles.emplace_back(kStColumns[static_cast<std::size_t>(c)].title);
  }
  EXPECT_EQ((*records)[0], titles);
  for (std::size_t r = 0; r < sorted.size(); ++r) {
    const std::vector<std::string>& read = (*records)[r + 1];
    ASSERT_EQ(read.size(), columns.size());
    EXPECT_NE(sorted[r].Code(), blacklisted);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const std::string& shown = sorted[r].cells[static_cast<std::size_t>(columns[i])];
      std::optional<std::string> number = PlainNumber(shown);
      EXPECT_EQ(read[i], number ? *number : (!shown.empty() && std::string_view("=+-@").find(shown.front()) != std::string_view::npos ? "'" + shown : shown))
          << "row " << r << " column " << columns[i];
    }
  }
  // The three awkward names, found by their codes in the file.
  std::map<std::string, std::string> nameOfCode;
  for (std::size_t r = 1; r < records->size(); ++r) {
    nameOfCode[(*records)[r][2]] = (*records)[r][0];  // code is the third shown column now
  }
  EXPECT_EQ(nameOfCode[answer["data"][0]["stockid"]], "ST甲,乙");
  EXPECT_EQ(nameOfCode[answer["data"][1]["stockid"]], "ST\"引\"号");
  EXPECT_EQ(nameOfCode[answer["data"][2]["stockid"]], "'=ST等号");
}

TEST(TableExportTest, CancelledDialogWritesNothing) {
  QTableView view;
  QMenu menu;
  ui::AddExportAction(&menu, &view);
  ASSERT_EQ(menu.actions().back()->text(), QString::fromUtf8("导出CSV…"));
  ChooserReset reset;
  ui::SetExportPathChooser([](QWidget*, const QString&) { return QString(); });
  EXPECT_TRUE(ui::ExportShownTable(&view).isEmpty());
}

}  // namespace
}  // namespace kestrova
