#pragma once
// Window 4's core inside the whole program, against one loopback server that
// stands in for the program's display pages and for East Money's
// announcement and news hosts, with a real announcement database. Answers
// are built from the recorded East Money samples (fixtures/eastmoney).
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <sstream>

#include "support/Fixtures.h"
#include "program/Program.h"
#include "shell/MainFormControls.h"
#include "newswindow/NewsFormControls.h"
#include "shell/StartupFiles.h"
#include "shell/Workers.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"

namespace kestrova::test {

inline nlohmann::json EastMoneySample(const std::string& file) {
  std::ifstream in(::kestrova::test::FixturesFolder() + "/eastmoney/" + file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return nlohmann::json::parse(content.str());
}

// One element of the announcement list, shaped like the recorded one.
inline nlohmann::json AnnItem(const std::string& art, const std::string& title, const std::string& name,
                              const std::string& code, const std::string& eiTime = "2026-12-14 18:55:28:000") {
  nlohmann::json item = EastMoneySample("ann.json")["sample_1_stock_002507_page_size_2"]["data"]["list"][0];
  item["art_code"] = art;
  item["title"] = title;
  item["codes"][0]["short_name"] = name;
  item["codes"][0]["stock_code"] = code;
  item["eiTime"] = eiTime;
  return item;
}

// A page of the announcement list in the service's envelope.
inline std::string AnnPage(const std::vector<nlohmann::json>& items) {
  nlohmann::json page = EastMoneySample("ann.json")["sample_1_stock_002507_page_size_2"];
  page["data"]["list"] = items;
  page["data"]["page_size"] = items.size();
  return page.dump();
}

// One news item, shaped like the recorded one.
inline nlohmann::json NewsItem(const std::string& art, const std::string& title, const std::string& shown) {
  nlohmann::json item = EastMoneySample("news_getListInfo.json")["sample_item"];
  item["Art_Code"] = art;
  item["Art_Title"] = title;
  item["Art_ShowTime"] = shown;
  item["Art_Url"] = "http://finance.eastmoney.com/a/" + art + ".html";
  return item;
}

// The news list answers as a script call.
inline std::string NewsPage(const std::vector<nlohmann::json>& items) {
  nlohmann::json data = {{"list", items}, {"page_size", items.size()}, {"page_index", 1}};
  return "callback(" + nlohmann::json{{"data", data}, {"rc", 1}}.dump() + ")";
}

struct NewsWindowHarness : TestServices {
  explicit NewsWindowHarness(MarketTime now = MakeMarketTime(2026, 12, 14, 16, 0, 0))
      : TestServices(now), program(fastServices, pinger, dir.Path() / "kestrova") {
    endpoints.serverAddress = "127.0.0.1";
    endpoints.apiPort = server.Port();
    endpoints.displayPort = server.Port();
    endpoints.announcementListBase = server.BaseUrl();
    endpoints.newsListBase = server.BaseUrl();
    std::filesystem::create_directories(dir.Path() / "data");
    EnsureTemplateDatabase(AnnouncementDatabasePath(dir.Path()));
    program.store.Connect(AnnouncementDatabasePath(dir.Path()));
    program.mainForm.SetChecked(mainform::kLineOneRadio, true);
    program.mainForm.SetChecked(mainform::kSoundAlertCheck, true);
  }

  NewsWindow& news() { return program.newsWindow; }

  void Store(const std::string& art, const std::string& title, const std::string& time = "2026-12-14 15:31:02") {
    program.store.AddAnnouncement({"*ST甲", "重大事项", title, time, art, "600001"}, SendFlag::Silent);
  }

  std::vector<std::string> ArtCodes() {
    std::vector<std::string> codes;
    for (const NewsRow& row : news().List().Rows()) {
      codes.push_back(row.artCode);
    }
    return codes;
  }

  // Gestures name rows by the id the list gave them.
  NewsList::RowId IdAt(int row) {
    std::optional<NewsRow> r = news().List().Row(row);
    return r ? r->id : 0;
  }
  NewsList::RowId IdOfArt(const std::string& art) { return IdAt(news().List().FindArtCode(art)); }
  int IndexOf(NewsList::RowId id) {
    std::vector<NewsRow> rows = news().List().Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].id == id) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  std::string Preview() { return news().NewsForm().Caption(newsform::kPreviewLabel); }

  // Every worker started so far has ended.
  bool Settle() { return workers.WaitIdle(std::chrono::seconds(20)); }

  FakeHttpServer server;
  // Paced as in the program, with a short pause: a test walks 30 pages.
  HostPacer fastPacer{web, PacingSettings{.pause = std::chrono::milliseconds(5)}, [](const std::string&) {}};
  Services fastServices{clock, platform, workers, shell, web, fastPacer, endpoints, dir.Path()};
  SystemPinger pinger;
  Program program;
};

}  // namespace kestrova::test
