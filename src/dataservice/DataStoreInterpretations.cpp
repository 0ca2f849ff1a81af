// The interpretation table of the service's store: written once per art
// code by the interpretation worker, read by the display pages.
#include <sqlite3.h>

#include "dataservice/DataStore.h"

namespace kestrova::dataservice {

namespace {

constexpr char kCreate[] =
    "CREATE TABLE IF NOT EXISTS interpretation ("
    " art_code TEXT PRIMARY KEY, stock_code TEXT NOT NULL, title TEXT NOT NULL DEFAULT '',"
    " notice_date TEXT NOT NULL DEFAULT '', text TEXT NOT NULL, by_model INTEGER NOT NULL DEFAULT 0,"
    " made_at TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS interpretation_stock ON interpretation (stock_code, notice_date)";

constexpr char kColumns[] = "SELECT art_code, stock_code, title, notice_date, text, by_model, made_at FROM interpretation";

class Query {
 public:
  Query(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr); }
  ~Query() { sqlite3_finalize(stmt_); }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  explicit operator bool() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_; }
  void Bind(int index, const std::string& text) {
    sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, column)) : std::string();
  }
  StoredInterpretation Row() const {
    StoredInterpretation i;
    i.artCode = Text(0);
    i.stockCode = Text(1);
    i.title = Text(2);
    i.noticeDate = Text(3);
    i.text = Text(4);
    i.byModel = sqlite3_column_int(stmt_, 5) != 0;
    i.madeAt = Text(6);
    return i;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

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
  Query q(db_,
          "INSERT OR REPLACE INTO interpretation (art_code, stock_code, title, notice_date, text, by_model, made_at)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  if (!q) {
    lastError_ = sqlite3_errmsg(db_);
    return false;
  }
  q.Bind(1, i.artCode);
  q.Bind(2, i.stockCode);
  q.Bind(3, i.title);
  q.Bind(4, i.noticeDate);
  q.Bind(5, i.text);
  sqlite3_bind_int(q.get(), 6, i.byModel ? 1 : 0);
  q.Bind(7, i.madeAt);
  if (sqlite3_step(q.get()) != SQLITE_DONE) {
    lastError_ = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

std::optional<StoredInterpretation> DataStore::FindInterpretation(const std::string& artCode) const {
  std::lock_guard lock(mutex_);
  if (!InterpretationTableReady()) {
    return std::nullopt;
  }
  Query q(db_, std::string(kColumns) + " WHERE art_code = ?1");
  if (!q) {
    return std::nullopt;
  }
  q.Bind(1, artCode);
  if (sqlite3_step(q.get()) != SQLITE_ROW) {
    return std::nullopt;
  }
  return q.Row();
}

std::vector<StoredInterpretation> DataStore::InterpretationsOfStock(const std::string& stockCode, int limit) const {
  std::vector<StoredInterpretation> found;
  std::lock_guard lock(mutex_);
  if (!InterpretationTableReady()) {
    return found;
  }
  Query q(db_, std::string(kColumns) + " WHERE stock_code = ?1 ORDER BY notice_date DESC, made_at DESC LIMIT ?2");
  if (!q) {
    return found;
  }
  q.Bind(1, stockCode);
  sqlite3_bind_int(q.get(), 2, limit);
  while (sqlite3_step(q.get()) == SQLITE_ROW) {
    found.push_back(q.Row());
  }
  return found;
}

}  // namespace kestrova::dataservice
