#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <random>

#include "AnnounceHarness.h"
#include "announce/StoreFileCheck.h"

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

void RunSql(const std::filesystem::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(db);
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes, std::streamoff at = 0) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) {
    file.open(path, std::ios::out | std::ios::binary);
  }
  file.seekp(at);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Garbage(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random() & 0xff);
  }
  return bytes;
}

TEST(AnnouncementStoreTest, DamagedOrForeignFilesAreMovedAsideAndReplaced) {
  struct Case {
    const char* label;
    std::function<void(const std::filesystem::path&)> damage;
  };
  const Case cases[] = {
      {"random bytes", [](const auto& path) { WriteBytes(path, Garbage(8192)); }},
      {"an empty file", [](const auto& path) { WriteBytes(path, ""); }},
      {"stann with other columns",
       [](const auto& path) { RunSql(path, "CREATE TABLE stann (code TEXT, note TEXT);"); }},
      {"no table", [](const auto& path) { RunSql(path, "CREATE TABLE other (x INTEGER);"); }},
      {"a garbled page",
       [](const auto& path) {
         EnsureTemplateDatabase(path);
         RunSql(path,
                "PRAGMA journal_mode=DELETE;"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                "INSERT INTO stann (title, ann_code, send_flag) SELECT printf('公告%d', i), printf('AN%d', i), 3 FROM n;"
                "CREATE INDEX by_title ON stann(title);");
         WriteBytes(path, Garbage(3000), 5 * 1024 + 100);  // inside the table's pages, past the header
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "data");
    const auto path = AnnouncementDatabasePath(dir.Path());
    c.damage(path);
    const std::string damagedBytes = ReadBytes(path);
    ASSERT_NE(CheckStoreFile(path).state, StoreFileState::Sound);

    FakeClock clock(MakeMarketTime(2026, 12, 14, 16, 5, 9));
    Shell shell(clock, {});
    AnnouncementStore store(shell, clock);
    ASSERT_TRUE(store.Connect(path));

    const auto aside = dir.Path() / "data" / "stann.db.damaged-20261214-160509";
    ASSERT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(ReadBytes(aside), damagedBytes) << "kept as it was";
    EXPECT_EQ(CheckStoreFile(path).state, StoreFileState::Sound) << "a new empty database took its place";
    const std::string log = shell.LogText();
    EXPECT_NE(log.find("stann.db.damaged-20261214-160509"), std::string::npos) << log;
    EXPECT_EQ(log.find("公告数据库已损坏"), log.rfind("公告数据库已损坏")) << "said once";
    EXPECT_NE(shell.WorkStatus().find("公告数据库已损坏"), std::string::npos);

    // Alerts work again.
    EXPECT_FALSE(store.FindAnnouncement("AN1").has_value());
    EXPECT_TRUE(store.AddAnnouncement({"*ST甲", "x", "t", "2026-12-14", "AN1", "600001"}, SendFlag::Silent));
    EXPECT_EQ(store.FindAnnouncement("AN1"), 3);
  }
}

TEST(AnnouncementStoreTest, SoundFileIsKept) {
  test::AnnounceHarness h;
  h.program.store.AddAnnouncement({"*ST甲", "x", "t", "2026-12-14", "AN1", "600001"}, SendFlag::Alerted);
  h.program.store.Layer().CloseDB();
  ASSERT_TRUE(h.program.store.Connect(AnnouncementDatabasePath(h.dir.Path())));
  EXPECT_EQ(h.program.store.FindAnnouncement("AN1"), 0);
  EXPECT_EQ(h.shell.LogText().find("损坏"), std::string::npos);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(h.dir.Path() / "data")) {
    files += entry.path().filename().string().find("damaged") != std::string::npos;
  }
  EXPECT_EQ(files, 0u);
}

}  // namespace
}  // namespace kestrova
