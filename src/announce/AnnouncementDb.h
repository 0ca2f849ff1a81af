#pragma once
// The database layer under the announcement store: one shared SQLite
// connection, statements with bound parameters, and results as JSON texts.
// Every call is serialised on the connection's lock; results are values, so
// nothing is kept per thread.
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace kestrova {

using SqlValue = std::variant<std::string, long long>;

enum class QueryMode {
  AllRows = 0,   // a JSON array of row objects, every value a string, NULL as ""
  FirstRow = 1,  // the first row object, {} when none
  Execute = 2,   // {"success":true,"affected":n} or {"success":false,"error":...}
};

class AnnouncementDb {
 public:
  AnnouncementDb() = default;
  AnnouncementDb(const AnnouncementDb&) = delete;
  AnnouncementDb& operator=(const AnnouncementDb&) = delete;
  ~AnnouncementDb();

  // Opens the file (WAL journal, synchronous NORMAL). True when open, also
  // when it already was.
  bool Connect(const std::filesystem::path& path);
  void CloseDB();
  bool IsConnected() const;

  // Runs `sql` with `parameters` bound to its "?" places, in order. Errors in
  // every mode: {"success":false,"error":"SQL为空" | "DB未连接" |
  // "SQL Error: ..." | "Unknown Crash" | "JSON Encode Error"}.
  std::string Query(std::string_view sql, QueryMode mode, const std::vector<SqlValue>& parameters = {});

 private:
  std::string Run(std::string_view sql, QueryMode mode, const std::vector<SqlValue>& parameters);

  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace kestrova
