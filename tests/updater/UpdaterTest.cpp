// The update flow against a loopback HTTPS server with a certificate made for
// the test: what is asked, opened, downloaded, checked and started.
#include "updater/Updater.h"

#include <gtest/gtest.h>

#include "common/AtomicFile.h"
#include "common/Endpoints.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

constexpr char kProgramBytes[] = "#!/bin/sh\necho new version\n";

struct UpdaterHarness : test::TestServices {
  UpdaterHarness()
      : server(true),
        trusting(FetchLimits{.caBundle = server.CertificateFile()}),
        trustingServices{clock, platform, workers, shell, trusting, eastMoney, endpoints, dir.Path()},
        updater(trustingServices, dir.Path() / "bin") {
    fs::create_directories(dir.Path() / "bin");
    endpoints.updateManifestUrl = server.BaseUrl() + "/kestrova/latest.json";
    server.Answer("GET", "/kestrova/KestraV4.2.AppImage", test::Reply(200, kProgramBytes));
    updater.Connect().hideMainWindow = [this] { ++hidden; };
    updater.Connect().quit = [this] { ++quits; };
    updater.Connect().openUpdateWindow = [this](const UpdateOffer& offer) { windowFor.push_back(offer.version); };
  }
  void Manifest(const std::string& json) { server.Answer("GET", "/kestrova/latest.json", test::Reply(200, json)); }
  std::string ProgramUrl() const { return server.BaseUrl() + "/kestrova/KestraV4.2.AppImage"; }

  test::FakeHttpServer server;
  WebFetch trusting;
  Services trustingServices;
  Updater updater;
  int hidden = 0;
  int quits = 0;
  std::vector<std::string> windowFor;
};

TEST(UpdaterTest, NamesAndManifest) {
  EXPECT_EQ(UpdateTargetName("4.2"), "KestraV4.2.AppImage");
  EXPECT_EQ(UpdateTargetName("4.2.AppImage"), "KestraV4.2.AppImage");
  EXPECT_TRUE(IsProgramAddress("https://x.org/KestraV4.2.APPIMAGE"));
  EXPECT_FALSE(IsProgramAddress("https://x.org/download.html"));
  EXPECT_EQ(DownloadProgressText(1572864, 3145728), "正在下载:1.50MB/3.00MB  进度:50%");
  EXPECT_EQ(DownloadPercent(5, 0), 0);
  auto offer = ParseUpdateManifest(R"({"version":"4.2","url":"u","forced":true,"note":"n","sha256":"AB"})");
  ASSERT_TRUE(offer);
  EXPECT_TRUE(offer->forced);
  EXPECT_EQ(offer->sha256, "ab");
  EXPECT_FALSE(ParseUpdateManifest("[1]"));
  EXPECT_FALSE(ParseUpdateManifest(R"({"url":"u"})"));
}

TEST(UpdaterTest, WhatTheManifestLeadsTo) {
  struct Case {
    const char* name;
    std::string manifest;
    bool answerYes;
    int questions;
    int hidden;
    int quits;
    std::size_t opened;
    std::size_t windows;
  };
  const std::string program = R"(","url":"https://h/KestraV4.2.AppImage","sha256":"00"})";
  const Case cases[] = {
      {"same version", R"({"version":"4.1)" + program, true, 0, 0, 0, 0, 0},
      {"declined", R"({"version":"4.2)" + program, false, 1, 0, 0, 0, 0},
      {"accepted", R"({"version":"4.2)" + program, true, 1, 1, 0, 0, 1},
      {"forced", R"({"version":"4.2","forced":true,"url":"https://h/KestraV4.2.AppImage"})", false, 0, 1, 0, 0, 1},
      {"a page", R"({"version":"4.2","forced":true,"url":"https://h/download.html"})", true, 0, 1, 1, 1, 0},
      {"not a manifest", "<html>", true, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdaterHarness h;
    h.Manifest(c.manifest);
    h.platform.SetAnswer(c.answerYes);
    h.updater.CheckForUpdate();
    EXPECT_EQ(h.platform.Messages().size(), static_cast<std::size_t>(c.questions));
    if (c.questions > 0) {
      EXPECT_EQ(h.platform.Messages()[0].text, "检测到最新版本V4.2\r\n,是否更新？");
      EXPECT_EQ(h.platform.Messages()[0].title, "提示");
    }
    EXPECT_EQ(h.hidden, c.hidden);
    EXPECT_EQ(h.quits, c.quits);
    EXPECT_EQ(h.platform.Opened().size(), c.opened);
    EXPECT_EQ(h.windowFor.size(), c.windows);
    EXPECT_TRUE(h.platform.Started().empty());
  }
}

TEST(UpdaterTest, NoManifestOrAPlainHttpOneIsNeverAsked) {
  UpdaterHarness h;
  h.endpoints.updateManifestUrl = "";
  h.updater.CheckForUpdate();
  h.endpoints.updateManifestUrl = "http://127.0.0.1:1/latest.json";
  h.updater.CheckForUpdate();
  EXPECT_TRUE(h.server.Requests().empty());
  EXPECT_TRUE(h.platform.Messages().empty());
}

TEST(UpdaterTest, OnlyADownloadThatMatchesItsChecksumIsStarted) {
  UpdaterHarness h;
  const std::string sha = Sha256OfFile([&] {
    fs::path sample = h.dir.Path() / "sample";
    WriteFileAtomically(sample, kProgramBytes);
    return sample;
  }());
  ASSERT_EQ(sha.size(), 64u);
  UpdateOffer offer{"4.2", h.ProgramUrl(), true, "", "0000" + sha.substr(4)};
  fs::path target = h.updater.TargetFile(offer);
  WriteFileAtomically(target, "old file");

  FileDownload first(h.server.CertificateFile());
  int completed = 0;
  EXPECT_EQ(h.updater.DownloadAndStart(offer, first, [&] { ++completed; }), Updater::Outcome::ChecksumMismatch);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(fs::exists(h.updater.TempFile())) << "a mismatching download is deleted";
  EXPECT_EQ(ReadWholeFile(target), "old file") << "and never replaces or starts anything";
  EXPECT_TRUE(h.platform.Started().empty());
  EXPECT_NE(h.shell.LogText().find("校验值不符"), std::string::npos);

  offer.sha256 = sha;
  FileDownload second(h.server.CertificateFile());
  EXPECT_EQ(h.updater.DownloadAndStart(offer, second, {}), Updater::Outcome::Started);
  EXPECT_EQ(ReadWholeFile(target), kProgramBytes) << "the old file of that name is replaced";
  EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(h.platform.Started(), std::vector<std::string>{target.string()});
  EXPECT_EQ(h.quits, 1);
  EXPECT_EQ(second.Done(), static_cast<long long>(std::string(kProgramBytes).size()));
}

TEST(UpdaterTest, AnUntrustedPeerGetsNoDownload) {
  UpdaterHarness h;
  UpdateOffer offer{"4.2", h.ProgramUrl(), true, "", "00"};
  FileDownload untrusting;  // the system's store only: the test certificate is unknown
  EXPECT_EQ(h.updater.DownloadAndStart(offer, untrusting, {}), Updater::Outcome::DownloadFailed);
  EXPECT_TRUE(h.platform.Started().empty());
  EXPECT_FALSE(fs::exists(h.updater.TempFile()));
}

}  // namespace
}  // namespace kestrova
