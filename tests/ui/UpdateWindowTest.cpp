// Window 7 as the user sees it: its height follows the note, and cancelling
// before any byte arrived closes it and ends the program without a question.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "shell/ui/FormBinder.h"
#include "common/AtomicFile.h"
#include "support/FakeHttpServer.h"
#include "support/TestServices.h"
#include "updater/UpdatePackage.h"
#include "updater/ui/UpdateWindow.h"

namespace kestrova {
namespace {

using ui::ToQ;

TEST(UpdateWindowTest, HeightFollowsTheNoteAndAnEarlyCancelEndsAtOnce) {
  test::TestServices t;
  Updater updater(t.services, t.dir.Path());
  int quits = 0;
  updater.Connect().quit = [&] { ++quits; };
  for (const char* note : {"", "修正了若干问题"}) {
    ui::UpdateWindow window(t.services, updater, UpdateOffer{"4.2", "https://127.0.0.1:1/KestraV4.2.AppImage", true,
                                                             note, ""});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.height(), std::string(note).empty() ? 92 : 171);
    auto* noteBox = window.findChild<QPlainTextEdit*>(ui::kUpdateNoteEdit);
    ASSERT_NE(noteBox, nullptr);
    EXPECT_EQ(noteBox->isVisible(), !std::string(note).empty());
    EXPECT_EQ(noteBox->toPlainText(), ToQ(note));
  }
  ui::UpdateWindow window(t.services, updater, UpdateOffer{"4.2", "https://127.0.0.1:1/KestraV4.2.AppImage", true, "", ""});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.findChild<QPushButton*>(ui::kUpdateCancelButton)->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(t.platform.Messages().empty()) << "nothing downloaded yet: no question";
}

// Every way out of window 7 ends its transfer: the download worker is done at
// once, update.temp is gone and the program ends. The cancel button's
// question, once bytes arrived, is window 7's and has the exclamation icon.
TEST(UpdateWindowTest, ClosingByEscOrTheTitleBarCancelsTheTransfer) {
  for (bool byEsc : {true, false}) {
    SCOPED_TRACE(byEsc ? "Esc" : "title bar");
    test::TestServices t;
    test::FakeHttpServer server;
    test::ScriptedAnswer stalled = test::Reply(200, std::string(4 << 20, 'x'));
    stalled.stallAfterBytes = 2 << 20;
    stalled.stall = std::chrono::seconds(30);
    server.Answer("GET", "/KestraV4.2.AppImage", stalled);
    Updater updater(t.services, t.dir.Path());
    int quits = 0;
    updater.Connect().quit = [&] { ++quits; };
    ui::UpdateWindow window(t.services, updater,
                            UpdateOffer{"4.2", server.BaseUrl() + "/KestraV4.2.AppImage", true, "", std::string(64, 'c')});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.StartDownload();
    auto* label = window.findChild<QLabel*>(ui::kUpdateLabel);
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text().contains(ToQ("正在下载:2.00MB")); }, 10000));

    t.platform.SetAnswer(false);  // "No": the download goes on
    window.findChild<QPushButton*>(ui::kUpdateCancelButton)->click();
    ASSERT_EQ(t.platform.Messages().size(), 1u);
    EXPECT_EQ(t.platform.Messages()[0].text, "是否取消结束更新？");
    EXPECT_EQ(t.platform.Messages()[0].look.icon, BoxIcon::Exclamation);
    EXPECT_EQ(t.platform.Messages()[0].look.owner, window.objectName().toStdString());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(quits, 0);

    if (byEsc) {
      QTest::keyClick(&window, Qt::Key_Escape);
    } else {
      window.close();
    }
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(t.workers.WaitIdle(std::chrono::milliseconds(700))) << "the transfer ended with the window";
    EXPECT_FALSE(std::filesystem::exists(updater.TempFile()));
  }
}

// An installed program's window ends with the command, selected for copying;
// it starts nothing and the program goes on until the user closes the window,
// which then asks nothing and leaves the package in place.
TEST(UpdateWindowTest, AnInstalledProgramShowsTheInstallCommandAndStartsNothing) {
  test::TestServices t;
  namespace fs = std::filesystem;
  const fs::path bin = t.dir.Path() / "usr" / "bin";
  fs::create_directories(bin);
  fs::create_directories(t.dir.Path() / "usr" / "share" / "kestrova");
  const std::string bytes = "!<arch>\nnew package\n";
  WriteFileAtomically(t.dir.Path() / "sample", bytes);
  test::FakeHttpServer server;
  server.Answer("GET", "/kestrova_4.2_amd64.deb", test::Reply(200, bytes));
  Updater updater(t.services, bin);
  int quits = 0;
  updater.Connect().quit = [&] { ++quits; };
  UpdateOffer offer{.version = "4.2", .address = "", .note = "", .sha256 = "",
                    .packageAddress = server.BaseUrl() + "/kestrova_4.2_amd64.deb",
                    .packageSha256 = Sha256OfFile(t.dir.Path() / "sample")};
  ui::UpdateWindow window(t.services, updater, offer);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.StartDownload();
  auto* command = window.findChild<QLineEdit*>(ui::kUpdateCommandEdit);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return command->isVisible(); }, 10000));

  const fs::path package = t.dir.Path() / "updates" / *PackageFileName("4.2");
  EXPECT_EQ(command->text(), ToQ("sudo apt install " + package.string()));
  EXPECT_TRUE(command->isReadOnly());
  EXPECT_EQ(command->selectedText(), command->text());
  EXPECT_TRUE(window.rect().contains(command->geometry()));
  EXPECT_EQ(ReadWholeFile(package), bytes);
  EXPECT_TRUE(fs::is_empty(bin));
  EXPECT_TRUE(t.platform.Started().empty());
  EXPECT_EQ(quits, 0) << "the user reads the command first";

  window.findChild<QPushButton*>(ui::kUpdateCancelButton)->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(t.platform.Messages().empty()) << "nothing left to cancel: no question";
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(fs::exists(package));
}

}  // namespace
}  // namespace kestrova
