#pragma once
// The server's announcement feed: every announcement is stored once, judged
// by its title, and an alert-worthy one is alerted exactly once, when the
// server's interpretation of it is ready. Its Feishu post waits in the
// store's outbox until Feishu takes it, so a refused or cut post is sent
// again by a later pass, and never twice.
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "announce/AnnouncementStore.h"
#include "announce/Notifier.h"
#include "shell/Form.h"
#include "lines/ServerLines.h"
#include "shell/Services.h"

namespace kestrova {

enum class Judgement { Silent, AlertWorthy };

bool HasInterestKeyword(std::string_view title);
bool HasRoutineKeyword(std::string_view title);
// Silent when of no interest, routine (unless an annual report) or a risk
// warning; otherwise alert-worthy.
Judgement JudgeTitle(std::string_view title);

// An interpretation the server has finished.
bool InterpretationReady(std::string_view text);

// The message text and post title of an alert.
struct FeedAlert {
  std::string message;
  std::string titleKey;  // "股票" or, with a headline, "股票更新通知"
  std::string title;
};
FeedAlert BuildFeedAlert(const Announcement& announcement, std::string_view interpretation, bool pending);

// Blank lines removed ("\n\s*\r"), then every line break.
std::string WithoutLineBreaks(std::string_view text);

class ServerFeed {
 public:
  ServerFeed(Services& services, Form& mainForm, const ServerLines& lines, AnnouncementStore& store,
             Notifier& notifier)
      : services_(services), form_(mainForm), lines_(lines), store_(store), notifier_(notifier) {}

  // At start-up: marks everything the server lists now as seen. Waits for a
  // pass that is running, so the two never judge one announcement together.
  void SeedFeed();
  // On the refresh schedule: stores what is new and alerts what deserves it.
  // A pass that finds seeding or another pass running does nothing.
  void FeedPass();
  // Alerts whose Feishu post is still waiting after the last pass (each is
  // logged already and is posted by a later pass); 0 when all arrived.
  int UndeliveredAlerts() const { return undelivered_.load(); }

 private:
  void RunPass();
  // Stores what the feed lists that is new and alerts what deserves it.
  void JudgeFeed(const std::string& webhook);
  std::string FetchInterpretation(const Announcement& announcement);
  // Logs the alert, queues its Feishu post (a store that cannot keep it
  // gets one try at once) and sounds it.
  void Alert(const Announcement& announcement, const std::string& interpretation, bool pending,
             const std::string& webhook);
  // Posts what waits in the outbox, oldest first. A post Feishu takes, or
  // refuses for good, is settled; any other stays for the next pass, and a
  // failure that says Feishu takes nothing now leaves the rest waiting too.
  void PostPending(const std::string& webhook);

  Services& services_;
  Form& form_;
  const ServerLines& lines_;
  AnnouncementStore& store_;
  Notifier& notifier_;
  // Seeding and passes share it: an announcement is inserted and alerted by
  // one of them only.
  std::mutex feedRunning_;
  std::atomic<int> undelivered_{0};
};

}  // namespace kestrova
