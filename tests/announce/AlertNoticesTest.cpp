// Desktop notes go with the alert sounds: one note per sounded alert, with
// the stock's code and the alert's text; the pause holds back sounds and
// notes but never Feishu or the log, and ends by itself after its time.
#include <gtest/gtest.h>

#include "AnnounceHarness.h"
#include "announce/AlertNotices.h"

namespace kestrova {
namespace {

using namespace mainform;
using nlohmann::json;

class RecordingNotices final : public DesktopNotices {
 public:
  void Show(const AlertNote& note) override {
    std::lock_guard lock(mutex_);
    shown_.push_back(note);
  }
  std::vector<AlertNote> Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<AlertNote> shown_;
};

void ServeAnnouncement(test::AnnounceHarness& h, const std::string& artCode) {
  json item = {{"stname", "*ST甲"}, {"leixing", "重大事项"}, {"title", "关于控股股东股份质押的公告"}, {"sid", "600001"},
               {"ann_code", artCode}, {"data_time", "2026-12-14 15:31:02"}};
  h.server.Answer("GET", "/api/stann.php", test::Reply(200, json{{"totle", "1"}, {"data", {item}}}.dump()));
  h.server.Answer("GET", "/display_im.php", test::Reply(200, "解除质押"));
}

TEST(AlertNoticesTest, AnnouncementAlertShowsOneNoteAndThePauseSilencesOnlySoundAndNote) {
  test::AnnounceHarness h;
  RecordingNotices notices;
  h.program.notifier.SetDesktopNotices(&notices);

  ServeAnnouncement(h, "AN1");
  h.program.feed.FeedPass();
  ASSERT_EQ(notices.Shown().size(), 1u);
  EXPECT_EQ(notices.Shown()[0].code, "600001");
  EXPECT_EQ(notices.Shown()[0].text, "*ST甲：关于控股股东股份质押的公告");
  EXPECT_EQ(h.platform.Sounds().size(), 1u);

  AlertPause& pause = h.program.notifier.Pause();
  pause.PauseFor(AlertPause::kDefaultPause);
  EXPECT_EQ(pause.PausedUntilText(), "16:30");
  ServeAnnouncement(h, "AN2");
  h.program.feed.FeedPass();
  EXPECT_EQ(notices.Shown().size(), 1u);
  EXPECT_EQ(h.platform.Sounds().size(), 1u);
  EXPECT_EQ(h.Posts().size(), 2u) << "Feishu goes on";
  EXPECT_EQ(h.Stored()["AN2"], 0);

  // The pause runs out by itself; a resume ends it at once.
  h.clock.Set(MakeMarketTime(2026, 12, 14, 16, 30, 0));
  EXPECT_FALSE(pause.Paused());
  EXPECT_EQ(pause.PausedUntilText(), std::nullopt);
  pause.PauseFor(AlertPause::kDefaultPause);
  pause.Resume();
  ServeAnnouncement(h, "AN3");
  h.program.feed.FeedPass();
  EXPECT_EQ(notices.Shown().size(), 2u);
  EXPECT_EQ(h.platform.Sounds().size(), 2u);
}

TEST(AlertNoticesTest, NoSoundNoNote) {
  test::AnnounceHarness h;
  RecordingNotices notices;
  h.program.notifier.SetDesktopNotices(&notices);
  h.program.mainForm.SetChecked(kSoundAlertCheck, false);
  ServeAnnouncement(h, "AN1");
  h.program.feed.FeedPass();
  EXPECT_TRUE(notices.Shown().empty());
  EXPECT_EQ(h.Posts().size(), 1u);
}

}  // namespace
}  // namespace kestrova
