#include "announce/AnnouncementStore.h"

#include "shell/Shell.h"
#include "common/TextHelpers.h"

namespace kestrova {

bool AnnouncementStore::Connect(const std::filesystem::path& path) {
  bool ok = db_.Connect(path);
  if (!ok) {
    ReportUnavailableOnce();
  }
  return ok;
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
  if (!db_.IsConnected()) {
    ReportUnavailableOnce();
    return static_cast<int>(SendFlag::Alerted);
  }
  JsonNode row;
  if (!FetchFirst(Prepare("SELECT * FROM `stann` WHERE ann_code=?", {artCode}), row)) {
    return std::nullopt;
  }
  return static_cast<int>(LeadingNumber(row.Member("send_flag").Text()));
}

bool AnnouncementStore::AddAnnouncement(const Announcement& a, SendFlag flag) {
  return Execute(Prepare("INSERT INTO stann (stname, leixing,title,data_time,ann_code,sid,send_flag) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)",
                         {a.stname, a.leixing, a.title, a.dataTime, a.artCode, a.sid,
                          static_cast<long long>(flag)}));
}

bool AnnouncementStore::MarkAnnouncementAlerted(const std::string& artCode) {
  return Execute(Prepare("UPDATE stann SET send_flag = 0 WHERE ann_code=?", {artCode}));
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
