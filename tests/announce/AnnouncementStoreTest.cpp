#include <gtest/gtest.h>
#include <sqlite3.h>

#include "AnnounceHarness.h"

namespace kestrova {
namespace {

TEST(AnnouncementDbTest, ModesAndErrorTexts) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "data");
  auto path = AnnouncementDatabasePath(dir.Path());
  AnnouncementDb db;
  EXPECT_EQ(db.Query("SELECT 1", QueryMode::AllRows), R"({"success":false,"error":"DB未连接"})");
  ASSERT_EQ(EnsureTemplateDatabase(path), TemplateResult::Written);
  ASSERT_TRUE(db.Connect(path));
  EXPECT_TRUE(db.Connect(path)) << "a second connect keeps the open one";

  EXPECT_EQ(db.Query("", QueryMode::Execute), R"({"success":false,"error":"SQL为空"})");
  EXPECT_EQ(db.Query("SELECT * FROM nowhere", QueryMode::FirstRow),
            R"({"success":false,"error":"SQL Error: no such table: nowhere"})");
  EXPECT_EQ(db.Query("INSERT INTO nowhere VALUES (1)", QueryMode::Execute),
            R"({"success":false,"error":"no such table: nowhere"})");

  EXPECT_EQ(db.Query("SELECT * FROM stann", QueryMode::AllRows), "[]");
  EXPECT_EQ(db.Query("SELECT * FROM stann", QueryMode::FirstRow), "{}");
  EXPECT_EQ(db.Query("INSERT INTO stann (title, ann_code, send_flag) VALUES (?, ?, ?)", QueryMode::Execute,
                     {std::string("公司'名称'变更"), std::string("AN1"), 3LL}),
            R"({"success":true,"affected":1})");
  EXPECT_EQ(db.Query("SELECT title, send_flag, url FROM stann WHERE ann_code=?", QueryMode::AllRows,
                     {std::string("AN1")}),
            R"([{"title":"公司'名称'变更","send_flag":"3","url":""}])");
}

TEST(AnnouncementStoreTest, StoreOperationsKeepTextsAndFlags) {
  test::AnnounceHarness h;
  AnnouncementStore& store = h.program.store;
  Announcement a{"*ST甲", "重大事项", "关于'股权'转让\"进展\"的公告", "2026-12-14 09:30:00", "AN202612140001", "600001"};
  EXPECT_FALSE(store.FindAnnouncement(a.artCode).has_value());
  ASSERT_TRUE(store.AddAnnouncement(a, SendFlag::AwaitingInterpretation));
  EXPECT_EQ(store.FindAnnouncement(a.artCode), 1);
  ASSERT_TRUE(store.MarkAnnouncementAlerted(a.artCode));
  EXPECT_EQ(store.FindAnnouncement(a.artCode), 0);

  JsonNode rows = store.ListAnnouncements();
  ASSERT_EQ(rows.Size(), 1u);
  EXPECT_EQ(rows.Element(0).Member("title").Text(), a.title);
  EXPECT_EQ(rows.Element(0).Member("stname").Text(), "*ST甲");
  EXPECT_EQ(rows.Element(0).Member("url").Text(), "");

  ASSERT_TRUE(store.ClearAnnouncements());
  EXPECT_TRUE(h.shell.WorkStatus().starts_with("工作状态:本地公告数据已清空.."));
  EXPECT_EQ(store.ListAnnouncements().Size(), 0u);
  EXPECT_TRUE(store.ClearAnnouncements()) << "clearing an empty table succeeds";

  // Existing files gain the art-code index.
  sqlite3* db = nullptr;
  sqlite3_open(AnnouncementDatabasePath(h.dir.Path()).c_str(), &db);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='stann'", -1, &statement,
                     nullptr);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "stann_ann_code");
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST(AnnouncementStoreTest, UnavailableStoreIsSaidOnceAndAlertsNothing) {
  test::TempDir dir;
  FakeClock clock;
  Shell shell(clock, {});
  AnnouncementStore store(shell, clock);
  EXPECT_FALSE(store.Connect(dir.Path() / "missing" / "stann.db"));
  EXPECT_EQ(store.FindAnnouncement("AN1"), 0) << "reads as alerted: nothing is stored or alerted twice";
  EXPECT_EQ(store.FindAnnouncement("AN2"), 0);
  std::string log = shell.LogText();
  EXPECT_NE(log.find("公告数据库无法打开"), std::string::npos);
  EXPECT_EQ(log.find("公告数据库无法打开"), log.rfind("公告数据库无法打开")) << "said once";
}

}  // namespace
}  // namespace kestrova
