// Window 7 as the user sees it: its height follows the note, and cancelling
// before any byte arrived closes it and ends the program without a question.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "shell/ui/FormBinder.h"
#include "support/TestServices.h"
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

}  // namespace
}  // namespace kestrova
