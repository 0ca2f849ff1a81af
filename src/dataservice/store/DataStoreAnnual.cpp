// The annual-report season in the store: appointed dates (annual_appoint),
// the newest forecast notice per stock and period (annual_forecast), express
// reports (annual_express), the annual report's own figures
// (annual_figures) and when each was last asked (annual_meta).
#include <sqlite3.h>

#include <functional>

#include "dataservice/store/DataStore.h"
#include "dataservice/store/SqlStatement.h"

namespace kestrova::dataservice {

namespace {

constexpr char kCreateAnnualTables[] =
    "CREATE TABLE IF NOT EXISTS annual_appoint (code TEXT NOT NULL, report_date TEXT NOT NULL,"
    " first_appointed TEXT NOT NULL DEFAULT '', appointed TEXT NOT NULL DEFAULT '',"
    " changes TEXT NOT NULL DEFAULT '', published TEXT NOT NULL DEFAULT '', PRIMARY KEY (code, report_date));"
    "CREATE TABLE IF NOT EXISTS annual_forecast (code TEXT NOT NULL, report_date TEXT NOT NULL,"
    " notice_date TEXT NOT NULL, indicator_code TEXT NOT NULL, indicator TEXT NOT NULL,"
    " predict_type TEXT NOT NULL DEFAULT '', content TEXT NOT NULL DEFAULT '', low REAL, high REAL);"
    "CREATE INDEX IF NOT EXISTS annual_forecast_stock ON annual_forecast (code, report_date);"
    "CREATE TABLE IF NOT EXISTS annual_express (code TEXT NOT NULL, report_date TEXT NOT NULL,"
    " notice_date TEXT NOT NULL, revenue REAL, net_profit REAL, PRIMARY KEY (code, report_date));"
    "CREATE TABLE IF NOT EXISTS annual_figures (code TEXT NOT NULL, report_date TEXT NOT NULL, revenue REAL,"
    " net_profit REAL, net_profit_deducted REAL, net_assets REAL, PRIMARY KEY (code, report_date));"
    "CREATE TABLE IF NOT EXISTS annual_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS annual_risk_lists (code TEXT NOT NULL, list_code TEXT NOT NULL,"
    " PRIMARY KEY (code, list_code))";

// Runs `body` in one transaction: all of it or nothing.
bool InTransaction(sqlite3* db, std::string& lastError, const std::function<bool()>& body) {
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    lastError = sqlite3_errmsg(db);
    return false;
  }
  if (!body() || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    lastError = sqlite3_errmsg(db);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

// The notice date stored for a stock's period in `table`; "" when none.
std::string StoredNoticeDate(sqlite3* db, const char* sql, const std::string& code, const std::string& reportDate) {
  Statement select(db, sql);
  if (!select) {
    return {};
  }
  select.BindText(1, code);
  select.BindText(2, reportDate);
  return sqlite3_step(select.get()) == SQLITE_ROW ? select.Text(0) : std::string();
}

}  // namespace

bool DataStore::EnsureAnnualTablesLocked() const {
  if (!db_) {
    return false;
  }
  if (!annualTablesReady_) {
    annualTablesReady_ = sqlite3_exec(db_, kCreateAnnualTables, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  return annualTablesReady_;
}

bool DataStore::StoreAppointments(const std::vector<AppointmentRecord>& rows) {
  std::lock_guard lock(mutex_);
  if (!EnsureAnnualTablesLocked()) {
    return false;
  }
  return InTransaction(db_, lastError_, [&] {
    Statement upsert(db_,
                     "INSERT OR REPLACE INTO annual_appoint (code, report_date, first_appointed, appointed, changes,"
                     " published) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!upsert) {
      return false;
    }
    for (const AppointmentRecord& r : rows) {
      sqlite3_reset(upsert.get());
      upsert.BindText(1, r.code);
      upsert.BindText(2, r.reportDate);
      upsert.BindText(3, r.firstAppointed);
      upsert.BindText(4, r.appointed);
      upsert.BindText(5, r.changes);
      upsert.BindText(6, r.published);
      if (sqlite3_step(upsert.get()) != SQLITE_DONE) {
        return false;
      }
    }
    return true;
  });
}

bool DataStore::StoreForecastNotices(const std::vector<ForecastRecord>& rows) {
  std::lock_guard lock(mutex_);
  if (!EnsureAnnualTablesLocked()) {
    return false;
  }
  return InTransaction(db_, lastError_, [&] {
    // The first row of a stock's period decides whether its notice replaces
    // the stored one: an answer older than what is stored changes nothing.
    std::map<std::pair<std::string, std::string>, bool> replacing;
    Statement insert(db_,
                     "INSERT INTO annual_forecast (code, report_date, notice_date, indicator_code, indicator,"
                     " predict_type, content, low, high) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!insert) {
      return false;
    }
    for (const ForecastRecord& r : rows) {
      auto key = std::make_pair(r.code, r.reportDate);
      auto found = replacing.find(key);
      if (found == replacing.end()) {
        const std::string stored = StoredNoticeDate(
            db_, "SELECT MAX(notice_date) FROM annual_forecast WHERE code = ?1 AND report_date = ?2", r.code,
            r.reportDate);
        const bool replace = stored.empty() || r.noticeDate >= stored;
        found = replacing.emplace(key, replace).first;
        if (replace) {
          Statement remove(db_, "DELETE FROM annual_forecast WHERE code = ?1 AND report_date = ?2");
          if (!remove) {
            return false;
          }
          remove.BindText(1, r.code);
          remove.BindText(2, r.reportDate);
          if (sqlite3_step(remove.get()) != SQLITE_DONE) {
            return false;
          }
        }
      }
      if (!found->second) {
        continue;
      }
      sqlite3_reset(insert.get());
      insert.BindText(1, r.code);
      insert.BindText(2, r.reportDate);
      insert.BindText(3, r.noticeDate);
      insert.BindText(4, r.indicatorCode);
      insert.BindText(5, r.indicator);
      insert.BindText(6, r.predictType);
      insert.BindText(7, r.content);
      insert.BindOptional(8, r.low);
      insert.BindOptional(9, r.high);
      if (sqlite3_step(insert.get()) != SQLITE_DONE) {
        return false;
      }
    }
    return true;
  });
}

bool DataStore::StoreExpressReports(const std::vector<ExpressRecord>& rows) {
  std::lock_guard lock(mutex_);
  if (!EnsureAnnualTablesLocked()) {
    return false;
  }
  return InTransaction(db_, lastError_, [&] {
    for (const ExpressRecord& r : rows) {
      const std::string stored = StoredNoticeDate(
          db_, "SELECT notice_date FROM annual_express WHERE code = ?1 AND report_date = ?2", r.code, r.reportDate);
      if (!stored.empty() && r.noticeDate < stored) {
        continue;
      }
      Statement upsert(db_,
                       "INSERT OR REPLACE INTO annual_express (code, report_date, notice_date, revenue, net_profit)"
                       " VALUES (?1, ?2, ?3, ?4, ?5)");
      if (!upsert) {
        return false;
      }
      upsert.BindText(1, r.code);
      upsert.BindText(2, r.reportDate);
      upsert.BindText(3, r.noticeDate);
      upsert.BindOptional(4, r.revenue);
      upsert.BindOptional(5, r.netProfit);
      if (sqlite3_step(upsert.get()) != SQLITE_DONE) {
        return false;
      }
    }
    return true;
  });
}

std::map<std::string, AppointmentRecord> DataStore::AppointmentsOf(const std::string& reportDate) const {
  std::lock_guard lock(mutex_);
  std::map<std::string, AppointmentRecord> rows;
  if (!EnsureAnnualTablesLocked()) {
    return rows;
  }
  Statement select(db_,
                   "SELECT code, first_appointed, appointed, changes, published FROM annual_appoint"
                   " WHERE report_date = ?1");
  if (!select) {
    return rows;
  }
  select.BindText(1, reportDate);
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    AppointmentRecord r{select.Text(0), reportDate, select.Text(1), select.Text(2), select.Text(3), select.Text(4)};
    rows.emplace(r.code, std::move(r));
  }
  return rows;
}

std::map<std::string, std::vector<ForecastRecord>> DataStore::ForecastsOf(const std::string& reportDate) const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::vector<ForecastRecord>> rows;
  if (!EnsureAnnualTablesLocked()) {
    return rows;
  }
  Statement select(db_,
                   "SELECT code, notice_date, indicator_code, indicator, predict_type, content, low, high"
                   " FROM annual_forecast WHERE report_date = ?1 ORDER BY code, rowid");
  if (!select) {
    return rows;
  }
  select.BindText(1, reportDate);
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    ForecastRecord r{select.Text(0),         reportDate,     select.Text(1),
                     select.Text(2),         select.Text(3), select.Text(4),
                     select.Text(5),         select.OptionalDouble(6), select.OptionalDouble(7)};
    rows[r.code].push_back(std::move(r));
  }
  return rows;
}

std::map<std::string, ExpressRecord> DataStore::ExpressReportsOf(const std::string& reportDate) const {
  std::lock_guard lock(mutex_);
  std::map<std::string, ExpressRecord> rows;
  if (!EnsureAnnualTablesLocked()) {
    return rows;
  }
  Statement select(db_, "SELECT code, notice_date, revenue, net_profit FROM annual_express WHERE report_date = ?1");
  if (!select) {
    return rows;
  }
  select.BindText(1, reportDate);
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    ExpressRecord r{select.Text(0), reportDate, select.Text(1), select.OptionalDouble(2), select.OptionalDouble(3)};
    rows.emplace(r.code, std::move(r));
  }
  return rows;
}

bool DataStore::StoreAnnualFigures(const std::vector<AnnualFiguresRecord>& rows) {
  std::lock_guard lock(mutex_);
  if (!EnsureAnnualTablesLocked()) {
    return false;
  }
  return InTransaction(db_, lastError_, [&] {
    // A member an answer leaves none keeps what is stored: the two reports
    // fill different members, and a gap never erases a figure.
    Statement upsert(db_,
                     "INSERT INTO annual_figures (code, report_date, revenue, net_profit, net_profit_deducted,"
                     " net_assets) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(code, report_date) DO UPDATE SET"
                     " revenue = COALESCE(excluded.revenue, revenue),"
                     " net_profit = COALESCE(excluded.net_profit, net_profit),"
                     " net_profit_deducted = COALESCE(excluded.net_profit_deducted, net_profit_deducted),"
                     " net_assets = COALESCE(excluded.net_assets, net_assets)");
    if (!upsert) {
      return false;
    }
    for (const AnnualFiguresRecord& r : rows) {
      sqlite3_reset(upsert.get());
      upsert.BindText(1, r.code);
      upsert.BindText(2, r.reportDate);
      upsert.BindOptional(3, r.revenue);
      upsert.BindOptional(4, r.netProfit);
      upsert.BindOptional(5, r.netProfitDeducted);
      upsert.BindOptional(6, r.netAssets);
      if (sqlite3_step(upsert.get()) != SQLITE_DONE) {
        return false;
      }
    }
    return true;
  });
}

std::map<std::string, AnnualFiguresRecord> DataStore::AnnualFiguresOf(const std::string& reportDate) const {
  std::lock_guard lock(mutex_);
  std::map<std::string, AnnualFiguresRecord> rows;
  if (!EnsureAnnualTablesLocked()) {
    return rows;
  }
  Statement select(db_,
                   "SELECT code, revenue, net_profit, net_profit_deducted, net_assets FROM annual_figures"
                   " WHERE report_date = ?1");
  if (!select) {
    return rows;
  }
  select.BindText(1, reportDate);
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    AnnualFiguresRecord r{select.Text(0),           reportDate,
                          select.OptionalDouble(1), select.OptionalDouble(2),
                          select.OptionalDouble(3), select.OptionalDouble(4)};
    rows.emplace(r.code, std::move(r));
  }
  return rows;
}

std::string DataStore::AnnualMeta(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (!EnsureAnnualTablesLocked()) {
    return {};
  }
  Statement select(db_, "SELECT value FROM annual_meta WHERE key = ?1");
  if (!select) {
    return {};
  }
  select.BindText(1, key);
  return sqlite3_step(select.get()) == SQLITE_ROW ? select.Text(0) : std::string();
}

bool DataStore::SetAnnualMeta(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  if (!EnsureAnnualTablesLocked()) {
    return false;
  }
  Statement upsert(db_, "INSERT INTO annual_meta (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2");
  if (!upsert) {
    return false;
  }
  upsert.BindText(1, key);
  upsert.BindText(2, value);
  return sqlite3_step(upsert.get()) == SQLITE_DONE;
}

bool DataStore::ReplaceRiskLists(const std::map<std::string, std::set<std::string>>& listsByCode) {
  std::lock_guard lock(mutex_);
  if (!EnsureAnnualTablesLocked()) {
    return false;
  }
  return InTransaction(db_, lastError_, [&] {
    if (sqlite3_exec(db_, "DELETE FROM annual_risk_lists", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return false;
    }
    Statement insert(db_, "INSERT OR IGNORE INTO annual_risk_lists (code, list_code) VALUES (?1, ?2)");
    if (!insert) {
      return false;
    }
    for (const auto& [code, lists] : listsByCode) {
      for (const std::string& list : lists) {
        sqlite3_reset(insert.get());
        insert.BindText(1, code);
        insert.BindText(2, list);
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
          return false;
        }
      }
    }
    return true;
  });
}

std::map<std::string, std::set<std::string>> DataStore::RiskLists() const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::set<std::string>> lists;
  if (!EnsureAnnualTablesLocked()) {
    return lists;
  }
  Statement select(db_, "SELECT code, list_code FROM annual_risk_lists");
  if (!select) {
    return lists;
  }
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    lists[select.Text(0)].insert(select.Text(1));
  }
  return lists;
}

}  // namespace kestrova::dataservice
