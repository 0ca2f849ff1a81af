#include "announce/AnnouncementDb.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

namespace kestrova {

namespace {

using Json = nlohmann::ordered_json;

std::string ErrorObject(std::string_view error) {
  return Json{{"success", false}, {"error", std::string(error)}}.dump();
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
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

bool AnnouncementDb::IsConnected() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

std::string AnnouncementDb::Query(std::string_view sql, QueryMode mode, const std::vector<SqlValue>& parameters) {
  try {
    return Run(sql, mode, parameters);
  } catch (const Json::exception&) {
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
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
    std::string error = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return mode == QueryMode::Execute ? ErrorObject(error) : ErrorObject("SQL Error: " + error);
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    int place = static_cast<int>(i + 1);
    if (const auto* text = std::get_if<std::string>(&parameters[i])) {
      sqlite3_bind_text(statement, place, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_int64(statement, place, std::get<long long>(parameters[i]));
    }
  }

  if (mode == QueryMode::Execute) {
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) {
      rc = sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
      return ErrorObject(sqlite3_errmsg(db_));
    }
    return Json{{"success", true}, {"affected", sqlite3_changes(db_)}}.dump();
  }

  Json rows = Json::array();
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    Json row = Json::object();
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
    std::string error = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return ErrorObject("SQL Error: " + error);
  }
  sqlite3_finalize(statement);
  if (mode == QueryMode::FirstRow) {
    return rows.empty() ? std::string("{}") : rows.front().dump();
  }
  return rows.dump();
}

}  // namespace kestrova
