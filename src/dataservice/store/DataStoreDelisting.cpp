// The delisting countdowns in the store: one row per stock of the market
// (table delist_run) and the days the countdowns have reached (delist_meta).
#include <sqlite3.h>

#include "dataservice/store/DataStore.h"
#include "dataservice/store/SqlStatement.h"

namespace kestrova::dataservice {

namespace {

constexpr char kCreateDelistTables[] =
    "CREATE TABLE IF NOT EXISTS delist_run (code TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '',"
    " close REAL, value REAL, face_days INTEGER NOT NULL DEFAULT 0, value_days INTEGER NOT NULL DEFAULT 0,"
    " needs_rebuild INTEGER NOT NULL DEFAULT 0, unread_reason TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS delist_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)";

constexpr char kCountedDay[] = "counted_day";
constexpr char kCheckedCloseDay[] = "checked_close_day";

}  // namespace

bool DataStore::EnsureDelistTablesLocked() const {
  if (!db_) {
    return false;
  }
  if (!delistTablesReady_) {
    delistTablesReady_ = sqlite3_exec(db_, kCreateDelistTables, nullptr, nullptr, nullptr) == SQLITE_OK;
    // A store written before the reason was kept gains its column (an error
    // here is the column being there already).
    sqlite3_exec(db_, "ALTER TABLE delist_run ADD COLUMN unread_reason TEXT NOT NULL DEFAULT ''", nullptr, nullptr,
                 nullptr);
  }
  return delistTablesReady_;
}

std::string DataStore::DelistMetaLocked(const char* key) const {
  Statement select(db_, "SELECT value FROM delist_meta WHERE key = ?1");
  if (!select) {
    return {};
  }
  select.BindText(1, key);
  return sqlite3_step(select.get()) == SQLITE_ROW ? select.Text(0) : std::string();
}

bool DataStore::SetDelistMetaLocked(const char* key, const std::string& value) const {
  Statement upsert(db_, "INSERT INTO delist_meta (key, value) VALUES (?1, ?2)"
                        " ON CONFLICT(key) DO UPDATE SET value = ?2");
  if (!upsert) {
    return false;
  }
  upsert.BindText(1, key);
  upsert.BindText(2, value);
  return sqlite3_step(upsert.get()) == SQLITE_DONE;
}

std::vector<DelistRecord> DataStore::DelistRecords() const {
  std::lock_guard lock(mutex_);
  std::vector<DelistRecord> records;
  if (!EnsureDelistTablesLocked()) {
    return records;
  }
  Statement select(db_,
                   "SELECT code, name, close, value, face_days, value_days, needs_rebuild, unread_reason FROM delist_run"
                   " ORDER BY code");
  while (select && sqlite3_step(select.get()) == SQLITE_ROW) {
    DelistRecord r;
    r.code = select.Text(0);
    r.name = select.Text(1);
    r.close = select.OptionalDouble(2);
    r.valueYuan = select.OptionalDouble(3);
    r.runs.faceDays = sqlite3_column_int(select.get(), 4);
    r.runs.valueDays = sqlite3_column_int(select.get(), 5);
    r.needsRebuild = sqlite3_column_int(select.get(), 6) != 0;
    r.unreadReason = select.Text(7);
    records.push_back(std::move(r));
  }
  return records;
}

std::string DataStore::DelistCountedDay() const {
  std::lock_guard lock(mutex_);
  return EnsureDelistTablesLocked() ? DelistMetaLocked(kCountedDay) : std::string();
}

std::string DataStore::DelistCheckedCloseDay() const {
  std::lock_guard lock(mutex_);
  return EnsureDelistTablesLocked() ? DelistMetaLocked(kCheckedCloseDay) : std::string();
}

bool DataStore::MarkDelistChecked(const std::string& checkedCloseDay) {
  std::lock_guard lock(mutex_);
  return EnsureDelistTablesLocked() && SetDelistMetaLocked(kCheckedCloseDay, checkedCloseDay);
}

bool DataStore::ReplaceDelistRecords(const std::vector<DelistRecord>& records, const std::string& countedDay,
                                     const std::string& checkedCloseDay) {
  std::lock_guard lock(mutex_);
  if (!EnsureDelistTablesLocked()) {
    return false;
  }
  auto fail = [this] {
    lastError_ = sqlite3_errmsg(db_);
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  };
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    lastError_ = sqlite3_errmsg(db_);
    return false;
  }
  if (sqlite3_exec(db_, "DELETE FROM delist_run", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail();
  }
  {
    Statement insert(db_,
                     "INSERT OR REPLACE INTO delist_run (code, name, close, value, face_days, value_days,"
                     " needs_rebuild, unread_reason) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!insert) {
      return fail();
    }
    for (const DelistRecord& r : records) {
      sqlite3_reset(insert.get());
      sqlite3_clear_bindings(insert.get());
      insert.BindText(1, r.code);
      insert.BindText(2, r.name);
      insert.BindOptional(3, r.close);
      insert.BindOptional(4, r.valueYuan);
      sqlite3_bind_int(insert.get(), 5, r.runs.faceDays);
      sqlite3_bind_int(insert.get(), 6, r.runs.valueDays);
      sqlite3_bind_int(insert.get(), 7, r.needsRebuild ? 1 : 0);
      insert.BindText(8, r.unreadReason);
      if (sqlite3_step(insert.get()) != SQLITE_DONE) {
        return fail();
      }
    }
  }
  if (!SetDelistMetaLocked(kCountedDay, countedDay) || !SetDelistMetaLocked(kCheckedCloseDay, checkedCloseDay)) {
    return fail();
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return fail();
  }
  return true;
}

}  // namespace kestrova::dataservice
