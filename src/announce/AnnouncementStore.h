#pragma once
// The announcement store: every announcement the server's feed delivered,
// once, with its alert state, so each is judged and alerted at most once.
// Beside the table of announcements (which is cleared at the close and when
// the server starts a new list) it remembers the art codes settled today,
// alerted or silent, in a table of its own that no clearing touches: a
// cleared table never alerts one of them again the same day.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "announce/AnnouncementDb.h"
#include "common/JsonPath.h"

namespace kestrova {

class Clock;
class Shell;

// send_flag values. PostPending: the alert is logged and its Feishu post
// waits in the outbox until Feishu takes it.
enum class SendFlag : int { Alerted = 0, AwaitingInterpretation = 1, PostPending = 2, Silent = 3 };

// An alert's Feishu post that has not been delivered yet.
struct PendingPost {
  std::string artCode;
  std::string post;  // the JSON message, as it is sent
};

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
  AnnouncementStore(Shell& shell, const Clock& clock) : shell_(shell), clock_(clock) {}

  // Opens data/stann.db; a store that cannot be opened is said once in the
  // log, so alerts do not stop in silence. A damaged or foreign file is moved
  // aside (kept as stann.db.damaged-yyyyMMdd-hhmmss), an empty one takes its
  // place, and the log and the work-state line say so.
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
  // Stores the announcement; alerted and silent ones are settled for today.
  bool AddAnnouncement(const Announcement& announcement, SendFlag flag);
  // Also settles it for today.
  bool MarkAnnouncementAlerted(const std::string& artCode);
  // The outbox of Feishu posts, in the same file as the marks, so a post is
  // neither lost nor sent twice across a crash or a failed send. Queueing
  // stores the announcement (when it is not stored) as PostPending, settles
  // it as such for today and keeps its post, in one transaction.
  bool QueueAlertPost(const Announcement& announcement, const std::string& post);
  // Feishu took it (or refused it for good): out of the outbox and marked
  // alerted, in one transaction.
  bool SettleAlertPost(const std::string& artCode);
  // The posts still to send, oldest first; none when the store cannot answer.
  std::optional<std::vector<PendingPost>> PendingPosts();
  // Every stored row in insertion order.
  JsonNode ListAnnouncements();
  // The number of stored rows (-1 when the store cannot say).
  long long CountAnnouncements();
  // Art code -> send_flag of every stored row, in one statement: a feed pass
  // over thousands of announcements looks them up here instead of asking the
  // file once each. None when the store cannot answer.
  using FlagsByCode = std::unordered_map<std::string, int>;
  std::optional<FlagsByCode> StoredFlags();
  // The same for the art codes settled today (alerted or silent); earlier
  // days' entries never count.
  std::optional<FlagsByCode> SettledFlagsToday();
  // Empties the table; says so in the work-state line.
  bool ClearAnnouncements();
  // Results are values here: nothing is kept per thread. Kept for the
  // callers' shape.
  void ReleaseStoreThread() {}

 private:
  void ReportUnavailableOnce();
  // Moves a damaged file aside and writes an empty one; false when it could
  // not, and the store stays closed.
  bool ReplaceDamagedFile(const std::filesystem::path& path, const std::string& reason);
  void Settle(const std::string& artCode, SendFlag flag);
  std::optional<FlagsByCode> FlagsOf(const Statement& statement);
  std::string Today() const;

  Shell& shell_;
  const Clock& clock_;
  AnnouncementDb db_;
  std::mutex reportMutex_;
  bool reported_ = false;
};

}  // namespace kestrova
