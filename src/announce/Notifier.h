#pragma once
// The three alert channels every monitor uses: a Feishu group message, an
// alert sound and the log. The channels are switched by the main window's
// check boxes, read at each alert.
#include <string>

#include "announce/AlertNotices.h"
#include "announce/WebhookSender.h"
#include "shell/Form.h"
#include "shell/Platform.h"
#include "lines/ServerLines.h"
#include "shell/Services.h"

namespace kestrova {

// The stock a post message is about, taken from its row in one step.
struct StockRef {
  std::string code;
  std::string name;
  std::string penalties;  // column 25, for its PDF link
};

class Notifier {
 public:
  Notifier(Services& services, Form& mainForm, const ServerLines& lines, WebhookSender& sender)
      : services_(services), form_(mainForm), lines_(lines), sender_(sender), pause_(services.clock) {}

  // A text message, or (with `stock`) a post about the stock whose link
  // depends on the column. A webhook address that is not Feishu's switches
  // Feishu alerts off and returns "webhook地址不正确".
  std::string SendFeishu(const std::string& text, const StockRef* stock = nullptr, int column = -1);
  std::string PostWebhook(const std::string& address, const std::string& json) {
    return sender_.PostWebhook(address, json);
  }
  WebhookDelivery DeliverWebhook(const std::string& address, const std::string& json) {
    return sender_.Deliver(address, json);
  }

  // The page a post about a list change links to: line one's display page.
  std::string FeishuDetailLink(const std::string& code, int column) const;

  bool FeishuOn() const;
  bool SoundOn() const;
  // Plays the clip when the sound box is checked, and shows the note on the
  // desktop with it.
  void Sound(AlertClip clip, bool looped = false, const AlertNote& note = {});
  // The same for a monitor whose own box said yes to sound: unless alerts
  // are paused, plays the clip and shows the note.
  void PlayAndShow(AlertClip clip, bool looped, const AlertNote& note);

  // One monitor alert about a stock through every channel: the log line,
  // a Feishu text when Feishu is on (what Feishu answered is logged unless
  // it succeeded), and the clip with the desktop note when sound is on and
  // alerts are not paused. Blocks on Feishu: call it on a worker.
  void AlertEverywhere(AlertClip clip, const AlertNote& note);

  // Where notes go; set once by the top before monitors start, it must
  // outlive this notifier. Without one no note is shown.
  void SetDesktopNotices(DesktopNotices* notices) { notices_ = notices; }
  AlertPause& Pause() { return pause_; }

  // The "测试" button: a test message, then what Feishu said. Blocks; run it
  // on a worker.
  void TestWebhook();
  // "停止提示音", and any click on "声音提醒".
  void StopSound();

 private:
  Services& services_;
  Form& form_;
  const ServerLines& lines_;
  WebhookSender& sender_;
  AlertPause pause_;
  DesktopNotices* notices_ = nullptr;
};

}  // namespace kestrova
