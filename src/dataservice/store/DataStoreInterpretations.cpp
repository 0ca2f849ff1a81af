// The interpretation table of the service's store: written once per art
// code by the interpretation worker, read by the display pages.
#include <sqlite3.h>

#include "dataservice/store/DataStore.h"
#include "dataservice/store/SqlStatement.h"

namespace kestrova::dataservice {

namespace {

constexpr char kCreate[] =
    "CREATE TABLE IF NOT EXISTS interpretation ("
    " art_code TEXT PRIMARY KEY, stock_code TEXT NOT NULL, title TEXT NOT NULL DEFAULT '',"
    " notice_date TEXT NOT NULL DEFAULT '', text TEXT NOT NULL, by_model INTEGER NOT NULL DEFAULT 0,"
    " made_at TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS interpretation_stock ON interpretation (stock_code, notice_date);"
    "CREATE TABLE IF NOT EXISTS model_calls (day TEXT PRIMARY KEY, calls INTEGER NOT NULL)";

constexpr char kColumns[] = "SELECT art_code, stock_code, title, notice_date, text, by_model, made_at FROM interpretation";

StoredInterpretation ReadInterpretation(const Statement& row) {
  StoredInterpretation i;
  i.artCode = row.Text(0);
  i.stockCode = row.Text(1);
  i.title = row.Text(2);
  i.noticeDate = row.Text(3);
  i.text = row.Text(4);
  i.byModel = sqlite3_column_int(row.get(), 5) != 0;
  i.madeAt = row.Text(6);
  return i;
}

}  // namespace

bool DataStore::InterpretationTableReady() const {
  if (!db_) {
    return false;
  }
  if (!interpretationTable_) {
    interpretationTable_ = sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  return interpretationTable_;
}

bool DataStore::PutInterpretation(const StoredInterpretation& i) {
  std::lock_guard lock(mutex_);
  if (!InterpretationTableReady()) {
    return false;
  }
  Statement q(db_,
          "INSERT OR REPLACE INTO interpretation (art_code, stock_code, title, notice_date, text, by_model, made_at)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  if (!q) {
    lastError_ = sqlite3_errmsg(db_);
    return false;
  }
  q.BindText(1, i.artCode);
  q.BindText(2, i.stockCode);
  q.BindText(3, i.title);
  q.BindText(4, i.noticeDate);
  q.BindText(5, i.text);
  sqlite3_bind_int(q.get(), 6, i.byModel ? 1 : 0);
  q.BindText(7, i.madeAt);
  if (sqlite3_step(q.get()) != SQLITE_DONE) {
    lastError_ = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

bool DataStore::TakeModelCall(const std::string& day, int cap) {
  std::lock_guard lock(mutex_);
  if (!InterpretationTableReady()) {
    return false;
  }
  int calls = 0;
  {
    Statement q(db_, "SELECT calls FROM model_calls WHERE day = ?1");
    if (!q) {
      lastError_ = sqlite3_errmsg(db_);
      return false;
    }
    q.BindText(1, day);
    if (sqlite3_step(q.get()) == SQLITE_ROW) {
      calls = sqlite3_column_int(q.get(), 0);
    }
  }
  if (calls >= cap) {
    return false;
  }
  // Counted before the call is made: a call whose count could not be kept
  // is not made, so a restart never finds fewer calls than were paid.
  Statement q(db_,
              "INSERT INTO model_calls (day, calls) VALUES (?1, 1)"
              " ON CONFLICT(day) DO UPDATE SET calls = calls + 1");
  if (!q) {
    lastError_ = sqlite3_errmsg(db_);
    return false;
  }
  q.BindText(1, day);
  if (sqlite3_step(q.get()) != SQLITE_DONE) {
    lastError_ = sqlite3_errmsg(db_);
    return false;
  }
  Statement old(db_, "DELETE FROM model_calls WHERE day <> ?1");
  if (old) {
    old.BindText(1, day);
    sqlite3_step(old.get());
  }
  return true;
}

std::optional<StoredInterpretation> DataStore::FindInterpretation(const std::string& artCode) const {
  std::lock_guard lock(mutex_);
  if (!InterpretationTableReady()) {
    return std::nullopt;
  }
  Statement q(db_, std::string(kColumns) + " WHERE art_code = ?1");
  if (!q) {
    return std::nullopt;
  }
  q.BindText(1, artCode);
  if (sqlite3_step(q.get()) != SQLITE_ROW) {
    return std::nullopt;
  }
  return ReadInterpretation(q);
}

std::vector<StoredInterpretation> DataStore::InterpretationsOfStock(const std::string& stockCode, int limit) const {
  std::vector<StoredInterpretation> found;
  std::lock_guard lock(mutex_);
  if (!InterpretationTableReady()) {
    return found;
  }
  Statement q(db_, std::string(kColumns) + " WHERE stock_code = ?1 ORDER BY notice_date DESC, made_at DESC LIMIT ?2");
  if (!q) {
    return found;
  }
  q.BindText(1, stockCode);
  sqlite3_bind_int(q.get(), 2, limit);
  while (sqlite3_step(q.get()) == SQLITE_ROW) {
    found.push_back(ReadInterpretation(q));
  }
  return found;
}

}  // namespace kestrova::dataservice
