#pragma once
// The database layer under the announcement store: one shared SQLite
// connection, statements with bound parameters, and results as JSON texts
// (or, for the hot lookups, plain numbers). Every call is serialised on the
// connection's lock; results are values, so nothing is kept per thread.
// Prepared statements are kept by SQL text, so a lookup repeated for every
// announcement of a pass is compiled once.
#include <filesystem>
#include <mutex>
#include <string>
#include <optional>
#include <utility>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrova {

using SqlValue = std::variant<std::string, long long>;

enum class QueryMode {
  AllRows = 0,   // a JSON array of row objects, every value a string, NULL as ""
  FirstRow = 1,  // the first row object, {} when none
  Execute = 2,   // {"success":true,"affected":n} or {"success":false,"error":...}
};

// A one-number query's outcome.
struct IntegerLookup {
  bool ok = false;                 // the statement ran
  std::optional<long long> value;  // first column of the first row; none when no row or NULL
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

  // The first column of the first row as an integer, without the JSON round
  // trip: for counts and lookups that run once per announcement.
  IntegerLookup QueryInteger(std::string_view sql, const std::vector<SqlValue>& parameters = {});
  // Every row's first column as text and second as an integer, the same way;
  // none when the statement fails.
  std::optional<std::vector<std::pair<std::string, long long>>> QueryCodesAndNumbers(
      std::string_view sql, const std::vector<SqlValue>& parameters = {});

  // Runs the statements as one transaction, holding the connection for all
  // of them: either every one took effect or none did.
  using Step = std::pair<std::string, std::vector<SqlValue>>;
  bool ExecuteTogether(const std::vector<Step>& steps);

 private:
  std::string Run(std::string_view sql, QueryMode mode, const std::vector<SqlValue>& parameters);
  // The kept statement for `sql`, bound to `parameters`; nullptr with `error`
  // set when it cannot be prepared. The caller resets it after use.
  sqlite3_stmt* BoundStatement(std::string_view sql, const std::vector<SqlValue>& parameters, std::string& error);
  void FinalizeStatements();

  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace kestrova
