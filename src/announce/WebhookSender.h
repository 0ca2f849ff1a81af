#pragma once
// Sends Feishu webhook posts through one queue that keeps Feishu's limits
// (5 messages a second, 100 a minute) and sends a throttled message again,
// so a burst of alerts loses none. Only addresses on the Feishu (or Lark)
// open platform itself are sent to: alert texts never go to a stranger.
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "common/Endpoints.h"
#include "common/WebFetch.h"

namespace kestrova {

inline constexpr std::string_view kWrongWebhookAddress = "webhook地址不正确";
inline constexpr std::string_view kSignatureRefusedText =
    "飞书拒绝了消息签名（19021）：请核对设置中的飞书签名密钥与机器人安全设置里的一致，"
    "并检查本机时钟是否准确（与标准时间相差不能超过1小时）";

// True when Feishu said "too many messages": HTTP 429, or an answer whose JSON
// "code" is 11232. The same digits anywhere else (a message text, a token)
// are not a throttle.
bool IsThrottledAnswer(const FetchResult& result);

// What became of one post.
struct WebhookDelivery {
  enum class Outcome {
    Delivered,
    Refused,  // retrying cannot mend it: not a Feishu address, or the signature refused
    Failed,   // not taken this time (no connection, throttled, an error answer): try again later
  };
  Outcome outcome = Outcome::Failed;
  std::string text;     // Feishu's answer, or the refusal text
  std::string problem;  // when not delivered: what went wrong, in words
  // Feishu answered about this message (not throttled, no server error): it
  // takes others now, and only this one was refused.
  bool answered = false;
};

class WebhookSender {
 public:
  struct Limits {
    int perSecond = 5;
    int perMinute = 100;
    int retries = 5;
    std::chrono::milliseconds throttledPause{1000};
  };

  WebhookSender(const WebFetch& web, const Endpoints& endpoints, Limits limits)
      : web_(web), endpoints_(endpoints), limits_(limits) {}
  WebhookSender(const WebFetch& web, const Endpoints& endpoints) : WebhookSender(web, endpoints, Limits()) {}

  // True when the address is on the scheme, host and port of the Feishu or
  // Lark open-platform base.
  bool IsFeishuAddress(std::string_view address) const;

  // Where the bot's secret comes from, read at each post so a changed
  // secret applies to the next message; "" means the bot checks no
  // signature and posts go unsigned.
  void SetSecretSource(std::function<std::string()> secret);

  // Posts the JSON (UTF-8) and returns the response text. Blocks the calling
  // worker until its turn in the queue. A refused address returns
  // "webhook地址不正确" without sending. With a secret every post is signed;
  // a signature Feishu refuses is never sent again and comes back as
  // kSignatureRefusedText, what to check, for the caller's log line.
  std::string PostWebhook(const std::string& address, const std::string& json) { return Deliver(address, json).text; }
  // The same, with what became of it.
  WebhookDelivery Deliver(const std::string& address, const std::string& json);
  // Tests shorten the pauses; the live limits are Feishu's.
  void SetLimits(const Limits& limits);

 private:
  // Reserves the earliest send time the limits allow.
  std::chrono::steady_clock::time_point ReserveSlot();
  // False when the web was cancelled (the program is closing) first.
  bool WaitUnlessCancelled(std::chrono::steady_clock::time_point until) const;

  const WebFetch& web_;
  const Endpoints& endpoints_;
  Limits limits_;
  std::mutex mutex_;  // guards sent_, secret_ and limits_
  std::function<std::string()> secret_;
  std::deque<std::chrono::steady_clock::time_point> sent_;
};

}  // namespace kestrova
