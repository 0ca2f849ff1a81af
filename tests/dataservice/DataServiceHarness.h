#pragma once
// A data service in the test process, fed by a loopback fake of the quote
// host that answers the ST board list, and the desktop's ST list subsystem
// pointed at the service instead of a fake of the program's server.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dataservice/DataService.h"
#include "stlist/StListHarness.h"

namespace kestrova::test {

inline Endpoints ServiceEndpoints(const FakeHttpServer& quoteHost) {
  Endpoints e;
  e.salt = "T3stSalt#01";
  e.account = "club-7";
  e.quoteBase = quoteHost.BaseUrl();
  e.historyBase = quoteHost.BaseUrl();
  // The facts round asks these when the service refreshes by itself: never
  // the real hosts from a test (the quote fake answers them with 404).
  e.dataCenterBase = quoteHost.BaseUrl();
  e.dataCenterWebBase = quoteHost.BaseUrl();
  e.companyInfoBase = quoteHost.BaseUrl();
  // The announcement thread asks loopback too (a path the fake does not know).
  e.announcementListBase = quoteHost.BaseUrl();
  return e;
}

inline dataservice::DataServiceOptions ManualRefresh() {
  dataservice::DataServiceOptions options;
  options.autoRefresh = false;
  return options;
}

struct DataServiceHarness {
  // Without options the refresh thread stays off: the test drives
  // RefreshNow() itself.
  DataServiceHarness() : DataServiceHarness(ManualRefresh()) {}
  explicit DataServiceHarness(dataservice::DataServiceOptions base) : options(std::move(base)) {
    options.dataDir = desktop.dir.Path() / "service";
    quoteHost.Answer("GET", "/api/qt/clist/get", Reply(200, Fixture("eastmoney/quote_clist_st_board.json")));
  }
  // The service's threads log into this harness: they stop before its log goes.
  ~DataServiceHarness() { service.reset(); }

  // Starts (or restarts) the service over the same data folder and points
  // the desktop's line one at it.
  void StartService() {
    service.reset();
    service = std::make_unique<dataservice::DataService>(ServiceEndpoints(quoteHost), desktop.clock, options,
                                                         [this](const std::string& line) {
                                                           std::lock_guard lock(logMutex);
                                                           log.push_back(line);
                                                         });
    ASSERT_TRUE(service->Start());
    desktop.endpoints.salt = "T3stSalt#01";
    desktop.endpoints.account = "club-7";
    desktop.endpoints.apiPort = service->Port();
    desktop.endpoints.fullListUrl = service->BaseUrl() + "/api/stlist.php?api_key=";
  }

  std::string LogText() {
    std::lock_guard lock(logMutex);
    std::string all;
    for (const std::string& line : log) {
      all += line + "\n";
    }
    return all;
  }

  FakeHttpServer quoteHost;
  StListHarness desktop;
  dataservice::DataServiceOptions options;
  std::unique_ptr<dataservice::DataService> service;
  std::mutex logMutex;
  std::vector<std::string> log;
};

}  // namespace kestrova::test
