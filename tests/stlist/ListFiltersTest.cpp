/*
 * Tests for ListFilters, run against a harness that wires the list, the form, the worker threads
 * and a fake server together. Each test sets boxes or edit text on the form, calls a filter
 * handler and waits for the workers. It then checks the form, the messages the platform showed,
 * the list rows and the requests the server received. Several tests reorder the list between two
 * steps, so a row index saved earlier now points at another stock. These tests check that the
 * filters still act on the stock the user meant, by its code or by its name.
 */
#include <gtest/gtest.h>

#include "StListHarness.h"
#include "stlist/NameInitials.h"

namespace kestrova {
namespace {

using namespace mainform;

// Whichever of the two ST boxes was clicked stays checked and the other is cleared, and each case
// shows its own message, ending in 1 or 2. When the plain ST box is kept, every remaining row name
// contains '*', so that box removes plain-ST names from the list.
TEST(ListFiltersTest, StAndStarStExcludeEachOtherAndRefetch) {
  test::StListHarness h;
  h.form.SetChecked(kFilterStarStCheck, true);
  // The check is set before the handler runs, because the window toggles the box before it reports
  // the click.
  h.form.SetChecked(kFilterStCheck, true);  // the user's click
  h.filters.OnFilterBoxClicked(kFilterStCheck);
  // The refetch runs on worker threads, so the list can only be read after WaitIdle.
  h.workers.WaitIdle();
  EXPECT_FALSE(h.form.Checked(kFilterStarStCheck));
  ASSERT_EQ(h.platform.Messages().size(), 1u);
  EXPECT_EQ(h.platform.Messages()[0].title, "过滤-提醒");
  EXPECT_EQ(h.platform.Messages()[0].text, "过滤*ST和ST，只能选一个1");
  for (const StRow& row : h.list.Snapshot()) {
    EXPECT_NE(row.Name().find('*'), std::string::npos) << "only *ST stocks remain";
  }

  h.form.SetChecked(kFilterStarStCheck, true);
  h.filters.OnFilterBoxClicked(kFilterStarStCheck);
  h.workers.WaitIdle();
  EXPECT_FALSE(h.form.Checked(kFilterStCheck));
  EXPECT_EQ(h.platform.Messages().back().text, "过滤*ST和ST，只能选一个2");
}

// Checking an only-show box clears all the listed filter and only-show boxes except the blacklist
// box, and the refetch leaves 2 rows of the fixture.
TEST(ListFiltersTest, OnlyShowBoxClearsTheOthersButBlacklist) {
  test::StListHarness h;
  for (std::string_view box : {kFilterStCheck, kFilterNewStCheck, kFilterOldStCheck, kFilterBlacklistCheck,
                               kFilterStarMarketCheck, kFilterGrowthBoardCheck, kOnlyFinancialCheck}) {
    h.form.SetChecked(box, true);
  }
  h.form.SetChecked(kOnlyRestructuringCheck, true);
  h.filters.OnFilterBoxClicked(kOnlyRestructuringCheck);
  h.workers.WaitIdle();
  for (std::string_view box : {kFilterStCheck, kFilterNewStCheck, kFilterOldStCheck, kFilterStarMarketCheck,
                               kFilterGrowthBoardCheck, kOnlyFinancialCheck}) {
    EXPECT_FALSE(h.form.Checked(box)) << box;
  }
  EXPECT_TRUE(h.form.Checked(kFilterBlacklistCheck));
  EXPECT_TRUE(h.form.Checked(kOnlyRestructuringCheck));
  EXPECT_EQ(h.list.RowCount(), 2);
}

TEST(ListFiltersTest, FilterChangeDuringFetchStartsNothing) {
  test::StListHarness h;
  // A disabled fetch-all button counts as a fetch in progress, so the click must send no request
  // at all.
  h.form.SetEnabled(kFetchAllButton, false);
  h.filters.OnFilterBoxClicked(kFilterNewStCheck);
  h.workers.WaitIdle();
  EXPECT_TRUE(h.server.Requests().empty());
}

TEST(ListFiltersTest, BlacklistAddsOnceThenWarns) {
  test::StListHarness h;
  h.FetchAll();
  // The menu was opened on 600005; a worker reorders the list before the
  // item is chosen, so the row that held it now holds another stock.
  int picked = h.list.FindRowByCode("600005");
  // The list is sorted only while the saved row still holds 600005, descending first and then
  // ascending. After the loop that row holds another stock, which the ASSERT confirms.
  for (bool ascending : {false, true}) {
    if (h.list.Cell(picked, kColCode) == "600005") {
      h.list.SortByColumn(kColCode, SortKind::Text, ascending);
    }
  }
  ASSERT_NE(h.list.Cell(picked, kColCode), "600005");
  h.form.SetText(kBlacklistEdit, "|ST甲");
  // AddToBlacklist takes the code, not the row, so it appends "|" and the name of 600005 even
  // though the saved row moved.
  h.filters.AddToBlacklist("600005");
  EXPECT_EQ(h.form.Text(kBlacklistEdit), "|ST甲|*ST叠五");
  // A second add of the same stock leaves the text unchanged and shows exactly one warning. It
  // also fetches nothing, so the only list request is the one from FetchAll.
  h.filters.AddToBlacklist("600005");
  EXPECT_EQ(h.form.Text(kBlacklistEdit), "|ST甲|*ST叠五");
  ASSERT_EQ(h.platform.Messages().size(), 1u);
  EXPECT_EQ(h.platform.Messages()[0].text, "已加入黑名单，请勿重复操作！");
  EXPECT_EQ(h.server.RequestsTo("/api/stlist.php").size(), 1u) << "the list is not re-fetched";
}

TEST(ListFiltersTest, InitialsOfNames) {
  struct Case {
    const char* name;
    const char* initials;
  };
  // Initials are lowercase, '*' is kept, the full-width ＳＴ gives "st" and a Latin letter is kept
  // in lowercase. A character with several readings is read by the word it stands in.
  const Case cases[] = {
      {"*ST叠五", "*stdw"},
      {"ＳＴ中天", "stzt"},
      {"*ST银亿", "*styy"},
      {"ST阿B", "stab"},
      // Names read as places and companies are read, not as the general table.
      {"*ST长城", "*stcc"},
      {"ST长江", "stcj"},
      {"长安汽车", "caqc"},
      {"ST民生银行", "stmsyh"},
      {"ST行动", "stxd"},        // 行 alone keeps xíng
      {"*ST重庆", "*stcq"},
      {"ST重工", "stzg"},        // 重 alone keeps zhòng
      {"ST厦门", "stxm"},
      {"ST广厦", "stgs"},        // 厦 alone keeps shà
      {"*ST西藏", "*stxz"},
      {"藏格矿业", "zgky"},
      {"ST乐视", "stls"},
      {"*ST朝华", "*stzh"},
      {"东阿阿胶", "deej"},
      {"ST番禺", "stpy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameInitials(c.name), c.initials) << c.name;
  }
}

TEST(ListFiltersTest, LocateByNameOrInitials) {
  test::StListHarness h;
  h.FetchAll();
  std::string selected = "none";
  h.filters.Connect().selectStock = [&](const std::string& code) { selected = code; };

  // "DW" matches the end of "*stdw" regardless of case. The match selects the stock, makes it
  // current and clears the edit.
  h.form.SetText(kLocateNameEdit, "DW");  // *ST叠五 by its initials, any case
  h.filters.QuickLocate();
  EXPECT_EQ(selected, "600005");
  EXPECT_EQ(h.list.CurrentCode(), "600005");
  EXPECT_EQ(h.form.Text(kLocateNameEdit), "");
  EXPECT_EQ(h.form.Get(kLocateCombo).items.size(), h.list.FindRowByCode("600005") > 0 ? 1u : 0u);

  // When nothing matches, selectStock receives an empty code and the typed text stays in the box.
  h.filters.LocateInMainList("不存在");
  EXPECT_EQ(selected, "");
  EXPECT_EQ(h.form.Text(kLocateNameEdit), "不存在") << "kept when nothing matches";
}

TEST(ListFiltersTest, SearchComboWaitsForMoreThanThreeBytes) {
  test::StListHarness h;
  h.FetchAll();
  int refreshed = -1;
  bool dropDown = false;
  h.filters.Connect().panelRefresh = [&](const std::string& code) { refreshed = h.list.FindRowByCode(code); };
  h.filters.Connect().openLocateDropDown = [&] { dropDown = true; };

  // Searching starts only above three bytes: "stc" fills nothing and opens no drop-down.
  h.filters.OnLocateTextChanged("stc");  // three letters: nothing yet
  EXPECT_TRUE(h.form.Get(kLocateCombo).items.empty());
  EXPECT_FALSE(dropDown);

  // A single match skips the drop-down: the panel refreshes for that stock and its row becomes
  // current.
  h.filters.OnLocateTextChanged("stcq");  // ST创七: one match, shown at once
  EXPECT_EQ(refreshed, h.list.FindRowByCode("300007"));
  EXPECT_EQ(h.list.CurrentRow(), refreshed);

  // "*ST常" is 6 bytes in UTF-8, so it passes the limit. Its 27 matches fill the combo and open the
  // drop-down instead of picking one.
  h.filters.OnLocateTextChanged("*ST常");  // 27 matches: the list opens
  EXPECT_TRUE(dropDown);
  Control combo = h.form.Get(kLocateCombo);
  ASSERT_EQ(combo.items.size(), 27u);
  h.filters.OnLocateItemPicked(2);
  // The refreshed row is found by the code of the picked item, so its name equals that item's
  // text. After the pick the combo is emptied.
  EXPECT_EQ(h.list.Cell(refreshed, kColName), combo.items[2].text);
  EXPECT_TRUE(h.form.Get(kLocateCombo).items.empty());
}

// The window puts the picked item's text into the box (a text change) before
// it reports the pick, and a worker may sort the list in between: the pick
// still selects exactly the stock that was picked.
TEST(ListFiltersTest, PickingAnItemSelectsExactlyThatStock) {
  test::StListHarness h;
  h.FetchAll();
  std::vector<std::string> selected;
  h.filters.Connect().selectStock = [&](const std::string& code) { selected.push_back(code); };

  h.filters.OnLocateTextChanged("*ST常");
  Control combo = h.form.Get(kLocateCombo);
  ASSERT_GT(combo.items.size(), 5u);
  const std::string picked = combo.items[5].text;
  // Sorting after the combo fills moves the rows, so an item index no longer matches a row
  // position.
  h.list.SortByColumn(kColName, SortKind::Text, false);  // a background sort

  // This is the text change the window makes before it reports the pick. It may already select a
  // stock.
  h.filters.OnLocateTextChanged(picked);
  h.filters.OnLocateItemPicked(5);
  ASSERT_FALSE(selected.empty());
  // Every code reported, whether by the text change or by the pick, must name the picked stock.
  for (const std::string& code : selected) {
    EXPECT_EQ(h.list.Cell(h.list.FindRowByCode(code), kColName), picked);
  }
  EXPECT_EQ(h.list.CurrentCode(), selected.back());
  EXPECT_TRUE(h.form.Get(kLocateCombo).items.empty());
}

}  // namespace
}  // namespace kestrova
