#pragma once
// One turn of a libcurl multi handle that carries a single transfer: the
// loops that drive a transfer themselves (to look at their cancel and
// deadlines between turns) share it.
#include <curl/curl.h>

#include <optional>

namespace kestrova {

// Runs what can run now and sets `running`; the transfer's result once it
// ended (CURLE_FAILED_INIT when the multi handle itself failed), none while
// it goes on.
inline std::optional<CURLcode> CurlTurn(CURLM* multi, int& running) {
  running = 0;
  if (curl_multi_perform(multi, &running) != CURLM_OK) {
    return CURLE_FAILED_INIT;
  }
  std::optional<CURLcode> ended;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) {
      ended = message->data.result;
    }
  }
  return ended;
}

}  // namespace kestrova
