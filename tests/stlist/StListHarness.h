/*
 * StListHarness builds the whole ST list stack for one test, with the form controls added and line
 * one selected. Every full-list request is answered from a fixture. Its helpers read fixture
 * files, point the endpoints at the loopback server, list the codes in their current row order and
 * run a fetch to its end.
 */
#pragma once
// The ST list subsystem wired to a loopback fake of the program's server.
#include <fstream>
#include <sstream>

#include "support/Fixtures.h"
#include "shell/MainFormControls.h"
#include "lines/ServerLines.h"
#include "shell/Shell.h"
#include "shell/Workers.h"
#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/WebFetch.h"
#include "stlist/FullListFetch.h"
#include "stlist/ListFilters.h"
#include "stlist/ListSorting.h"
#include "stlist/RefreshSchedule.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"

namespace kestrova::test {

inline std::string Fixture(const std::string& name) {
  // The file is read in binary, so its bytes arrive unchanged. A missing file gives an empty
  // string.
  std::ifstream in(::kestrova::test::FixturesFolder() + "/" + name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline Endpoints LoopbackEndpoints(const FakeHttpServer& server) {
  Endpoints e;
  e.serverAddress = "127.0.0.1";
  e.apiPort = server.Port();
  // The URL ends in "api_key=", so the key is appended after it.
  e.fullListUrl = server.BaseUrl() + "/api/stlist.php?api_key=";
  return e;
}

struct StListHarness : TestServices {
  // C++ builds members in the order they are declared below, so each constructor gets objects that
  // already exist. Reordering the declarations would pass in objects that are not yet built.
  StListHarness()
      : lines(form, endpoints, clock),
        sorting(services, form, list),
        fetch(services, form, list, lines, sorting),
        schedule(services, form, list, lines, fetch, sorting),
        filters(services, form, list, fetch) {
    endpoints = LoopbackEndpoints(server);
    mainform::AddMainFormControls(form);
    form.SetChecked(mainform::kLineOneRadio, true);
    // A finished fetch calls this hook, so the status-bar counts refresh after every fetch.
    fetch.Connect().upDownCounts = [this] { schedule.UpDownCounts(); };
    // This is the default list answer, and a test replaces it with its own Answer.
    server.Answer("GET", "/api/stlist.php", Reply(200, Fixture("st_full_list.json")));
  }

  std::vector<std::string> Codes() const {
    std::vector<std::string> codes;
    for (const StRow& row : list.Snapshot()) {
      codes.push_back(row.Code());
    }
    return codes;
  }

  // Runs a full fetch to its end.
  void FetchAll() {
    // Start only queues the work, so WaitIdle is what makes the fetch complete before the call
    // returns.
    fetch.Start();
    workers.WaitIdle();
  }

  FakeHttpServer server;
  Form form;
  StList list;
  ServerLines lines;
  ListSorting sorting;
  FullListFetch fetch;
  RefreshSchedule schedule;
  ListFilters filters;
};

}  // namespace kestrova::test
