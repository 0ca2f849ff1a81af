// The update flow against a loopback HTTPS server with a certificate made for
// the test: what is asked, opened, downloaded, checked and started.
#include "updater/Updater.h"

#include <gtest/gtest.h>

#include <future>

#include "common/AtomicFile.h"
#include "common/Endpoints.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

constexpr char kProgramBytes[] = "#!/bin/sh\necho new version\n";
// A checksum of the right form that matches nothing downloaded here.
const std::string kSomeSha(64, 'c');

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
  // A server that sends more than it announced fills the bar, no further.
  EXPECT_EQ(DownloadPercent(1LL << 62, 1), 100);
  EXPECT_EQ(DownloadPercent(3, 4), 75);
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
  const std::string program = R"(","url":"https://h/KestraV4.2.AppImage","sha256":")" + kSomeSha + R"("})";
  const Case cases[] = {
      {"same version", R"({"version":"4.1)" + program, true, 0, 0, 0, 0, 0},
      {"declined", R"({"version":"4.2)" + program, false, 1, 0, 0, 0, 0},
      {"accepted", R"({"version":"4.2)" + program, true, 1, 1, 0, 0, 1},
      {"forced", R"({"version":"4.2","forced":true)" + program.substr(1), false, 0, 1, 0, 0, 1},
      // A program that could never be checked is refused before anything:
      // no question, no window, no download.
      {"forced, no checksum", R"({"version":"4.2","forced":true,"url":"https://h/KestraV4.2.AppImage"})", true, 0,
       0, 0, 0, 0},
      {"no checksum", R"({"version":"4.2","url":"https://h/KestraV4.2.AppImage","sha256":""})", true, 0, 0, 0, 0, 0},
      {"not a checksum", R"({"version":"4.2","url":"https://h/KestraV4.2.AppImage","sha256":"00"})", true, 0, 0, 0,
       0, 0},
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

  FileDownload first(h.trusting);
  int completed = 0;
  EXPECT_EQ(h.updater.DownloadAndStart(offer, first, [&] { ++completed; }), Updater::Outcome::ChecksumMismatch);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(fs::exists(h.updater.TempFile())) << "a mismatching download is deleted";
  EXPECT_EQ(ReadWholeFile(target), "old file") << "and never replaces or starts anything";
  EXPECT_TRUE(h.platform.Started().empty());
  EXPECT_NE(h.shell.LogText().find("校验值不符"), std::string::npos);

  offer.sha256 = sha;
  FileDownload second(h.trusting);
  EXPECT_EQ(h.updater.DownloadAndStart(offer, second, {}), Updater::Outcome::Started);
  EXPECT_EQ(ReadWholeFile(target), kProgramBytes) << "the old file of that name is replaced";
  EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(h.platform.Started(), std::vector<std::string>{target.string()});
  EXPECT_EQ(h.quits, 1);
  EXPECT_EQ(second.Done(), static_cast<long long>(std::string(kProgramBytes).size()));
}

TEST(UpdaterTest, AnUntrustedPeerGetsNoDownload) {
  UpdaterHarness h;
  UpdateOffer offer{"4.2", h.ProgramUrl(), true, "", kSomeSha};
  WebFetch plain;
  FileDownload untrusting(plain);  // the system's store only: the test certificate is unknown
  EXPECT_EQ(h.updater.DownloadAndStart(offer, untrusting, {}), Updater::Outcome::DownloadFailed);
  EXPECT_TRUE(h.platform.Started().empty());
  EXPECT_FALSE(fs::exists(h.updater.TempFile()));
}

TEST(UpdaterTest, AnOfferWithoutAChecksumIsNeverDownloaded) {
  UpdaterHarness h;
  FileDownload download(h.trusting);
  EXPECT_EQ(h.updater.DownloadAndStart(UpdateOffer{"4.2", h.ProgramUrl(), true, "", ""}, download, {}),
            Updater::Outcome::NoChecksum);
  EXPECT_TRUE(h.server.Requests().empty());
  EXPECT_NE(h.shell.LogText().find("sha256"), std::string::npos);
}

// Shutdown cancels every transfer through the WebFetch: the download's own
// handle too, within the time shutdown waits for the workers.
TEST(UpdaterTest, ShutdownEndsAStalledDownloadAtOnce) {
  UpdaterHarness h;
  test::ScriptedAnswer stalled = test::Reply(200, std::string(4096, 'x'));
  stalled.stallAfterBytes = 16;
  stalled.stall = std::chrono::seconds(20);
  h.server.Answer("GET", "/kestrova/KestraV4.2.AppImage", stalled);
  UpdateOffer offer{"4.2", h.ProgramUrl(), true, "", kSomeSha};
  FileDownload download(h.trusting);
  auto running = std::async(std::launch::async, [&] { return h.updater.DownloadAndStart(offer, download, {}); });
  ASSERT_TRUE(h.server.WaitForRequests(1, std::chrono::seconds(5)));
  const auto cancelled = std::chrono::steady_clock::now();
  h.trusting.CancelAll();
  ASSERT_EQ(running.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::milliseconds(700));
  EXPECT_EQ(running.get(), Updater::Outcome::Cancelled);
  EXPECT_FALSE(fs::exists(h.updater.TempFile()));
  EXPECT_TRUE(h.platform.Started().empty());
}

// The last byte may arrive while the program shuts down (or the window is
// closed): such a download is deleted, never put in place nor started.
TEST(UpdaterTest, ADownloadFinishingDuringShutdownIsNeitherRenamedNorStarted) {
  struct Case {
    const char* name;
    bool shutdown;  // else the window's own cancel
  };
  for (const Case& c : {Case{"shutdown", true}, Case{"window closed", false}}) {
    SCOPED_TRACE(c.name);
    UpdaterHarness h;
    fs::path sample = h.dir.Path() / "sample";
    WriteFileAtomically(sample, kProgramBytes);
    UpdateOffer offer{"4.2", h.ProgramUrl(), true, "", Sha256OfFile(sample)};
    WriteFileAtomically(h.updater.TargetFile(offer), "old file");
    FileDownload download(h.trusting);
    EXPECT_EQ(h.updater.DownloadAndStart(offer, download,
                                         [&] { c.shutdown ? h.trusting.CancelAll() : download.Cancel(); }),
              Updater::Outcome::Cancelled);
    EXPECT_FALSE(fs::exists(h.updater.TempFile()));
    EXPECT_EQ(ReadWholeFile(h.updater.TargetFile(offer)), "old file");
    EXPECT_TRUE(h.platform.Started().empty());
    EXPECT_EQ(h.quits, 0);
  }
}

}  // namespace
}  // namespace kestrova
