// The announcement lists of one stock against a loopback announcement host
// built from the service's recorded answer: the pages each list walks, the
// elements it takes, the rows it gives window 4, and a newer request that
// replaces an older one still running.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "program/Program.h"
#include "common/Ping.h"
#include "newswindow/StockAnnouncementLists.h"
#include "support/FakeAnnouncementHost.h"
#include "support/TestServices.h"

namespace kestrova {
namespace {

using test::AnnItem;
using nlohmann::json;

// What window 4 was told, in order.
struct Shown {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<StockAnnouncementLists::Request> begun;
  std::vector<std::string> beginLabels;
  std::vector<std::pair<StockAnnouncementLists::Ticket, std::vector<NewsRow>>> lists;

  void Connect(StockAnnouncementLists& lists_) {
    lists_.Connect().beginList = [this](const StockAnnouncementLists::Request& request, const std::string& label) {
      std::lock_guard lock(mutex);
      begun.push_back(request);
      beginLabels.push_back(label);
    };
    lists_.Connect().showList = [this](StockAnnouncementLists::Ticket ticket, std::vector<NewsRow> rows,
                                       const std::string& label) {
      EXPECT_EQ(label, "");
      std::lock_guard lock(mutex);
      lists.emplace_back(ticket, std::move(rows));
      changed.notify_all();
    };
  }
};

struct ListsHarness : test::TestServices {
  // Monday 14 December 2026: the important list reaches back to 1 January 2025.
  ListsHarness() : test::TestServices(MakeMarketTime(2026, 12, 14, 10, 0, 0)) {
    endpoints.announcementListBase = host.server.BaseUrl();
    shown.Connect(lists);
  }

  std::vector<NewsRow> Run(StockListKind kind, const std::string& code, const std::string& name = "ST测试") {
    switch (kind) {
      case StockListKind::All:
        lists.ListAll(code, name);
        break;
      case StockListKind::Important:
        lists.ListImportant(code, name);
        break;
      case StockListKind::Restructuring:
        lists.ListRestructuring(code, name);
        break;
    }
    EXPECT_TRUE(workers.WaitIdle(std::chrono::seconds(60)));
    std::lock_guard lock(shown.mutex);
    return shown.lists.empty() ? std::vector<NewsRow>{} : shown.lists.back().second;
  }

  test::FakeAnnouncementHost host;
  HostPacer fastPacer{web,
                      PacingSettings{.pause = std::chrono::milliseconds(0),
                                     .firstBackoff = std::chrono::milliseconds(10)},
                      [this](const std::string& line) { shell.AppendLog(line); }};
  Services fast{clock, platform, workers, shell, web, fastPacer, endpoints, dir.Path()};
  StockAnnouncementLists lists{fast};
  Shown shown;
};

std::vector<std::string> Titles(const std::vector<NewsRow>& rows) {
  std::vector<std::string> titles;
  for (const NewsRow& row : rows) {
    titles.push_back(row.text);
  }
  return titles;
}

// Every page full: each list walks exactly its own pages, in order.
TEST(StockAnnouncementListsTest, EachListWalksItsPages) {
  struct Case {
    StockListKind kind;
    int pages;
    int size;
  };
  for (const Case& c : {Case{StockListKind::All, 7, 50}, Case{StockListKind::Restructuring, 8, 50},
                        Case{StockListKind::Important, 2, 100}}) {
    ListsHarness h;
    for (int p = 1; p <= 9; ++p) {
      h.host.SetPage("600001", p, {AnnItem("AN" + std::to_string(p), "关于重整进展的公告", "2026-06-01 10:00:00:000")});
    }
    std::vector<NewsRow> rows = h.Run(c.kind, "600001");
    std::vector<std::pair<int, int>> expected;
    for (int p = 1; p <= c.pages; ++p) {
      expected.emplace_back(p, c.size);
    }
    EXPECT_EQ(h.host.PagesAsked("600001"), expected) << static_cast<int>(c.kind);
    // The important list takes none of these titles; the others take one per page.
    EXPECT_EQ(rows.size(), c.kind == StockListKind::Important ? 0u : static_cast<std::size_t>(c.pages));
  }
}

TEST(StockAnnouncementListsTest, ListsTakeTheirElementsInTheServiceOrder) {
  ListsHarness h;
  h.host.SetPage("000002", 1,
                 {
                     AnnItem("A1", "关于公司股票可能被终止上市的风险提示公告", "2026-12-10 18:00:00:000"),
                     AnnItem("A2", "关于重整进展暨风险提示的公告", "2026-12-09 18:00:00:000"),
                     AnnItem("A3", "关于召开第二次债权人会议的公告", "2026-12-08 18:00:00:000"),
                     AnnItem("A4", "关于控股股东股权质押的公告", "2026-12-07 08:05:09:000", "股权质押"),
                     AnnItem("A5", "关于股权转让的临时公告", "2026-12-06 18:00:00:000"),
                     AnnItem("A6", "关于重大资产出售的风险警示公告", "2026-12-05 18:00:00:000"),
                     AnnItem("A7", "2025年年度报告摘要及股东会决议", "2026-04-30 18:00:00:000"),
                     AnnItem("A8", "关于资本公积转增股本涉及股权变动的公告", "2025-01-01 00:00:01:000"),
                     AnnItem("A9", "关于收购资产的公告", "2025-01-01 00:00:00:000"),
                     AnnItem("A10", "关于收购资产的公告", "2024-11-11 11:00:00:000"),
                     AnnItem("A11", "关于引入产业投资人及庭外重组的公告", "2024-10-10 10:00:00:000", ""),
                 });
  std::vector<NewsRow> all = h.Run(StockListKind::All, "000002", "*ST样本");
  ASSERT_EQ(all.size(), 11u);
  EXPECT_EQ(all[3], (NewsRow{"*ST样本", "股权质押", " 关于控股股东股权质押的公告", "000002", "A4", "",
                             "2026-12-07 08:05:09"}));
  EXPECT_EQ(all[10].kind, "");

  EXPECT_EQ(Titles(h.Run(StockListKind::Restructuring, "000002")),
            (std::vector<std::string>{" 关于召开第二次债权人会议的公告", " 关于资本公积转增股本涉及股权变动的公告",
                                      " 关于引入产业投资人及庭外重组的公告"}));
  EXPECT_EQ(h.Run(StockListKind::Restructuring, "000002")[0].date, "2026-12-08");

  // Of interest, not older than last year's first moment, not routine
  // (unless an annual report), no risk warning.
  EXPECT_EQ(Titles(h.Run(StockListKind::Important, "000002")),
            (std::vector<std::string>{" 关于控股股东股权质押的公告", " 2025年年度报告摘要及股东会决议",
                                      " 关于资本公积转增股本涉及股权变动的公告"}));
  EXPECT_EQ(h.Run(StockListKind::Important, "000002")[0].date, "2026-12-07");
}

// A page that fails adds nothing and the walk goes on; a page past the last
// announcement ends it.
TEST(StockAnnouncementListsTest, FailedPagesAddNothingAndAnEmptyPageEndsTheWalk) {
  ListsHarness h;
  h.host.SetPage("600003", 1, {AnnItem("B1", "关于诉讼的公告")});
  h.host.SetPage("600003", 2, {AnnItem("B2", "关于仲裁的公告")});
  std::vector<NewsRow> rows = h.Run(StockListKind::All, "600003");
  EXPECT_EQ(Titles(rows), (std::vector<std::string>{" 关于诉讼的公告", " 关于仲裁的公告"}));
  EXPECT_EQ(h.host.PagesAsked("600003").size(), 3u);

  h.host.FailStock("600004");
  EXPECT_TRUE(h.Run(StockListKind::Important, "600004").empty());
  EXPECT_EQ(h.host.PagesAsked("600004").size(), 2u);
  std::lock_guard lock(h.shown.mutex);
  EXPECT_EQ(h.shown.lists.size(), 2u);  // an empty list is still shown: the old rows go
  EXPECT_EQ(h.shown.beginLabels.back(), "正在获取公告中...");
}

// The user asks for stock A, then for stock B while A's first page is still
// on the line: only B's list is shown, and A asks for no further page.
TEST(StockAnnouncementListsTest, NewerRequestReplacesOneStillRunning) {
  ListsHarness h;
  h.host.SetPage("600005", 1, {AnnItem("C1", "关于诉讼的公告")});
  h.host.SetPage("600005", 2, {AnnItem("C2", "关于诉讼的公告")});
  h.host.SetPage("600006", 1, {AnnItem("D1", "关于仲裁的公告")});
  h.host.HoldStock("600005");
  StockAnnouncementLists::Ticket first = h.lists.ListAll("600005", "甲");
  ASSERT_TRUE(h.host.server.WaitForRequests(1, std::chrono::seconds(10)));
  StockAnnouncementLists::Ticket second = h.lists.ListAllFromWindow("600006", "乙");
  EXPECT_FALSE(h.lists.IsLatest(first));
  h.host.Release();
  ASSERT_TRUE(h.workers.WaitIdle(std::chrono::seconds(60)));

  std::lock_guard lock(h.shown.mutex);
  ASSERT_EQ(h.shown.begun.size(), 2u);
  EXPECT_TRUE(h.shown.begun[0].raiseWindow);
  EXPECT_FALSE(h.shown.begun[1].raiseWindow);
  EXPECT_EQ(h.shown.begun[1].name, "乙");
  ASSERT_EQ(h.shown.lists.size(), 1u);
  EXPECT_EQ(h.shown.lists[0].first, second);
  EXPECT_EQ(Titles(h.shown.lists[0].second), (std::vector<std::string>{" 关于仲裁的公告"}));
  EXPECT_EQ(h.host.PagesAsked("600005").size(), 1u);
}

// Window 4 left the per-stock mode: the list being fetched is never shown.
TEST(StockAnnouncementListsTest, CancelDropsTheRunningList) {
  ListsHarness h;
  h.host.HoldStock("600007");
  h.lists.ListRestructuring("600007", "丙");
  ASSERT_TRUE(h.host.server.WaitForRequests(1, std::chrono::seconds(10)));
  h.lists.Cancel();
  h.host.Release();
  ASSERT_TRUE(h.workers.WaitIdle(std::chrono::seconds(60)));
  std::lock_guard lock(h.shown.mutex);
  EXPECT_TRUE(h.shown.lists.empty());
}

// The ST list's menu items and keys reach the lists with the row's code and
// name, and bring window 4 up.
TEST(StockAnnouncementListsTest, StListItemsStartTheListsOfTheRow) {
  test::TestServices s;
  test::FakeAnnouncementHost host;
  s.endpoints.announcementListBase = host.server.BaseUrl();
  SystemPinger pinger;
  Program program(s.services, pinger, s.dir.Path() / "kestrova");
  Shown shown;
  shown.Connect(program.stockLists);
  StRow row;
  row.cells[kColSequence] = "1";
  row.cells[kColCode] = "600008";
  row.cells[kColName] = "*ST丁";
  program.stList.AppendRow(row);

  program.listActions.ImportantAnnouncements("600008");
  program.listActions.AllAnnouncements("600008");
  program.listActions.RestructuringAnnouncements("600008");
  program.listActions.RestructuringAnnouncements("999999");  // no such row: nothing
  ASSERT_TRUE(s.workers.WaitIdle(std::chrono::seconds(60)));
  std::lock_guard lock(shown.mutex);
  ASSERT_EQ(shown.begun.size(), 3u);
  const StockListKind kinds[] = {StockListKind::Important, StockListKind::All, StockListKind::Restructuring};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(shown.begun[i].kind, kinds[i]);
    EXPECT_EQ(shown.begun[i].code, "600008");
    EXPECT_EQ(shown.begun[i].name, "*ST丁");
    EXPECT_TRUE(shown.begun[i].raiseWindow);
  }
}

}  // namespace
}  // namespace kestrova
