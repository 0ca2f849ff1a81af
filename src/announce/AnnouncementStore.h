#pragma once
// The announcement store: every announcement the server's feed delivered,
// once, with its alert state, so each is judged and alerted at most once.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "announce/AnnouncementDb.h"
#include "common/JsonPath.h"

namespace kestrova {

class Shell;

// send_flag values.
enum class SendFlag : int { Alerted = 0, AwaitingInterpretation = 1, Silent = 3 };

struct Announcement {
  std::string stname;
  std::string leixing;
  std::string title;
  std::string dataTime;
  std::string artCode;
  std::string sid;
};

// A statement and its parameters, run through the layer.
struct Statement {
  std::string sql;
  std::vector<SqlValue> parameters;
};

class AnnouncementStore {
 public:
  explicit AnnouncementStore(Shell& shell) : shell_(shell) {}

  // Opens data/stann.db; a store that cannot be opened is said once in the
  // log, so alerts do not stop in silence.
  bool Connect(const std::filesystem::path& path);
  bool IsConnected() const { return db_.IsConnected(); }
  AnnouncementDb& Layer() { return db_; }

  Statement Prepare(std::string sql, std::vector<SqlValue> parameters = {}) const {
    return {std::move(sql), std::move(parameters)};
  }
  // True when the result has at least one element / member.
  bool FetchAll(const Statement& statement, JsonNode& json);
  bool FetchFirst(const Statement& statement, JsonNode& json);
  // The "success" member of the result.
  bool Execute(const Statement& statement);

  // The stored send_flag of an art code, or none when it is not stored. While
  // the store is unavailable every code reads as alerted, so nothing is
  // stored or alerted twice.
  std::optional<int> FindAnnouncement(const std::string& artCode);
  bool AddAnnouncement(const Announcement& announcement, SendFlag flag);
  bool MarkAnnouncementAlerted(const std::string& artCode);
  // Every stored row in insertion order.
  JsonNode ListAnnouncements();
  // Empties the table; says so in the work-state line.
  bool ClearAnnouncements();
  // Results are values here: nothing is kept per thread. Kept for the
  // callers' shape.
  void ReleaseStoreThread() {}

 private:
  void ReportUnavailableOnce();

  Shell& shell_;
  AnnouncementDb db_;
  std::mutex reportMutex_;
  bool reported_ = false;
};

}  // namespace kestrova
