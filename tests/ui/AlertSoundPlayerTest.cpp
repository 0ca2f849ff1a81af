// The alert player on a machine without sound: alerts raised from a worker
// and from the UI thread are taken without fuss, and the owner hears about
// the missing device once, not once per alert.
#include "announce/ui/AlertSoundPlayer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>
#include <string>
#include <thread>
#include <vector>

namespace kestrova {
namespace {

TEST(AlertSoundPlayerTest, PlaysAndStopsFromAnyThreadAndReportsAMissingDeviceOnce) {
  ui::AlertSoundPlayer player;
  std::vector<std::string> reports;
  player.onUnavailable = [&](const std::string& text) { reports.push_back(text); };

  std::thread worker([&] { player.Play(AlertClip::C, true); });
  worker.join();
  player.Play(AlertClip::A, false);
  player.Stop();
  // Queued after the calls above on the same object, so it runs after them.
  bool settled = false;
  QMetaObject::invokeMethod(&player, [&] { settled = true; }, Qt::QueuedConnection);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled; }));

  if (QMediaDevices::defaultAudioOutput().isNull()) {
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], ui::AlertSoundPlayer::kUnavailableText);
  } else {
    EXPECT_LE(reports.size(), 1u);
  }
}

}  // namespace
}  // namespace kestrova
