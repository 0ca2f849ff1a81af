// The record actions of window 6 and its life: add or modify, add from the ST
// list, marks and their sort, header sorting, delete, and what opening and
// closing the window restore and save.
#include <gtest/gtest.h>

#include <functional>

#include "WatchHarness.h"
#include "common/AtomicFile.h"
#include "common/Gbk.h"
#include "common/ProfileFile.h"
#include "shell/ControlStates.h"
#include "watchlist/WatchColumns.h"
#include "watchlist/WatchFile.h"

namespace kestrova {
namespace {

using namespace watchform;

// AddStock appends one ST-list row with fixed holder-count and reasons cells. The AddFromStList
// test expects those cells merged into a remark, with the asterisks dropped and the ASCII comma
// turned full-width.
void AddStock(StList& list, const std::string& code, const std::string& name, const std::string& price,
              const std::string& change) {
  StRow row;
  row.cells[kColCode] = code;
  row.cells[kColName] = name;
  row.cells[kColPrice] = price;
  row.cells[kColChange] = change;
  row.cells[kColHolderCount] = "股东3.2万";
  row.cells[kColStReasons] = "**连续亏损**,资不抵债";
  list.AppendRow(row);
}

// Column reads one column from a snapshot of the watch list, top to bottom, so the tests compare
// the displayed order rather than the insertion order.
std::vector<std::string> Column(test::WatchHarness& h, int column) {
  std::vector<std::string> cells;
  for (const WatchRow& row : h.watch().list.Snapshot()) {
    cells.push_back(row.Cell(column));
  }
  return cells;
}

// 600123 takes its name, price and change from the ST list, while 300001 is absent there and keeps
// those cells empty. Once 300001 is put on the ST list, adding it again fills its name without
// appending a row, so the sequence stays 1, 2.
TEST(WatchRecordsTest, AddOrModifyChangesTheRowOfTheCodeOrAddsOne) {
  test::WatchHarness h;
  AddStock(h.program.stList, "600123", "*ST兰花", "13.4", "-1.2%");

  h.Add("600123", "12", "11", "10", "第一次");
  h.Add("300001", "5", "", "4");
  ASSERT_EQ(h.watch().list.RowCount(), 2);
  EXPECT_EQ(h.Cell("600123", watch::kColName), "*ST兰花");
  EXPECT_EQ(h.Cell("600123", watch::kColPrice), "13.4");
  EXPECT_EQ(h.Cell("600123", watch::kColChange), "-1.2%");
  EXPECT_EQ(h.Cell("300001", watch::kColName), "") << "a code the ST list does not hold";
  EXPECT_EQ(h.Cell("300001", watch::kColPrice), "");

  AddStock(h.program.stList, "300001", "*ST新", "2.1", "5%");
  h.Add("600123", "9.5", "9", "8", "改过");
  h.Add("300001", "5", "", "4");
  EXPECT_EQ(h.watch().list.RowCount(), 2) << "a code already listed adds no row";
  EXPECT_EQ(h.Cell("600123", watch::kColAlert1), "9.5");
  EXPECT_EQ(h.Cell("600123", watch::kColAlert2), "9");
  EXPECT_EQ(h.Cell("600123", watch::kColAlert3), "8");
  EXPECT_EQ(h.Cell("600123", watch::kColRemark), "改过");
  EXPECT_EQ(h.Cell("300001", watch::kColName), "*ST新");
  EXPECT_EQ(Column(h, watch::kColSequence), (std::vector<std::string>{"1", "2"}));

  // An empty code raises exactly one message box and leaves the rows alone, which also shows that
  // none of the earlier adds raised a message.
  h.Add("", "1", "1", "1");
  ASSERT_EQ(h.platform.Messages().size(), 1u);
  EXPECT_EQ(h.platform.Messages()[0].title, "提示");
  EXPECT_EQ(h.platform.Messages()[0].text, "请输入有效信息后再操作！");
  EXPECT_EQ(h.watch().list.RowCount(), 2);

  // The code goes into quote requests: six digits only, said in the status bar.
  for (const char* typed : {"60012", "600123&secid=1", "ＳＴ", "6001234"}) {
    // Each typed value breaks the six-digit rule differently: five digits, trailing query text,
    // full-width letters, seven digits. None of them adds a row.
    h.Add(typed, "1", "1", "1");
    EXPECT_EQ(h.watch().list.RowCount(), 2) << typed;
    EXPECT_EQ(h.form().Caption(watchform::kStatusBar1), watchform::kCodeRefusedNote) << typed;
  }
}

// Rows order by the leading digit of their mark. Unmarked 600002 counts as a zero and stays ahead
// of 600003, giving the order none, 0, 1, 2, and the sequence column is renumbered after the sort.
TEST(WatchRecordsTest, MarksSortByLeadingDigitWithUnmarkedRowsAmongTheZeros) {
  test::WatchHarness h;
  for (const char* code : {"600001", "600002", "600003", "600004"}) {
    h.Add(code, "1", "1", "1");
  }
  h.watch().records.SetMark(h.IdOf("600001"), "2事件");
  h.watch().records.SetMark(h.IdOf("600003"), "0重点");
  h.watch().records.SetMark(h.IdOf("600004"), "1重整");
  EXPECT_EQ(Column(h, watch::kColCode), (std::vector<std::string>{"600002", "600003", "600004", "600001"}));
  EXPECT_EQ(Column(h, watch::kColMark), (std::vector<std::string>{"", "0重点", "1重整", "2事件"}));
  EXPECT_EQ(Column(h, watch::kColSequence), (std::vector<std::string>{"1", "2", "3", "4"}));
  h.watch().records.SetMark(h.IdOf("600001"), "");
  EXPECT_EQ(h.Cell("600001", watch::kColMark), "") << "清除标记";

  // After 600001's mark is cleared and saved, the reload treats it as a zero. It lands after
  // 600003 but ahead of 600004, which is marked 1.
  h.watch().records.LoadWatchFile();
  EXPECT_EQ(Column(h, watch::kColCode), (std::vector<std::string>{"600002", "600003", "600001", "600004"}))
      << "each mark is saved";
}

// The first header click sorts descending, and the alert column compares as numbers, so "10" comes
// before "9.5" and "9". The next click, on another column, sorts ascending, so the direction
// alternates from one click to the next.
TEST(WatchRecordsTest, HeaderClicksSortDescendingFirstThenAlternateWithoutSaving) {
  test::WatchHarness h;
  h.Add("600001", "9", "1", "1", "b");
  h.Add("600002", "10", "1", "1", "a");
  h.Add("600003", "9.5", "1", "1", "c");
  // The file bytes are kept before sorting. value_or("") makes a missing file compare as empty,
  // and the final check proves that sorting wrote nothing.
  const std::string saved = ReadWholeFile(WatchFile::PathIn(h.dir.Path())).value_or("");

  h.watch().records.HeaderClick(watch::kColAlert1);
  EXPECT_EQ(Column(h, watch::kColAlert1), (std::vector<std::string>{"10", "9.5", "9"})) << "as numbers";
  EXPECT_EQ(Column(h, watch::kColSequence), (std::vector<std::string>{"1", "2", "3"}));
  h.watch().records.HeaderClick(watch::kColRemark);
  EXPECT_EQ(Column(h, watch::kColRemark), (std::vector<std::string>{"a", "b", "c"})) << "as text, ascending";
  EXPECT_EQ(ReadWholeFile(WatchFile::PathIn(h.dir.Path())).value_or(""), saved);
}

TEST(WatchRecordsTest, AddFromStListNeedsTheWindowAndFillsTheBoxes) {
  test::WatchHarness h;
  AddStock(h.program.stList, "600123", "*ST兰花", "13.4", "-1.2%");
  // Row(0) is dereferenced unchecked, since the AddStock call just above put a first row there.
  StRow stock = *h.program.stList.Row(0);

  // With the window not open, the call returns false, posts one message and adds no row.
  EXPECT_FALSE(h.watch().records.AddFromStList(stock));
  ASSERT_EQ(h.platform.Messages().size(), 1u);
  EXPECT_EQ(h.platform.Messages()[0].text, "请先打开自选监控系统");
  EXPECT_EQ(h.watch().list.RowCount(), 0);

  ASSERT_TRUE(h.watch().life.OnCreated());
  EXPECT_TRUE(h.watch().records.AddFromStList(stock));
  // The remark is the holder count and the reasons joined by two spaces. Every alert box is set to
  // 1, and the code box gets the stock's code.
  EXPECT_EQ(h.Cell("600123", watch::kColRemark), "股东3.2万  连续亏损，资不抵债");
  for (int column : {watch::kColAlert1, watch::kColAlert2, watch::kColAlert3}) {
    EXPECT_EQ(h.Cell("600123", column), "1");
  }
  EXPECT_EQ(h.form().Text(kCodeEdit), "600123");
  // OnCreated opened the window in this test, so it is destroyed before the harness ends.
  h.watch().life.OnDestroy();
}

// DeleteQuestion quotes the row's name, here taken from the ST list. Deleting 600001 renumbers
// 600123 to 1, and the reload shows the deletion reached the file.
TEST(WatchRecordsTest, DeleteAsksAboutTheNameAndRemovesOnlyThatRow) {
  test::WatchHarness h;
  AddStock(h.program.stList, "600123", "*ST兰花", "13.4", "-1.2%");
  h.Add("600001", "1", "1", "1");
  h.Add("600123", "1", "1", "1");
  EXPECT_EQ(h.watch().records.DeleteQuestion(h.IdOf("600123")), "确定要删除 【*ST兰花】 吗？");
  h.watch().records.DeleteWatch(h.IdOf("600001"));
  EXPECT_EQ(Column(h, watch::kColCode), (std::vector<std::string>{"600123"}));
  EXPECT_EQ(Column(h, watch::kColSequence), (std::vector<std::string>{"1"}));
  h.watch().records.LoadWatchFile();
  EXPECT_EQ(h.watch().list.RowCount(), 1);
}

// A click copies the code, the three alert cells and the remark into the edit boxes. The clicked
// row is not the last one added, so the click must use the row's id.
TEST(WatchRecordsTest, RowClickFillsTheBoxesFromTheAlertPriceColumns) {
  test::WatchHarness h;
  h.Add("600123", "12", "11", "10", "备注");
  h.Add("600001", "", "", "");
  h.watch().records.RowClicked(h.IdOf("600123"));
  EXPECT_EQ(h.form().Text(kCodeEdit), "600123");
  EXPECT_EQ(h.form().Text(kAlert1Edit), "12");
  EXPECT_EQ(h.form().Text(kAlert2Edit), "11");
  EXPECT_EQ(h.form().Text(kAlert3Edit), "10");
  EXPECT_EQ(h.form().Text(kRemarkEdit), "备注");
}

// Up and Down show the daily chart of the row the key moves to.
TEST(WatchRecordsTest, ArrowKeysShowTheChartOfTheRowBelowOrAbove) {
  // Each case gives the selected code, the key direction and the codes expected to reach
  // showDailyChart. An empty list means no chart, as at the top or bottom edge.
  struct Case {
    const char* selected;  // the selected row's code; "" for none
    bool down;
    std::vector<std::string> shown;
  };
  // With no selection, Down shows the first row and Up shows nothing.
  const Case cases[] = {
      {"600002", true, {"600003"}}, {"600002", false, {"600001"}}, {"600001", false, {}},
      {"600003", true, {}},         {"", true, {"600001"}},        {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.selected) + (c.down ? " Down" : " Up"));
    test::WatchHarness h;
    for (const char* code : {"600001", "600002", "600003"}) {
      h.Add(code, "1", "", "");
    }
    std::vector<std::string> shown;
    // The lambda records each code that reaches the showDailyChart hook, so no chart is drawn.
    h.watch().records.Connect().showDailyChart = [&shown](const std::string& code) { shown.push_back(code); };
    // An empty selected code is passed as row id 0.
    h.watch().records.ArrowKey(*c.selected == 0 ? 0 : h.IdOf(c.selected), c.down);
    EXPECT_EQ(shown, c.shown);
  }
}

// The profile is saved with interval 5 and the check box on, then the form is changed and the list
// cleared. OnCreated must therefore restore both controls from the config file and reload the
// watch file.
TEST(WatchRecordsTest, OpeningRestoresAndMonitorsClosingSavesAllButTheEditBoxes) {
  test::WatchHarness h;
  const std::filesystem::path config = h.dir.Path() / kConfigFileName;
  h.Add("600001", "1", "1", "1");
  h.form().SetText(kIntervalEdit, "5");
  h.form().SetChecked(kFeishuCheck, true);
  ASSERT_TRUE(SaveControlStates(h.form(), config, kWatchlistSaveExclusions) == SaveOutcome::Saved);
  h.form().SetText(kIntervalEdit, "2");
  h.form().SetChecked(kFeishuCheck, false);
  h.watch().list.Clear();

  ASSERT_TRUE(h.watch().life.OnCreated());
  // While the first window is open, a second OnCreated fails, and the main form's watchlist button
  // stays disabled.
  EXPECT_FALSE(h.watch().life.OnCreated()) << "one window 6 at a time";
  EXPECT_FALSE(h.program.mainForm.Enabled(mainform::kWatchlistButton));
  EXPECT_EQ(h.form().Text(kIntervalEdit), "5");
  EXPECT_TRUE(h.form().Checked(kFeishuCheck));
  EXPECT_EQ(h.watch().list.RowCount(), 1) << "the watch file is loaded";
  EXPECT_TRUE(h.watch().polling.Monitoring()) << "a list with rows is monitored at once";
  EXPECT_EQ(h.form().Caption(kMonitorCheck), "停止");
  EXPECT_EQ(h.form().Caption(kCaption), "ST备选监控系统v1.8");

  // Both the code box and the interval change before closing. Only the interval reaches the
  // profile, because the edit group is excluded from saving.
  h.form().SetText(kCodeEdit, "999999");
  h.form().SetText(kIntervalEdit, "3");
  h.watch().life.OnCanClose();
  EXPECT_FALSE(h.watch().polling.Monitoring());
  h.watch().life.OnDestroy();
  // The checks below assume that the work started by closing has finished on the workers.
  h.workers.WaitIdle();
  EXPECT_TRUE(h.program.mainForm.Enabled(mainform::kWatchlistButton));
  ProfileFile profile = ProfileFile::Load(config);
  EXPECT_EQ(profile.Get("编辑框", kIntervalEdit).value_or(""), "3");
  EXPECT_FALSE(profile.Get("编辑框", kCodeEdit).has_value()) << "the edit group is never saved";
}

// An empty list opens without monitoring. Destroying the main window also destroys window 6
// through its hook, and that path does not re-enable the watchlist button.
TEST(WatchRecordsTest, ClosingWhileTheMainWindowClosesLeavesItsButtonAlone) {
  test::WatchHarness h;
  ASSERT_TRUE(h.watch().life.OnCreated());
  EXPECT_FALSE(h.watch().polling.Monitoring()) << "an empty list is not monitored";
  h.program.life.OnCanClose();
  h.program.life.OnDestroy();  // runs window 6's destruction through its hook
  EXPECT_FALSE(h.watch().life.Open());
  EXPECT_FALSE(h.program.mainForm.Enabled(mainform::kWatchlistButton));
}

// A file may hold one code twice, each row with its own prices and remark.
// Every action names the row the user picked, not the first of its code.
TEST(WatchRecordsTest, ActionsOnARowOfACodeHeldTwiceReachThatRow) {
  // Every case acts on the second row by its id and states the remarks, marks and edit boxes
  // expected afterwards.
  struct Case {
    const char* name;
    std::function<void(test::WatchHarness&, WatchList::RowId second)> act;
    std::vector<std::string> remarks;  // column 9 of the rows afterwards
    std::vector<std::string> marks;    // column 8
    std::string codeBox;               // the code box afterwards
    std::string remarkBox;
  };
  const Case cases[] = {
      {"mark", [](test::WatchHarness& h, WatchList::RowId second) { h.watch().records.SetMark(second, "1重整"); },
       {"第一行", "第二行"}, {"", "1重整"}, "", ""},
      {"delete", [](test::WatchHarness& h, WatchList::RowId second) { h.watch().records.DeleteWatch(second); },
       {"第一行"}, {""}, "", ""},
      {"click", [](test::WatchHarness& h, WatchList::RowId second) { h.watch().records.RowClicked(second); },
       {"第一行", "第二行"}, {"", ""}, "600001", "第二行"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WatchHarness h;
    const std::filesystem::path file = WatchFile::PathIn(h.dir.Path());
    std::filesystem::create_directories(file.parent_path());
    // The file is written as GBK with CRLF line ends. Both rows carry code 600001 but differ in
    // prices and remark, so matching by code alone would reach the first row.
    WriteFileAtomically(file, Utf8ToGbk("序号,股票代码,股票名称,当前涨幅,最新价,提醒价,成交额,提醒3,标记,备注,提醒2\r\n"
                                        "1,600001,*ST甲,,,5,,3,,第一行,4\r\n"
                                        "2,600001,*ST甲,,,9,,7,,第二行,8\r\n"));
    h.watch().records.LoadWatchFile();
    ASSERT_EQ(h.watch().list.RowCount(), 2);
    // Row(1)->id is the id of the second row as loaded, and it is what each action receives.
    c.act(h, h.watch().list.Row(1)->id);
    EXPECT_EQ(Column(h, watch::kColRemark), c.remarks);
    EXPECT_EQ(Column(h, watch::kColMark), c.marks);
    EXPECT_EQ(h.form().Text(kCodeEdit), c.codeBox);
    EXPECT_EQ(h.form().Text(kRemarkEdit), c.remarkBox);
    // Only the mark and delete cases leave the code box empty, and those reload the file to show
    // that the change was saved to that row.
    if (c.codeBox.empty()) {
      h.watch().records.LoadWatchFile();
      EXPECT_EQ(Column(h, watch::kColRemark), c.remarks) << "the file holds the change";
    }
  }
}

}  // namespace
}  // namespace kestrova
