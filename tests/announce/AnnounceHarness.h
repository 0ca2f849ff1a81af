#pragma once
// The whole program core against loopback fakes of the program's server and
// of Feishu, with a real announcement database in a temporary folder.
#include <nlohmann/json.hpp>

#include "program/Program.h"
#include "shell/MainFormControls.h"
#include "shell/Shell.h"
#include "shell/StartupFiles.h"
#include "shell/Workers.h"
#include "common/Clock.h"
#include "common/Endpoints.h"
#include "common/WebFetch.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"

namespace kestrova::test {

inline Endpoints LoopbackProgramEndpoints(const FakeHttpServer& server) {
  Endpoints e;
  e.serverAddress = "127.0.0.1";
  e.apiPort = server.Port();
  e.displayPort = server.Port();
  e.fullListUrl = server.BaseUrl() + "/api/stlist.php?api_key=";
  e.feishuBase = server.BaseUrl();
  return e;
}

inline const std::string kWebhookPath = "/open-apis/bot/v2/hook/test-token";

struct AnnounceHarness : TestServices {
  explicit AnnounceHarness(MarketTime now = MakeMarketTime(2026, 12, 14, 16, 0, 0))
      : TestServices(now), program(services, pinger, dir.Path() / "kestrova") {
    endpoints = LoopbackProgramEndpoints(server);
    std::filesystem::create_directories(dir.Path() / "data");
    EnsureTemplateDatabase(AnnouncementDatabasePath(dir.Path()));
    program.store.Connect(AnnouncementDatabasePath(dir.Path()));
    Form& form = program.mainForm;
    form.SetChecked(mainform::kLineOneRadio, true);
    form.SetText(mainform::kWebhookEdit, WebhookUrl());
    form.SetChecked(mainform::kFeishuAlertCheck, true);
    form.SetChecked(mainform::kSoundAlertCheck, true);
    server.Answer("POST", kWebhookPath, Reply(200, R"({"code":0,"msg":"success","data":{}})"));
  }

  std::string WebhookUrl() const { return server.BaseUrl() + kWebhookPath; }

  // The posts Feishu received, parsed (each must be valid JSON).
  std::vector<nlohmann::json> Posts() const {
    std::vector<nlohmann::json> posts;
    for (const RecordedRequest& r : server.RequestsTo(kWebhookPath)) {
      posts.push_back(nlohmann::json::parse(r.body));
    }
    return posts;
  }

  // Stored rows: art code -> send_flag.
  std::map<std::string, int> Stored() {
    std::map<std::string, int> rows;
    JsonNode list = program.store.ListAnnouncements();
    for (std::size_t i = 0; i < list.Size(); ++i) {
      rows[list.Element(i).Member("ann_code").Text()] = static_cast<int>(list.Element(i).Member("send_flag").AsInt());
    }
    return rows;
  }

  FakeHttpServer server;
  SystemPinger pinger;
  Program program;
};

}  // namespace kestrova::test
