#pragma once
// The service's own SQLite file: the ST universe with every member the
// desktop reads, so a restart answers at once from what was last fetched.
// One connection, serialised on a lock; every statement binds its values.
#include <filesystem>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>

#include <optional>

#include "dataservice/interpretation/Interpretation.h"
#include "dataservice/store/StockRow.h"
#include "dataservice/sources/CompanyFacts.h"
#include "dataservice/sources/AnnouncementCells.h"
#include "dataservice/store/DelistRecord.h"
#include "dataservice/store/AnnualRecords.h"

struct sqlite3;

namespace kestrova::dataservice {

inline constexpr char kDataStoreFileName[] = "dataservice.db";

class DataStore {
 public:
  DataStore() = default;
  DataStore(const DataStore&) = delete;
  DataStore& operator=(const DataStore&) = delete;
  ~DataStore();

  // Opens (creating when missing) the file and its table. False with
  // LastError() when the file cannot be opened or is no database.
  bool Open(const std::filesystem::path& file);
  bool IsOpen() const;
  std::string LastError() const;

  // Makes the board the universe: its stocks are inserted or get their quote
  // members updated (a member the board left out keeps its stored value),
  // and stocks no longer on the board are removed. One transaction: a
  // failure leaves the stored universe as it was. An empty board changes
  // nothing (an empty answer is no news of an empty board).
  bool ReplaceUniverse(const std::vector<BoardQuote>& board);

  // Sets the announcement-driven members of a stored stock; board refreshes
  // leave them alone. False when the stock is not stored.
  bool UpdateStFacts(const std::string& code, const StFacts& facts);

  // Every stored stock, by code.
  std::vector<StockRow> Rows() const;
  int Count() const;

  // Company facts (DataStoreFacts.cpp). Sets the members `facts` carries on a
  // stored stock; board refreshes leave them alone. False when the stock is
  // not stored.
  bool UpdateCompanyFacts(const std::string& code, const CompanyFacts& facts);
  // The stocks of the universe, by code.
  std::vector<std::string> UniverseCodes() const;
  bool InUniverse(const std::string& code) const;
  // The fact parts (FactPart bits) each stock of the universe has in for
  // `day` ("yyyy-MM-dd"); a stock with none for that day is absent.
  std::map<std::string, unsigned> FactPartsOf(const std::string& day) const;
  // Adds `parts` to what the stock has in for `day` (parts of another day
  // are forgotten).
  bool MarkFactParts(const std::string& code, const std::string& day, unsigned parts);
  // Stocks of the universe with every part in for `day`.
  int FactsDoneCount(const std::string& day) const;

  // The stocks' announcements and the days their cells were derived
  // (DataStoreAnnouncements.cpp, tables of their own in the same file).
  // Stores new announcements (an art code already stored for the stock is
  // kept as it was); the art codes that were new.
  std::vector<std::string> StoreAnnouncements(const std::vector<ListedAnnouncement>& items);
  // One stock's stored announcements, newest first.
  std::vector<ListedAnnouncement> AnnouncementsOf(const std::string& code) const;
  // Every stored announcement published on `day` ("yyyy-MM-dd"), newest
  // first, under the stock's name in the universe when it is still there.
  std::vector<ListedAnnouncement> AnnouncementsOn(const std::string& day) const;
  // Sets the announcement-derived cells, leaving the results summary alone
  // (it is not derived from announcements).
  bool UpdateAnnouncementCells(const std::string& code, const StFacts& facts);
  bool MarkAnnouncementsDerived(const std::string& code, const std::string& day);
  // The day a stock's cells were last derived; "" when never.
  std::string AnnouncementsDerivedDay(const std::string& code) const;
  // Stocks of the universe whose cells were derived on `day`.
  int AnnouncementsDerivedOn(const std::string& day) const;
  // A walk back through a list that stopped before it reached where it had
  // to (a page failed, or the walk used its pages): the list it walked, the
  // next page to ask, and the day its first page was read. Kept per stock of
  // the list until a walk of that stock gets to its end.
  struct AnnouncementWalk {
    std::string list;  // the stock_list asked, codes joined by ","
    int nextPage = 0;
    std::string top;   // "yyyy-MM-dd"
  };
  bool KeepAnnouncementWalk(const std::vector<std::string>& codes, const AnnouncementWalk& walk);
  std::optional<AnnouncementWalk> AnnouncementWalkOf(const std::string& code) const;
  bool EndAnnouncementWalk(const std::vector<std::string>& codes);
  // Announcement interpretations by art code (DataStoreInterpretations.cpp).
  // A second put of the same art code replaces the first.
  bool PutInterpretation(const StoredInterpretation& interpretation);
  std::optional<StoredInterpretation> FindInterpretation(const std::string& artCode) const;
  // Counts one paid model call for `day` ("yyyy-MM-dd") unless `cap` calls
  // are counted already; kept in the file, so a restart goes on counting.
  // False past the cap or when the count cannot be written.
  bool TakeModelCall(const std::string& day, int cap);
  // One stock's, newest announcement first.
  std::vector<StoredInterpretation> InterpretationsOfStock(const std::string& stockCode, int limit) const;

  // The delisting countdowns of the whole market (DataStoreDelisting.cpp):
  // every stock's runs, the last trading day they count, and the last
  // close whose board was read.
  std::vector<DelistRecord> DelistRecords() const;
  std::string DelistCountedDay() const;
  std::string DelistCheckedCloseDay() const;
  // Replaces every record in one transaction, with the day they count up to.
  bool ReplaceDelistRecords(const std::vector<DelistRecord>& records, const std::string& countedDay,
                            const std::string& checkedCloseDay);
  bool MarkDelistChecked(const std::string& checkedCloseDay);

  // The annual-report season (DataStoreAnnual.cpp). Stores only add or
  // replace: a stock no answer named keeps its rows. Appointments replace a
  // stock's row of the period; a forecast notice replaces the stored rows of
  // the stock's period unless an older notice than the stored one; an
  // express report likewise; the annual figures fill in the members an
  // answer gives and keep the stored ones it leaves none.
  bool StoreAppointments(const std::vector<AppointmentRecord>& rows);
  bool StoreForecastNotices(const std::vector<ForecastRecord>& rowsOfNewestNotices);
  bool StoreExpressReports(const std::vector<ExpressRecord>& rows);
  std::map<std::string, AppointmentRecord> AppointmentsOf(const std::string& reportDate) const;
  std::map<std::string, std::vector<ForecastRecord>> ForecastsOf(const std::string& reportDate) const;
  std::map<std::string, ExpressRecord> ExpressReportsOf(const std::string& reportDate) const;
  bool StoreAnnualFigures(const std::vector<AnnualFiguresRecord>& rows);
  std::map<std::string, AnnualFiguresRecord> AnnualFiguresOf(const std::string& reportDate) const;
  // When each input was last asked in full ("" never).
  std::string AnnualMeta(const std::string& key) const;
  bool SetAnnualMeta(const std::string& key, const std::string& value);
  // The delisting-risk lists (their level-2 codes, "002001", "003001", …)
  // each stock is on, replaced whole by a day's complete set.
  bool ReplaceRiskLists(const std::map<std::string, std::set<std::string>>& listsByCode);
  std::map<std::string, std::set<std::string>> RiskLists() const;

 private:
  bool EnsureAnnualTablesLocked() const;
  mutable bool annualTablesReady_ = false;
  bool EnsureDelistTablesLocked() const;
  mutable bool delistTablesReady_ = false;
  std::string DelistMetaLocked(const char* key) const;
  bool SetDelistMetaLocked(const char* key, const std::string& value) const;
  bool EnsureAnnouncementTables() const;  // under mutex_
  bool EnsureFactDaysLocked() const;
  mutable bool factDaysReady_ = false;
  // Creates the interpretation table on first use; under mutex_.
  bool InterpretationTableReady() const;
  mutable bool interpretationTable_ = false;

  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::string lastError_;
  mutable bool announcementTablesReady_ = false;
};

}  // namespace kestrova::dataservice
