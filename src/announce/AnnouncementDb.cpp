#include "announce/AnnouncementDb.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "common/RunGuards.h"

namespace kestrova {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Statements are few and fixed; a caller that builds SQL texts must not grow
// the cache without bound.
constexpr std::size_t kMaxKeptStatements = 64;

void Rewind(sqlite3_stmt* statement) {
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

std::string ErrorObject(std::string_view error) {
  return OrderedJson{{"success", false}, {"error", std::string(error)}}.dump();
}

}  // namespace

AnnouncementDb::~AnnouncementDb() {
  CloseDB();
}

bool AnnouncementDb::Connect(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  if (db_ != nullptr) {
    return true;
  }
  sqlite3* db = nullptr;
  // The file must already exist: the start-up writes the empty one.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_busy_timeout(db, 5000);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  // Lookups by art code stay fast however long the day's table grows; files
  // written before the index existed get it here.
  sqlite3_exec(db, "CREATE INDEX IF NOT EXISTS stann_ann_code ON stann(ann_code);", nullptr, nullptr, nullptr);
  db_ = db;
  return true;
}

void AnnouncementDb::CloseDB() {
  std::lock_guard lock(mutex_);
  if (db_ != nullptr) {
    FinalizeStatements();
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

void AnnouncementDb::FinalizeStatements() {
  for (auto& [sql, statement] : statements_) {
    sqlite3_finalize(statement);
  }
  statements_.clear();
}

sqlite3_stmt* AnnouncementDb::BoundStatement(std::string_view sql, const std::vector<SqlValue>& parameters,
                                             std::string& error) {
  auto kept = statements_.find(std::string(sql));
  sqlite3_stmt* statement = kept == statements_.end() ? nullptr : kept->second;
  if (statement == nullptr) {
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(db_);
      sqlite3_finalize(statement);
      return nullptr;
    }
    if (statements_.size() >= kMaxKeptStatements) {
      FinalizeStatements();
    }
    statements_.emplace(std::string(sql), statement);
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    int place = static_cast<int>(i + 1);
    if (const auto* text = std::get_if<std::string>(&parameters[i])) {
      sqlite3_bind_text(statement, place, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_int64(statement, place, std::get<long long>(parameters[i]));
    }
  }
  return statement;
}

IntegerLookup AnnouncementDb::QueryInteger(std::string_view sql, const std::vector<SqlValue>& parameters) {
  if (sql.empty()) {
    return {};
  }
  std::lock_guard lock(mutex_);
  if (db_ == nullptr) {
    return {};
  }
  std::string error;
  sqlite3_stmt* statement = BoundStatement(sql, parameters, error);
  if (statement == nullptr) {
    return {};
  }
  ScopeExit rewind([&] { Rewind(statement); });
  int rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) {
    return {true, std::nullopt};
  }
  if (rc != SQLITE_ROW) {
    return {};
  }
  if (sqlite3_column_type(statement, 0) == SQLITE_NULL) {
    return {true, std::nullopt};
  }
  return {true, sqlite3_column_int64(statement, 0)};
}

std::optional<std::vector<std::pair<std::string, long long>>> AnnouncementDb::QueryCodesAndNumbers(
    std::string_view sql, const std::vector<SqlValue>& parameters) {
  if (sql.empty()) {
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  if (db_ == nullptr) {
    return std::nullopt;
  }
  std::string error;
  sqlite3_stmt* statement = BoundStatement(sql, parameters, error);
  if (statement == nullptr) {
    return std::nullopt;
  }
  ScopeExit rewind([&] { Rewind(statement); });
  std::vector<std::pair<std::string, long long>> rows;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(statement, 0);
    rows.emplace_back(text == nullptr ? std::string() : reinterpret_cast<const char*>(text),
                      sqlite3_column_int64(statement, 1));
  }
  if (rc != SQLITE_DONE) {
    return std::nullopt;
  }
  return rows;
}

bool AnnouncementDb::ExecuteTogether(const std::vector<Step>& steps) {
  std::lock_guard lock(mutex_);
  if (db_ == nullptr || sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return false;
  }
  for (const auto& [sql, parameters] : steps) {
    std::string error;
    sqlite3_stmt* statement = BoundStatement(sql, parameters, error);
    int rc = SQLITE_ERROR;
    if (statement != nullptr) {
      while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      }
      Rewind(statement);
    }
    if (rc != SQLITE_DONE) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

bool AnnouncementDb::IsConnected() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

std::string AnnouncementDb::Query(std::string_view sql, QueryMode mode, const std::vector<SqlValue>& parameters) {
  try {
    return Run(sql, mode, parameters);
  } catch (const OrderedJson::exception&) {
    return ErrorObject("JSON Encode Error");
  } catch (...) {
    return ErrorObject("Unknown Crash");
  }
}

std::string AnnouncementDb::Run(std::string_view sql, QueryMode mode, const std::vector<SqlValue>& parameters) {
  if (sql.empty()) {
    return ErrorObject("SQL为空");
  }
  std::lock_guard lock(mutex_);
  if (db_ == nullptr) {
    return ErrorObject("DB未连接");
  }
  std::string error;
  sqlite3_stmt* statement = BoundStatement(sql, parameters, error);
  if (statement == nullptr) {
    return mode == QueryMode::Execute ? ErrorObject(error) : ErrorObject("SQL Error: " + error);
  }
  // Kept for the next call: rewound however this one ends.
  ScopeExit rewind([&] { Rewind(statement); });

  if (mode == QueryMode::Execute) {
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) {
      rc = sqlite3_step(statement);
    }
    if (rc != SQLITE_DONE) {
      return ErrorObject(sqlite3_errmsg(db_));
    }
    return OrderedJson{{"success", true}, {"affected", sqlite3_changes(db_)}}.dump();
  }

  OrderedJson rows = OrderedJson::array();
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    OrderedJson row = OrderedJson::object();
    int columns = sqlite3_column_count(statement);
    for (int c = 0; c < columns; ++c) {
      const unsigned char* text = sqlite3_column_text(statement, c);
      row[sqlite3_column_name(statement, c)] = text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
    }
    rows.push_back(std::move(row));
    if (mode == QueryMode::FirstRow) {
      break;
    }
  }
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    return ErrorObject("SQL Error: " + std::string(sqlite3_errmsg(db_)));
  }
  if (mode == QueryMode::FirstRow) {
    return rows.empty() ? std::string("{}") : rows.front().dump();
  }
  return rows.dump();
}

}  // namespace kestrova
