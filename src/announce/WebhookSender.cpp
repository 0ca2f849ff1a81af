#include "announce/WebhookSender.h"

#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "announce/FeishuSign.h"
#include "common/EastMoneyRequests.h"
#include "common/ServiceRequest.h"

namespace kestrova {

namespace {

constexpr std::chrono::milliseconds kArrivalMargin{100};

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool ok = false;
};

Origin OriginOf(std::string_view url) {
  Origin origin;
  CURLU* parsed = curl_url();
  if (curl_url_set(parsed, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      origin.scheme = scheme;
      origin.host = host;
      for (char& c : origin.host) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      }
      origin.port = port;
      origin.ok = true;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return origin;
}

bool SameOrigin(const Origin& a, const Origin& b) {
  return a.ok && b.ok && a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

constexpr int kFeishuThrottledCode = 11232;

}  // namespace

bool IsThrottledAnswer(const FetchResult& result) {
  if (result.status == 429) {
    return true;
  }
  nlohmann::json answer = nlohmann::json::parse(result.body, nullptr, false);
  if (!answer.is_object()) {
    return false;
  }
  auto code = answer.find("code");
  return code != answer.end() && code->is_number_integer() && code->get<long long>() == kFeishuThrottledCode;
}

bool WebhookSender::IsFeishuAddress(std::string_view address) const {
  Origin target = OriginOf(address);
  return SameOrigin(target, OriginOf(endpoints_.feishuBase)) || SameOrigin(target, OriginOf(endpoints_.larkBase));
}

bool WebhookSender::WaitUnlessCancelled(std::chrono::steady_clock::time_point until) const {
  // A closing program cancels the web: a worker waiting for its turn (up to
  // a minute under the per-minute limit) must not hold the shutdown up.
  constexpr std::chrono::milliseconds kSlice{50};
  while (!web_.Cancelled()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= until) {
      return true;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kSlice));
  }
  return false;
}

std::chrono::steady_clock::time_point WebhookSender::ReserveSlot() {
  using std::chrono::seconds;
  std::lock_guard lock(mutex_);
  auto slot = std::chrono::steady_clock::now();
  while (!sent_.empty() && sent_.front() <= slot - seconds(60)) {
    sent_.pop_front();
  }
  // The n-th most recent send decides: a new one may go a full window after
  // the send `limit` places back.
  auto respect = [&](std::size_t limit, std::chrono::milliseconds window) {
    if (sent_.size() >= limit) {
      auto bound = sent_[sent_.size() - limit] + window;
      if (bound > slot) {
        slot = bound;
      }
    }
  };
  // Feishu counts messages as they arrive, and the line's delay varies from
  // one message to the next: the windows carry a margin for that.
  respect(static_cast<std::size_t>(limits_.perSecond), seconds(1) + kArrivalMargin);
  respect(static_cast<std::size_t>(limits_.perMinute), seconds(60) + kArrivalMargin);
  sent_.push_back(slot);
  return slot;
}

void WebhookSender::SetSecretSource(std::function<std::string()> secret) {
  std::lock_guard lock(mutex_);
  secret_ = std::move(secret);
}

void WebhookSender::SetLimits(const Limits& limits) {
  std::lock_guard lock(mutex_);
  limits_ = limits;
}

WebhookDelivery WebhookSender::Deliver(const std::string& address, const std::string& json) {
  using Outcome = WebhookDelivery::Outcome;
  WebhookDelivery delivery;
  if (!IsFeishuAddress(address)) {
    delivery.outcome = Outcome::Refused;
    delivery.text = std::string(kWrongWebhookAddress);
    delivery.problem = delivery.text;
    return delivery;
  }
  std::function<std::string()> secretSource;
  Limits limits;
  {
    std::lock_guard lock(mutex_);
    secretSource = secret_;
    limits = limits_;
  }
  const std::string secret = secretSource ? secretSource() : std::string();
  FetchResult result;
  bool sent = false;
  auto pause = limits.throttledPause;
  for (int attempt = 0; attempt <= limits.retries; ++attempt) {
    if (!WaitUnlessCancelled(ReserveSlot())) {
      break;
    }
    // Signed at its send time: Feishu refuses a timestamp an hour off, and a
    // throttled message may wait a while.
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    result = Send(web_, WebhookPostRequest(address, secret.empty() ? json : SignedFeishuMessage(json, now, secret)));
    sent = true;
    if (IsSignatureRefusedAnswer(result.body)) {
      // Sending it again would be refused again: the secret or the clock
      // must change first.
      delivery.outcome = Outcome::Refused;
      delivery.text = std::string(kSignatureRefusedText);
      delivery.problem = delivery.text;
      return delivery;
    }
    // No pause after the last try: nothing follows it.
    if (!IsThrottledAnswer(result) || attempt == limits.retries ||
        !WaitUnlessCancelled(std::chrono::steady_clock::now() + pause)) {
      break;
    }
    pause *= 2;
  }
  delivery.text = result.body;
  if (result.body.find("success") != std::string::npos) {
    delivery.outcome = Outcome::Delivered;
  } else if (!sent || web_.Cancelled()) {
    delivery.problem = "程序正在退出，消息未发出";
  } else if (IsThrottledAnswer(result)) {
    delivery.problem = "飞书限流（" + std::to_string(limits.retries + 1) + "次均被拒绝）";
  } else if (result.droppedByPeer) {
    delivery.problem = "飞书关闭了连接，没有回答";
  } else if (result.unreachable) {
    delivery.problem = "无法连接飞书（地址解析失败或网络不通）";
  } else if (result.silent || result.status == 0) {
    delivery.problem = "飞书没有回答（连接失败或超时）";
  } else {
    delivery.answered = result.status >= 200 && result.status < 500;
    delivery.problem = "飞书回答 HTTP " + std::to_string(result.status) +
                       (result.body.empty() ? std::string() : "：" + result.body.substr(0, 300));
  }
  return delivery;
}

}  // namespace kestrova
