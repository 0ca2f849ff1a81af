/*
 * Drives window 4 through the whole program and the loopback server set up by the harness. It
 * covers the announcement panel filled from the store, the interpretation preview with its file
 * cache, quick search, opening rows, menu items, one-stock lists, and the news and risk-warning
 * modes that fetch from the remote hosts. Gestures name rows by the id the list gave them, so a
 * gesture still reaches its row after the list reorders. Worker-run work is awaited with Settle
 * before results are read. Watch collects the requests the window publishes into a vector guarded
 * by a mutex that the test also locks to read them.
 */
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

#include "NewsWindowHarness.h"
#include "common/Gbk.h"
#include "newswindow/InterpretationCache.h"
#include "stlist/StColumns.h"

namespace kestrova {
namespace {

using namespace newsform;
using test::AnnItem;
using test::AnnPage;
using test::NewsItem;
using test::NewsPage;
using test::Reply;

// The service's not-ready answer: the preview shows it, but it must never be written to the cache.
constexpr char kPending[] = "AI正在生成中，请稍后再试";

// Appends every request the window publishes to seen under mutex; readers must take the same
// mutex.
void Watch(NewsWindow& news, std::mutex& mutex, std::vector<NewsWindowRequest>& seen) {
  news.Subscribe([&](const NewsWindowRequest& r) {
    std::lock_guard lock(mutex);
    seen.push_back(r);
  });
}

// Counts one-shot plays of clip B, the sound these tests expect for new rows; looped plays are
// left out.
int SoundsB(const test::RecordingPlatform& platform) {
  int count = 0;
  for (const auto& sound : platform.Sounds()) {
    count += sound.clip == AlertClip::B && !sound.looped ? 1 : 0;
  }
  return count;
}

// ---- the announcement panel ----

TEST(AnnouncementPanelTest, OpeningFillsFromTheStoreNewestFirstAndAnEqualCountTouchesNothing) {
  test::NewsWindowHarness h;
  h.Store("AN1", "关于股份质押的公告", "2026-12-14 15:31:02");
  h.Store("AN2", "关于诉讼的公告", "2026-12-14 16:05:09");
  h.news().OpenFromMainButton();
  EXPECT_TRUE(h.news().Visible());
  EXPECT_FALSE(h.program.mainForm.Enabled(mainform::kNewsWindowButton));
  EXPECT_TRUE(h.news().NewsForm().Checked(kLatestAnnRadio));
  ASSERT_EQ(h.ArtCodes(), (std::vector<std::string>{"AN2", "AN1"}));
  // The list shows dates without the year.
  EXPECT_EQ(h.news().List().Row(0)->date, "12-14 16:05:09");
  // The status line takes its time from the harness clock, not from the announcement times.
  EXPECT_EQ(h.news().NewsForm().Caption(kStatusBar), "最后更新：2026-12-14 16:00:00  公告数量：2");
  EXPECT_EQ(h.news().NewsForm().Caption(kProgressLabel), " ");
  EXPECT_EQ(SoundsB(h.platform), 0);  // the window was hidden while it filled

  // A marker caption shows that a refresh finding as many rows as the list already holds leaves
  // the status bar alone.
  h.news().NewsForm().SetCaption(kStatusBar, "untouched");
  h.news().RefreshAnnouncementList();
  EXPECT_EQ(h.news().NewsForm().Caption(kStatusBar), "untouched");
  EXPECT_EQ(SoundsB(h.platform), 0);
}

TEST(AnnouncementPanelTest, NewRowsAreAppendedOnceWithOneSound) {
  test::NewsWindowHarness h;
  h.Store("AN1", "甲");
  h.news().OpenFromMainButton();
  // Three rows stored between ticks bring one sound for the batch, not one per row; a second
  // refresh with nothing new plays none.
  for (const char* art : {"AN2", "AN3", "AN4"}) {
    h.Store(art, "乙");
  }
  h.news().RefreshAnnouncementList();
  EXPECT_EQ(h.news().List().RowCount(), 4);
  EXPECT_EQ(SoundsB(h.platform), 1);
  h.news().RefreshAnnouncementList();
  EXPECT_EQ(SoundsB(h.platform), 1);

  // No sound with the sound box unchecked.
  h.program.mainForm.SetChecked(mainform::kSoundAlertCheck, false);
  h.Store("AN5", "丙");
  h.news().RefreshAnnouncementList();
  EXPECT_EQ(h.news().List().RowCount(), 5);
  EXPECT_EQ(SoundsB(h.platform), 1);
}

TEST(AnnouncementPanelTest, ARefillAndTicksTogetherLeaveNoDuplicate) {
  test::NewsWindowHarness h;
  // Each round stores 10 rows, then starts a refill on a worker while three ticks run on this
  // thread. After Settle, the list must hold every stored row exactly once: 60 plus 10 per round,
  // so 110 after the last round.
  for (int i = 0; i < 60; ++i) {
    h.Store("AN" + std::to_string(i), "公告" + std::to_string(i));
  }
  h.news().OpenFromMainButton();
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 10; ++i) {
      h.Store("NEW" + std::to_string(round) + "x" + std::to_string(i), "新公告");
    }
    h.news().OnLatestAnnouncementsRadio();  // refill on a worker
    for (int tick = 0; tick < 3; ++tick) {
      h.news().RefreshAnnouncementList();  // ticks meanwhile
    }
    ASSERT_TRUE(h.Settle());
    h.news().RefreshAnnouncementList();
    std::vector<std::string> codes = h.ArtCodes();
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size());
    EXPECT_EQ(codes.size(), 60u + 10u * static_cast<unsigned>(round + 1));
  }
  EXPECT_EQ(SoundsB(h.platform), 0);  // every refill after the radio is silent
}

TEST(AnnouncementPanelTest, EmptyStoreSaysToWait) {
  test::NewsWindowHarness h;
  h.news().OpenFromMainButton();
  EXPECT_EQ(h.news().List().RowCount(), 0);
  EXPECT_EQ(h.news().NewsForm().Caption(kProgressLabel), "还没数据,再等一会... ");
  h.Store("AN1", "甲");
  h.news().RefreshAnnouncementList();
  EXPECT_EQ(h.news().List().RowCount(), 1);
  EXPECT_EQ(h.news().NewsForm().Caption(kProgressLabel), " ");
}

// At 10:00 no timer starts. At 16:00 opening starts it, a stock list stops it, the
// latest-announcements radio starts it again and closing stops it.
TEST(AnnouncementPanelTest, TimerRunsOnlyWhenOpenedInTheEveningAndStopsWithOtherModes) {
  {
    test::NewsWindowHarness h(MakeMarketTime(2026, 12, 14, 10, 0, 0));
    h.news().OpenFromMainButton();
    EXPECT_FALSE(h.news().AnnouncementTimerRunning());
  }
  test::NewsWindowHarness h(MakeMarketTime(2026, 12, 14, 16, 0, 0));
  h.news().OpenFromMainButton();
  EXPECT_TRUE(h.news().AnnouncementTimerRunning());
  h.news().BeginStockList(false);
  EXPECT_FALSE(h.news().AnnouncementTimerRunning());
  h.news().OnLatestAnnouncementsRadio();
  EXPECT_TRUE(h.news().AnnouncementTimerRunning());
  h.news().OnCloseRequested();
  EXPECT_FALSE(h.news().AnnouncementTimerRunning());
  // Lets the refill started by the radio finish before the harness is torn down.
  ASSERT_TRUE(h.Settle());
}

// Reopening fills the list from the store again, picks up AN3, which was stored while the window
// was closed, and plays no sound.
TEST(AnnouncementPanelTest, ClosingHidesAndEmptiesAndReopeningRefillsFromTheStore) {
  test::NewsWindowHarness h;
  h.Store("AN1", "甲");
  h.Store("AN2", "乙");
  h.news().OpenFromMainButton();
  EXPECT_EQ(h.news().List().RowCount(), 2);
  h.news().OnCloseRequested();
  EXPECT_FALSE(h.news().Visible());
  EXPECT_EQ(h.news().List().RowCount(), 0);
  EXPECT_TRUE(h.program.mainForm.Enabled(mainform::kNewsWindowButton));
  h.Store("AN3", "丙");
  h.news().OpenFromMainButton();
  EXPECT_EQ(h.news().List().RowCount(), 3);
  EXPECT_EQ(SoundsB(h.platform), 0);
}

TEST(AnnouncementPanelTest, FillersRacingOnTheListAddEachArtCodeOnce) {
  // Two fillers with overlapping rows at once, as a refill worker and a
  // timer tick: the is-it-there check and the append are one step.
  NewsList list;
  // Reset hands out a generation, and AppendMissing adds rows only while that generation is still
  // current.
  NewsList::Generation g = list.Reset();
  std::vector<NewsRow> rows;
  for (int i = 0; i < 400; ++i) {
    rows.push_back(NewsRow{"*ST甲", "重大事项", "公告", "600001", "AN" + std::to_string(i), "", ""});
  }
  // The second filler walks the same codes in reverse, so both fillers reach the same codes while
  // each may still find them missing.
  std::vector<NewsRow> reversed(rows.rbegin(), rows.rend());
  int added = 0;
  // added is written only by the other thread and read only after join.
  std::thread other([&] { added += list.AppendMissing(g, reversed, NewsRowKey::ArtCode); });
  int mine = list.AppendMissing(g, rows, NewsRowKey::ArtCode);
  other.join();
  // However the two threads interleave, the counts add up to 400, so each code was appended by
  // exactly one filler.
  EXPECT_EQ(added + mine, 400);
  EXPECT_EQ(list.RowCount(), 400);
  // A filler of an earlier generation adds nothing.
  list.Reset();
  EXPECT_EQ(list.AppendMissing(g, rows, NewsRowKey::ArtCode), 0);
  EXPECT_EQ(list.RowCount(), 0);
}

// ---- the preview ----

void ServeInterpretation(test::NewsWindowHarness& h, std::function<std::string(const std::string& cz)> text,
                         std::chrono::milliseconds delayForAn1 = std::chrono::milliseconds(0)) {
  // Answers the interpretation page with text(cz), where cz is the query value naming the art
  // code; AN1's answer can be delayed so that a later request overtakes it.
  h.server.Answer("GET", "/display_im.php", [text, delayForAn1](const test::RecordedRequest& r) {
    std::string cz;
    for (const auto& [key, value] : r.query) {
      if (key == "cz") {
        cz = value;
      }
    }
    test::ScriptedAnswer answer = Reply(200, text(cz));
    if (cz == "AN1") {
      answer.delay = delayForAn1;
    }
    return answer;
  });
}

TEST(PreviewTest, CachedTextIsShownWithoutARequestAndFetchedAgainWhenTheFileIsGone) {
  test::NewsWindowHarness h;
  // The answer has line breaks at both ends and a bare LF in the middle. What is shown has the
  // ends trimmed and a single CRLF between the two lines.
  ServeInterpretation(h, [](const std::string&) { return "\r\n服务器解读\n\r\n第二行\r\n"; });
  h.Store("AN1", "关于股份质押的公告");
  h.news().OpenFromMainButton();
  InterpretationCache cache(h.dir.Path());
  // The cache file is written in GBK, as the window expects to read it before showing the text.
  std::filesystem::create_directories(cache.FileOf("AN1").parent_path());
  {
    std::ofstream out(cache.FileOf("AN1"), std::ios::binary);
    out << Utf8ToGbk("缓存的解读");
  }
  h.news().ShowPreview(h.IdAt(0));
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(h.Preview(), "缓存的解读");
  EXPECT_TRUE(h.server.RequestsTo("/display_im.php").empty());

  std::filesystem::remove(cache.FileOf("AN1"));
  h.news().ShowPreview(h.IdAt(0));
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(h.Preview(), "服务器解读\r\n第二行");
  EXPECT_EQ(h.server.RequestsTo("/display_im.php").size(), 1u);
  // The fetched text is cached as shown, so the next preview of AN1 needs no request.
  EXPECT_EQ(cache.Read("AN1"), "服务器解读\r\n第二行");
}

TEST(PreviewTest, PendingAndFailedTextsAreNeverCached) {
  test::NewsWindowHarness h;
  std::string answer = kPending;
  std::mutex mutex;
  ServeInterpretation(h, [&](const std::string&) {
    std::lock_guard lock(mutex);
    return answer;
  });
  h.Store("AN1", "关于股份质押的公告");
  h.news().OpenFromMainButton();
  InterpretationCache cache(h.dir.Path());
  // The pending text and an arbitrary error text are shown as they are, while ERROR and an empty
  // answer fall back to the title; none of the four leaves a file.
  for (const char* text : {kPending, "ERROR", "", "internal error"}) {
    {
      std::lock_guard lock(mutex);
      answer = text;
    }
    h.news().ShowPreview(h.IdAt(0));
    ASSERT_TRUE(h.Settle());
    EXPECT_FALSE(std::filesystem::exists(cache.FileOf("AN1"))) << text;
    std::string shown = std::string(text).empty() || std::string(text) == "ERROR" ? "关于股份质押的公告" : text;
    EXPECT_EQ(h.Preview(), shown);
  }
  {
    std::lock_guard lock(mutex);
    answer = "解读完成";
  }
  h.news().ShowPreview(h.IdAt(0));
  ASSERT_TRUE(h.Settle());
  // Only a real interpretation gets written, which shows the earlier answers were refused and not
  // missed.
  EXPECT_EQ(cache.Read("AN1"), "解读完成");
}

TEST(PreviewTest, AHostileArtCodeNeverLeavesTheCacheFolder) {
  test::NewsWindowHarness h;
  ServeInterpretation(h, [](const std::string&) { return "解读"; });
  // Art codes that contain path separators are refused before any request or file write, so the
  // preview falls back to the title.
  h.Store("../x", "关于股份质押的公告");
  h.Store("..\\y", "关于股份质押的公告");
  h.news().OpenFromMainButton();
  h.news().ShowPreview(h.IdAt(0));
  h.news().ShowPreview(h.IdAt(1));
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(h.Preview(), "关于股份质押的公告");
  EXPECT_TRUE(h.server.RequestsTo("/display_im.php").empty());
  EXPECT_FALSE(std::filesystem::exists(h.dir.Path() / "data" / "x.ann"));
  InterpretationCache cache(h.dir.Path());
  EXPECT_FALSE(cache.Write("../x", "解读"));
  EXPECT_FALSE(std::filesystem::exists(h.dir.Path() / "data" / "x.ann"));
  // Empty codes, a slash, a space, a dot and a non-ASCII character are all refused; letters and
  // digits pass.
  for (const char* code : {"", "AN1/2", "AN 1", "a.b", "甲"}) {
    EXPECT_FALSE(IsSafeArtCode(code)) << code;
  }
  EXPECT_TRUE(IsSafeArtCode("AN202612140001"));
}

TEST(PreviewTest, TheLatestSelectionWins) {
  test::NewsWindowHarness h;
  // AN1's answer is held back 400 ms, so AN2's answer arrives first.
  ServeInterpretation(h, [](const std::string& cz) { return "解读" + cz; }, std::chrono::milliseconds(400));
  h.Store("AN1", "关于股份质押的公告", "2026-12-14 15:00:00");
  h.Store("AN2", "关于诉讼的公告", "2026-12-14 16:00:00");
  h.news().OpenFromMainButton();
  NewsList::RowId an1 = h.IdOfArt("AN1");
  NewsList::RowId an2 = h.IdOfArt("AN2");
  h.news().ShowPreview(an1);  // slow answer
  h.news().ShowPreview(an2);
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(h.Preview(), "解读AN2");
  // The slow answer was still worth keeping.
  EXPECT_EQ(InterpretationCache(h.dir.Path()).Read("AN1"), "解读AN1");
}

// A meeting-resolution title counts as routine: the preview is the title and no request is made.
TEST(PreviewTest, RoutineTitlesAndNewsShowTheTitleWithoutARequest) {
  test::NewsWindowHarness h;
  ServeInterpretation(h, [](const std::string&) { return "解读"; });
  h.Store("AN1", "关于召开临时股东会的会议决议");
  h.news().OpenFromMainButton();
  h.news().ShowPreview(h.IdAt(0));
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(h.Preview(), "关于召开临时股东会的会议决议");
  EXPECT_TRUE(h.server.RequestsTo("/display_im.php").empty());
}

// ---- search, opening, menus ----

NewsRow StockRow(std::string art, std::string title) {
  // Stock-list rows put a space before the title and carry a date with no time.
  return NewsRow{"*ST甲", "临时公告", " " + title, "600001", std::move(art), "", "2026-12-14"};
}

// Each search starts after the last match and wraps to the top; the selected row is read from the
// last request the window published.
TEST(NewsWindowTest, QuickSearchFindsTheNextMatchAndWraps) {
  test::NewsWindowHarness h;
  std::mutex mutex;
  std::vector<NewsWindowRequest> seen;
  Watch(h.news(), mutex, seen);
  NewsList::Generation g = h.news().BeginStockList(false);
  ASSERT_TRUE(h.news().ShowStockList(
      g, {StockRow("A0", "董事会决议"), StockRow("A1", "股东会通知"), StockRow("A2", "第二次董事会决议")}));
  h.news().NewsForm().SetText(kSearchCombo, "董事会");
  auto selected = [&] {
    std::lock_guard lock(mutex);
    // -2 means nothing was published, which keeps it apart from IndexOf's -1 for an id that was
    // not found.
    return seen.empty() ? -2 : h.IndexOf(seen.back().row);
  };
  h.news().QuickSearch();
  EXPECT_EQ(selected(), 0);
  h.news().QuickSearch();
  EXPECT_EQ(selected(), 2);
  h.news().QuickSearch();
  EXPECT_EQ(selected(), 0);
  h.news().NewsForm().SetText(kSearchCombo, "问询函");
  h.news().QuickSearch();
  h.news().NewsForm().SetText(kSearchCombo, "");
  h.news().QuickSearch();
  std::vector<std::string> messages;
  for (const auto& m : h.platform.Messages()) {
    messages.push_back(m.text);
  }
  // A search with no match and an empty search box each show one message, in that order.
  EXPECT_EQ(messages, (std::vector<std::string>{"没有找到更多结果！", "请输入搜索内容！"}));
}

TEST(NewsWindowTest, OpenRowOpensTheNewsPageOrThePdf) {
  test::NewsWindowHarness h;
  NewsList::Generation g = h.news().BeginStockList(false);
  NewsRow news{"*ST甲", "最新资讯", "标题", "600001", "202612140001", "http://finance.eastmoney.com/a/1.html", ""};
  // The news row opens its own url, the announcement opens its PDF, and the third row's unsafe art
  // code opens nothing.
  ASSERT_TRUE(h.news().ShowStockList(g, {news, StockRow("AN9", "公告"), StockRow("../x", "公告")}));
  h.news().OpenRow(h.IdAt(0));
  h.news().OpenRow(h.IdAt(1));
  h.news().OpenRow(h.IdAt(2));
  EXPECT_EQ(h.platform.Opened(), (std::vector<std::string>{"http://finance.eastmoney.com/a/1.html",
                                                            "https://pdf.dfcfw.com/pdf/H2_AN9_1.pdf"}));
}

TEST(NewsWindowTest, StockListsReplaceTheModeAndTheNewestRequestWins) {
  test::NewsWindowHarness h;
  std::mutex mutex;
  std::vector<NewsWindowRequest> seen;
  Watch(h.news(), mutex, seen);
  h.Store("AN1", "甲");
  h.news().OpenFromMainButton();
  h.news().OnCloseRequested();
  // Beginning a stock list shows the hidden window again, disables the main button and unchecks
  // the latest-announcements radio.
  NewsList::Generation older = h.news().BeginStockList(true);
  EXPECT_TRUE(h.news().Visible());
  EXPECT_FALSE(h.program.mainForm.Enabled(mainform::kNewsWindowButton));
  EXPECT_EQ(h.news().NewsForm().Caption(kProgressLabel), "正在获取公告中...");
  EXPECT_FALSE(h.news().NewsForm().Checked(kLatestAnnRadio));
  NewsList::Generation newer = h.news().BeginStockList(true);
  // Once a newer list has begun, a list for the older generation is refused and changes nothing.
  EXPECT_FALSE(h.news().ShowStockList(older, {StockRow("OLD", "旧")}));
  EXPECT_TRUE(h.news().ShowStockList(newer, {StockRow("NEW", "新")}));
  EXPECT_EQ(h.ArtCodes(), (std::vector<std::string>{"NEW"}));
  EXPECT_EQ(h.news().NewsForm().Caption(kProgressLabel), "");
  std::lock_guard lock(mutex);
  // The requests published end with a Show and, two requests later, a Raise.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[seen.size() - 3].kind, NewsWindowRequest::Kind::Show);
  EXPECT_EQ(seen.back().kind, NewsWindowRequest::Kind::Raise);
}

// The ST list's entry and window 4's own menu item both end in window 4,
// filled with the stock's list from the announcement host.
TEST(NewsWindowTest, OneStocksListFromTheStListAndFromTheWindowFillsTheWindow) {
  test::NewsWindowHarness h;
  // Page 1 holds one item for the stock asked for, and every later page is empty, which ends the
  // walk.
  h.server.Answer("GET", "/api/security/ann", [](const test::RecordedRequest& r) {
    std::string page;
    std::string stock;
    for (const auto& [key, value] : r.query) {
      page = key == "page_index" ? value : page;
      stock = key == "stock_list" ? value : stock;
    }
    if (page != "1") {
      return Reply(200, AnnPage({}));
    }
    return Reply(200, AnnPage({AnnItem(stock == "600001" ? "AN1" : "AN9", "关于股票交易异常波动的公告", "甲股份", stock,
                                       "2026-12-14 09:00:00:000")}));
  });
  StRow row;
  row.cells[kColCode] = "600001";
  row.cells[kColName] = "*ST甲";
  h.program.stList.AppendRow(row);
  h.program.listActions.AllAnnouncements("600001");
  ASSERT_TRUE(h.Settle());
  EXPECT_TRUE(h.news().Visible());
  EXPECT_EQ(h.ArtCodes(), (std::vector<std::string>{"AN1"}));
  // The row takes the name from the ST list for that code, not the short name in the announcement.
  EXPECT_EQ(h.news().List().Rows()[0].name, "*ST甲");
  EXPECT_EQ(h.news().NewsForm().Caption(kProgressLabel), "");

  h.news().ListAllOfStock(h.IdAt(0));  // the row's own stock, from window 4's menu
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(h.ArtCodes(), (std::vector<std::string>{"AN1"}));
  // Two walks, one from the ST list and one from the menu, each ask for page 1 and then the empty
  // page 2.
  EXPECT_EQ(h.server.RequestsTo("/api/security/ann").size(), 4u) << "each walk ends at its first empty page";
}

TEST(NewsWindowTest, MenuItemsReachTheirHooksAndTheClipboard) {
  test::NewsWindowHarness h;
  std::vector<std::pair<std::string, std::string>> listed;
  // The hooks from Connect are replaced so the test can record what the menu items pass on.
  h.news().Connect().listAllOfStock = [&](const std::string& code, const std::string& name) {
    listed.emplace_back(code, name);
  };
  std::vector<std::string> located;
  h.news().Connect().locateInMainList = [&](const std::string& name) { located.push_back(name); };
  NewsList::Generation g = h.news().BeginStockList(false);
  ASSERT_TRUE(h.news().ShowStockList(g, {StockRow("AN1", "关于收购资产的公告")}));
  h.news().ListAllOfStock(h.IdAt(0));
  h.news().LocateRow(h.IdAt(0));
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"600001", "*ST甲"}}));
  EXPECT_EQ(located, (std::vector<std::string>{"*ST甲"}));
  // Besides calling the hook, LocateRow also writes the name into the main form's locate box.
  EXPECT_EQ(h.program.mainForm.Text(mainform::kLocateNameEdit), "*ST甲");
  h.news().CopyRowPrompt(h.IdAt(0));
  EXPECT_TRUE(h.platform.Clipboard().ends_with("。 公告链接：https://pdf.dfcfw.com/pdf/H2_AN1_1.pdf"));
  h.news().CheckAll(true);
  h.news().CopyBatchPrompt(h.IdAt(0));
  EXPECT_TRUE(h.platform.Clipboard().starts_with("下面是几篇上市公司[*ST甲]发布的公告"));
  // The stock row's leading space before the title shows up as "1. " followed by the title.
  EXPECT_TRUE(h.platform.Clipboard().ends_with("[\r\n1. 关于收购资产的公告:https://pdf.dfcfw.com/pdf/H2_AN1_1.pdf]"));
}

// The user opens the menu on an announcement; the 20-second tick brings a
// newer one of another stock, which sorts to the top, before an item is
// chosen. Every item acts on the announcement the menu was opened on.
TEST(NewsWindowTest, MenuItemsActOnThePickedAnnouncementAfterTheTickReorders) {
  test::NewsWindowHarness h;
  std::vector<std::pair<std::string, std::string>> listed;
  h.news().Connect().listAllOfStock = [&](const std::string& code, const std::string& name) {
    listed.emplace_back(code, name);
  };
  std::vector<std::string> located;
  h.news().Connect().locateInMainList = [&](const std::string& name) { located.push_back(name); };
  h.Store("AN1", "关于收购资产的公告", "2026-12-14 15:10:00");
  h.news().OpenFromMainButton();
  // picked holds a row id, not an index: after the tick AN2 sorts to index 0, but the id still
  // names AN1.
  const NewsList::RowId picked = h.IdAt(0);

  h.program.store.AddAnnouncement({"ST乙", "重大事项", "关于诉讼的公告", "2026-12-14 16:20:00", "AN2", "000002"},
                                  SendFlag::Silent);
  h.news().RefreshAnnouncementList();
  ASSERT_EQ(h.ArtCodes(), (std::vector<std::string>{"AN2", "AN1"}));

  h.news().OpenRow(picked);
  EXPECT_EQ(h.platform.Opened(), std::vector<std::string>{"https://pdf.dfcfw.com/pdf/H2_AN1_1.pdf"});
  h.news().CopyRowPrompt(picked);
  EXPECT_TRUE(h.platform.Clipboard().find("关于收购资产的公告") != std::string::npos);
  h.news().CheckAll(true);
  h.news().CopyBatchPrompt(picked);
  EXPECT_TRUE(h.platform.Clipboard().starts_with("下面是几篇上市公司[*ST甲]发布的公告"));
  h.news().LocateRow(picked);
  EXPECT_EQ(located, std::vector<std::string>{"*ST甲"});
  h.news().ListAllOfStock(picked);
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{{"600001", "*ST甲"}}));

  // A row gone with its list is acted on no more.
  h.news().OnCloseRequested();
  // Closing empties the list, so the id no longer leads to a row and nothing is opened.
  h.news().OpenRow(picked);
  EXPECT_EQ(h.platform.Opened().size(), 1u);
}

// A one-stock list still walking its pages when the user turns to another
// mode, or closes the window, asks for no further page.
TEST(NewsWindowTest, AnAbandonedOneStockListStopsItsPages) {
  struct Case {
    const char* name;
    std::function<void(NewsWindow&)> leave;
  };
  const Case cases[] = {
      {"another mode", [](NewsWindow& news) { news.OnLatestAnnouncementsRadio(); }},
      {"window closed", [](NewsWindow& news) { news.OnCloseRequested(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::NewsWindowHarness h;
    std::promise<void> firstAsked;
    std::promise<void> leftDone;
    std::shared_future<void> left = leftDone.get_future().share();
    std::atomic<bool> once{false};
    // The first request blocks until the test has left the list. Any later request would be
    // counted too, so a count of exactly one means no further page was asked for.
    h.server.Answer("GET", "/api/security/ann", [&](const test::RecordedRequest&) {
      if (!once.exchange(true)) {
        firstAsked.set_value();
        left.wait();
      }
      return Reply(200, AnnPage({AnnItem("AN1", "关于诉讼的公告", "甲股份", "600001", "2026-12-14 09:00:00:000")}));
    });
    StRow stock;
    stock.cells[kColCode] = "600001";
    stock.cells[kColName] = "*ST甲";
    h.program.stList.AppendRow(stock);
    h.program.listActions.AllAnnouncements("600001");
    // Waiting here makes sure the leave happens while the walk is held inside its first page.
    firstAsked.get_future().wait();
    c.leave(h.news());
    leftDone.set_value();
    ASSERT_TRUE(h.Settle());
    EXPECT_EQ(h.server.RequestsTo("/api/security/ann").size(), 1u);
  }
}

// ---- news and risk warnings from East Money ----

void AddStock(StList& list, const std::string& code, const std::string& name) {
  StRow row;
  row.cells[kColCode] = code;
  row.cells[kColName] = name;
  list.AppendRow(row);
}

TEST(NewsWindowTest, LatestNewsListsTodaysItemsOfEveryStockNewestFirst) {
  test::NewsWindowHarness h;
  AddStock(h.program.stList, "600001", "*ST甲");
  AddStock(h.program.stList, "000002", "ST乙");
  // Answers by the mTypeAndCode id: 1.600001 gets three items, and any other id gets the single
  // item for ST乙.
  h.server.Answer("GET", "/comm/wap/getListInfo", [](const test::RecordedRequest& r) {
    std::string secId;
    for (const auto& [key, value] : r.query) {
      if (key == "mTypeAndCode") {
        secId = value;
      }
    }
    if (secId == "1.600001") {
      return Reply(200, NewsPage({NewsItem("101", "甲新闻", "2026-12-14 10:00:00"),
                                  NewsItem("102", "甲旧闻", "2026-12-13 10:00:00"),
                                  NewsItem("103", "甲今天更早", "2026-12-14 08:00:00")}));
    }
    return Reply(200, NewsPage({NewsItem("201", "乙新闻", "2026-12-14 11:00:00")}));
  });
  h.news().OpenFromMainButton();
  h.news().OnLatestNewsRadio();
  EXPECT_FALSE(h.news().AnnouncementTimerRunning());
  ASSERT_TRUE(h.Settle());
  // Stock 600001's list stops at its first item from another day, so 103 is dropped; the items
  // from today of both stocks are merged newest first.
  EXPECT_EQ(h.ArtCodes(), (std::vector<std::string>{"201", "101"}));
  EXPECT_EQ(h.news().List().Row(0)->kind, "最新资讯");
  EXPECT_EQ(h.news().NewsForm().Caption(kStatusBar), "获取最新资讯完成,最后更新:2026-12-14 16:00:00");
  EXPECT_EQ(h.server.RequestsTo("/comm/wap/getListInfo").size(), 2u);
  // In the news mode the preview is the title, with no request.
  h.news().ShowPreview(h.IdAt(0));
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(h.Preview(), "乙新闻");
}

TEST(NewsWindowTest, RiskWarningsTakeTheFirstQualifyingAnnouncementOfEachStock) {
  test::NewsWindowHarness h;
  h.server.Answer("GET", "/api/security/ann", [](const test::RecordedRequest& r) {
    std::string page;
    for (const auto& [key, value] : r.query) {
      if (key == "page_index") {
        page = value;
      }
    }
    if (page == "1") {
      // On page 1, AN1 and AN2 of the same stock both qualify and only the first in list order,
      // AN1, is kept; AN3 is no warning. On page 2, AN4 qualifies, but AN5's name already carries
      // ST.
      return Reply(200, AnnPage({AnnItem("AN1", "关于收到警示函的公告", "甲股份", "600001", "2026-12-14 09:00:00:000"),
                                 AnnItem("AN2", "关于公司被立案调查的公告", "甲股份", "600001", "2026-12-14 12:00:00:000"),
                                 AnnItem("AN3", "关于董事辞职的公告", "乙股份", "000002")}));
    }
    if (page == "2") {
      return Reply(200, AnnPage({AnnItem("AN4", "关于股票被实施其他风险警示的公告", "丙股份", "600003",
                                         "2026-12-14 10:00:00:000"),
                                 AnnItem("AN5", "关于股票被实施其他风险警示的公告", "ST丁", "600004")}));
    }
    return Reply(200, AnnPage({}));
  });
  h.news().OnRiskWarningsRadio();
  // The radio is disabled while the fetch runs and enabled again when it ends.
  EXPECT_FALSE(h.news().NewsForm().Enabled(kRiskWarningRadio));
  ASSERT_TRUE(h.Settle());
  // AN4 at 10:00 sorts above AN1 at 09:00.
  EXPECT_EQ(h.ArtCodes(), (std::vector<std::string>{"AN4", "AN1"}));
  // Empty pages do not end this walk: it asks for 30 pages every time.
  EXPECT_EQ(h.server.RequestsTo("/api/security/ann").size(), 30u);
  EXPECT_TRUE(h.news().NewsForm().Enabled(kRiskWarningRadio));
  EXPECT_EQ(h.news().NewsForm().Caption(kStatusBar), "获取最新公告完成.最后更新:2026-12-14 16:00:00   数量：2");
}

}  // namespace
}  // namespace kestrova
