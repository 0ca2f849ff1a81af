#include "announce/StoreFileCheck.h"

#include <sqlite3.h>

#include <set>
#include <system_error>

#include "common/RunGuards.h"

namespace kestrova {

namespace {

constexpr const char* kStannColumns[] = {"id",      "stname", "leixing",   "title",    "sid",
                                         "ann_code", "url",    "data_time", "send_flag"};

StoreFileCheck FromSqliteError(sqlite3* db, int rc) {
  const std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
      return {StoreFileState::Damaged, message};
    default:
      return {StoreFileState::Unreadable, message};
  }
}

// Steps `sql` and hands each row's first column text to `onRow`.
template <typename OnRow>
int EachRow(sqlite3* db, const char* sql, OnRow onRow) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  ScopeExit finalize([&] { sqlite3_finalize(statement); });
  if (rc != SQLITE_OK) {
    return rc;
  }
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    onRow(text == nullptr ? std::string() : reinterpret_cast<const char*>(text));
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

StoreFileCheck CheckStoreFile(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  // Read-write so a WAL file left beside it can be read; nothing is written.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  ScopeExit close([&] { sqlite3_close(db); });
  if (rc != SQLITE_OK) {
    return FromSqliteError(db, rc);
  }
  sqlite3_busy_timeout(db, 5000);

  std::string verdict;
  rc = EachRow(db, "PRAGMA quick_check;", [&](const std::string& row) {
    if (verdict.empty()) {
      verdict = row;
    }
  });
  if (rc != SQLITE_OK) {
    return FromSqliteError(db, rc);
  }
  if (verdict != "ok") {
    return {StoreFileState::Damaged, "quick_check: " + verdict};
  }

  std::set<std::string> columns;
  rc = EachRow(db, "SELECT name FROM pragma_table_info('stann');",
               [&](const std::string& name) { columns.insert(name); });
  if (rc != SQLITE_OK) {
    return FromSqliteError(db, rc);
  }
  if (columns.empty()) {
    return {StoreFileState::Damaged, "no stann table"};
  }
  for (const char* column : kStannColumns) {
    if (!columns.contains(column)) {
      return {StoreFileState::Damaged, std::string("stann has no column ") + column};
    }
  }
  return {};
}

std::optional<std::filesystem::path> MoveStoreFileAside(const std::filesystem::path& path,
                                                        const std::string& stamp) {
  std::error_code ec;
  const std::string base = path.filename().string() + ".damaged-" + stamp;
  std::filesystem::path aside;
  for (int n = 1;; ++n) {
    aside = path.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
    if (!std::filesystem::exists(aside, ec) && !ec) {
      break;
    }
    if (ec || n >= 100) {
      return std::nullopt;
    }
  }
  std::filesystem::rename(path, aside, ec);
  if (ec) {
    return std::nullopt;
  }
  // The journal files belong to the old file: they go with it, or SQLite
  // would apply them to the new one.
  for (const char* companion : {"-wal", "-shm"}) {
    std::filesystem::path from = path;
    from += companion;
    if (std::filesystem::exists(from, ec)) {
      std::filesystem::path to = aside;
      to += companion;
      std::filesystem::rename(from, to, ec);
      if (ec) {
        std::filesystem::remove(from, ec);
      }
    }
  }
  return aside;
}

}  // namespace kestrova
