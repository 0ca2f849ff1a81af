#include "announce/AnnouncementStore.h"

#include "announce/StoreFileCheck.h"
#include "common/Clock.h"
#include "shell/Shell.h"
#include "shell/StartupFiles.h"
#include "common/TextHelpers.h"

namespace kestrova {

namespace {

constexpr char kCreateSettled[] =
    "CREATE TABLE IF NOT EXISTS settled (ann_code TEXT PRIMARY KEY, day TEXT NOT NULL, send_flag INTEGER NOT NULL)";

constexpr char kCreateOutbox[] =
    "CREATE TABLE IF NOT EXISTS feishu_outbox (ann_code TEXT PRIMARY KEY, day TEXT NOT NULL, post TEXT NOT NULL)";

}  // namespace

bool AnnouncementStore::Connect(const std::filesystem::path& path) {
  StoreFileCheck check = CheckStoreFile(path);
  bool ok = check.state != StoreFileState::Damaged || ReplaceDamagedFile(path, check.reason);
  ok = ok && db_.Connect(path);
  if (!ok) {
    ReportUnavailableOnce();
    return false;
  }
  Execute(Prepare(kCreateSettled));
  Execute(Prepare(kCreateOutbox));
  // Entries of earlier days are of no more use.
  Execute(Prepare("DELETE FROM settled WHERE day <> ?", {Today()}));
  return true;
}

bool AnnouncementStore::ReplaceDamagedFile(const std::filesystem::path& path, const std::string& reason) {
  const MarketTime now = clock_.Now();
  const std::string stamp =
      FormatDateTime(now, 3, 1) + "-" + FormatDateTime(now, 3, 3, HourMode::TwentyFourHour);
  std::optional<std::filesystem::path> aside = MoveStoreFileAside(path, stamp);
  if (!aside) {
    shell_.AppendLog("公告数据库已损坏（" + reason + "），且无法移开: " + path.string());
    return false;
  }
  const bool written = EnsureTemplateDatabase(path) != TemplateResult::Failed;
  const std::string message = "公告数据库已损坏（" + reason + "），原文件已保留为 " + aside->filename().string() +
                              (written ? "，已换上新的空数据库" : "，新的空数据库无法写入");
  shell_.AppendLog(message);
  shell_.SetWorkStatus(message);
  return written;
}

std::string AnnouncementStore::Today() const {
  return FormatDateTime(clock_.Now(), 1, 1);
}

void AnnouncementStore::ReportUnavailableOnce() {
  std::lock_guard lock(reportMutex_);
  if (!reported_) {
    reported_ = true;
    shell_.AppendLog("公告数据库无法打开，公告提醒暂停，请检查 data/stann.db");
  }
}

bool AnnouncementStore::FetchAll(const Statement& statement, JsonNode& json) {
  json.Parse(db_.Query(statement.sql, QueryMode::AllRows, statement.parameters));
  return json.Value() && json.Value()->is_array() && !json.Value()->empty();
}

bool AnnouncementStore::FetchFirst(const Statement& statement, JsonNode& json) {
  json.Parse(db_.Query(statement.sql, QueryMode::FirstRow, statement.parameters));
  return json.Value() && !json.Value()->empty();
}

bool AnnouncementStore::Execute(const Statement& statement) {
  JsonNode result;
  result.Parse(db_.Query(statement.sql, QueryMode::Execute, statement.parameters));
  return result.Member("success").AsBool();
}

std::optional<int> AnnouncementStore::FindAnnouncement(const std::string& artCode) {
  IntegerLookup found = db_.QueryInteger("SELECT IFNULL(send_flag, 0) FROM stann WHERE ann_code=? LIMIT 1", {artCode});
  if (!found.ok) {
    if (!db_.IsConnected()) {
      ReportUnavailableOnce();
    }
    // A store that cannot answer reads as alerted: nothing is stored or
    // alerted twice while it is down.
    return static_cast<int>(SendFlag::Alerted);
  }
  if (!found.value) {
    return std::nullopt;
  }
  // A flag that is no int (a file edited by hand) reads as alerted.
  return *found.value >= 0 && *found.value <= 3 ? static_cast<int>(*found.value)
                                                 : static_cast<int>(SendFlag::Alerted);
}

bool AnnouncementStore::AddAnnouncement(const Announcement& a, SendFlag flag) {
  bool ok = Execute(Prepare("INSERT INTO stann (stname, leixing,title,data_time,ann_code,sid,send_flag) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)",
                            {a.stname, a.leixing, a.title, a.dataTime, a.artCode, a.sid,
                             static_cast<long long>(flag)}));
  if (ok && flag != SendFlag::AwaitingInterpretation) {
    Settle(a.artCode, flag);
  }
  return ok;
}

bool AnnouncementStore::MarkAnnouncementAlerted(const std::string& artCode) {
  bool ok = Execute(Prepare("UPDATE stann SET send_flag = 0 WHERE ann_code=?", {artCode}));
  if (ok) {
    Settle(artCode, SendFlag::Alerted);
  }
  return ok;
}

bool AnnouncementStore::QueueAlertPost(const Announcement& a, const std::string& post) {
  const long long pending = static_cast<long long>(SendFlag::PostPending);
  return db_.ExecuteTogether({
      {"INSERT INTO stann (stname, leixing, title, data_time, ann_code, sid, send_flag) "
       "SELECT ?, ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT 1 FROM stann WHERE ann_code=?)",
       {a.stname, a.leixing, a.title, a.dataTime, a.artCode, a.sid, pending, a.artCode}},
      {"UPDATE stann SET send_flag = ? WHERE ann_code=?", {pending, a.artCode}},
      {"INSERT OR REPLACE INTO settled (ann_code, day, send_flag) VALUES (?, ?, ?)", {a.artCode, Today(), pending}},
      {"INSERT OR REPLACE INTO feishu_outbox (ann_code, day, post) VALUES (?, ?, ?)", {a.artCode, Today(), post}},
  });
}

bool AnnouncementStore::SettleAlertPost(const std::string& artCode) {
  const long long alerted = static_cast<long long>(SendFlag::Alerted);
  return db_.ExecuteTogether({
      {"UPDATE stann SET send_flag = ? WHERE ann_code=?", {alerted, artCode}},
      {"INSERT OR REPLACE INTO settled (ann_code, day, send_flag) VALUES (?, ?, ?)", {artCode, Today(), alerted}},
      {"DELETE FROM feishu_outbox WHERE ann_code=?", {artCode}},
  });
}

std::optional<std::vector<PendingPost>> AnnouncementStore::PendingPosts() {
  JsonNode rows;
  rows.Parse(db_.Query("SELECT ann_code, post FROM feishu_outbox ORDER BY rowid", QueryMode::AllRows));
  if (!rows.Value() || !rows.Value()->is_array()) {
    return std::nullopt;
  }
  std::vector<PendingPost> posts;
  for (std::size_t i = 0; i < rows.Size(); ++i) {
    posts.push_back({rows.Element(i).Member("ann_code").Text(), rows.Element(i).Member("post").Text()});
  }
  return posts;
}

void AnnouncementStore::Settle(const std::string& artCode, SendFlag flag) {
  Execute(Prepare("INSERT OR REPLACE INTO settled (ann_code, day, send_flag) VALUES (?, ?, ?)",
                  {artCode, Today(), static_cast<long long>(flag)}));
}

std::optional<AnnouncementStore::FlagsByCode> AnnouncementStore::StoredFlags() {
  return FlagsOf(Prepare("SELECT ann_code, IFNULL(send_flag, 0) AS send_flag FROM stann"));
}

std::optional<AnnouncementStore::FlagsByCode> AnnouncementStore::SettledFlagsToday() {
  return FlagsOf(Prepare("SELECT ann_code, send_flag FROM settled WHERE day=?", {Today()}));
}

std::optional<AnnouncementStore::FlagsByCode> AnnouncementStore::FlagsOf(const Statement& statement) {
  std::optional<std::vector<std::pair<std::string, long long>>> rows =
      db_.QueryCodesAndNumbers(statement.sql, statement.parameters);
  if (!rows) {
    if (!db_.IsConnected()) {
      ReportUnavailableOnce();
    }
    return std::nullopt;
  }
  FlagsByCode flags;
  flags.reserve(rows->size());
  for (auto& [code, flag] : *rows) {
    // The first row of a code wins, as a lookup by code finds it; a flag
    // that is no known value reads as alerted.
    flags.emplace(std::move(code), flag >= 0 && flag <= 3 ? static_cast<int>(flag) : 0);
  }
  return flags;
}

long long AnnouncementStore::CountAnnouncements() {
  return db_.QueryInteger("SELECT COUNT(*) FROM stann").value.value_or(-1);
}

JsonNode AnnouncementStore::ListAnnouncements() {
  JsonNode rows;
  if (!FetchAll(Prepare("SELECT * FROM stann"), rows)) {
    return JsonNode(nlohmann::ordered_json::array());  // no rows, or an error object
  }
  return rows;
}

bool AnnouncementStore::ClearAnnouncements() {
  bool ok = Execute(Prepare("delete from stann"));
  shell_.SetWorkStatus(ok ? "本地公告数据已清空.." : "本地公告数据清空失败");
  return ok;
}

}  // namespace kestrova
