#include "common/WebFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "common/ConnectionShares.h"
#include "common/Gbk.h"
#include "common/RegexMatch.h"
#include "common/CurlTurn.h"
#include "common/TextHelpers.h"

namespace kestrova {
namespace {

constexpr char kOldUserAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr char kWinHttpUserAgent[] = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)";
constexpr char kFormContentType[] = "application/x-www-form-urlencoded";
constexpr std::chrono::milliseconds kRequestObjectDefault{15000};
constexpr std::chrono::milliseconds kRequestObjectSystem{60000};
constexpr std::chrono::milliseconds kWinHttpDefault{30000};
// The longest a transfer waits on its line between two looks at the cancel
// flag and the silence bound, so shutdown is never held up by a quiet peer.
constexpr std::chrono::milliseconds kPollSlice{50};

std::vector<std::string> Lines(std::string_view block) {
  std::vector<std::string> lines;
  for (std::string& line : SplitNonEmpty(ReplaceAll(std::string(block), "\r\n", "\n"), "\n")) {
    if (!TrimCopy(line).empty()) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

std::string HeaderName(std::string_view line) {
  std::size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string() : AsciiLowerCopy(TrimCopy(line.substr(0, colon)));
}

std::string StripCookiePrefix(std::string_view cookies) {
  std::string text = TrimCopy(cookies);
  if (AsciiLowerCopy(text.substr(0, 7)) == "cookie:") {
    text = TrimCopy(text.substr(7));
  }
  return text;
}

void RemoveHeader(std::string& headers, std::string_view name, std::string_view value = {}) {
  std::vector<std::string> kept;
  for (std::string& line : Lines(headers)) {
    bool nameMatches = HeaderName(line) == AsciiLowerCopy(name);
    bool valueMatches = value.empty() || AsciiLowerCopy(TrimCopy(line.substr(line.find(':') + 1))) == AsciiLowerCopy(value);
    if (!(nameMatches && valueMatches)) {
      kept.push_back(std::move(line));
    }
  }
  headers = JoinCrLf(kept);
}

void EnsureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  std::string body;
  std::string headers;
  std::string statusLine;
  std::string location;
  std::size_t cap = 0;
  std::size_t received = 0;  // header and body bytes, to tell a live line from a silent one
  bool oversized = false;
  bool headersReceived = false;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  t->received += bytes;
  if (t->body.size() + bytes > t->cap) {
    t->oversized = true;
    return 0;  // aborts the transfer
  }
  t->body.append(data, bytes);
  return bytes;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  t->received += bytes;
  std::string line(data, bytes);
  t->headers += line;
  std::string trimmed = TrimCopy(line);
  if (trimmed.starts_with("HTTP/")) {
    std::size_t blank = trimmed.find(' ');
    t->statusLine = blank == std::string::npos ? std::string() : trimmed.substr(blank + 1);
    t->headersReceived = true;
  } else if (HeaderName(trimmed) == "location") {
    t->location = TrimCopy(trimmed.substr(trimmed.find(':') + 1));
  }
  return bytes;
}

struct Outcome {
  CURLcode code = CURLE_FAILED_INIT;
  long status = 0;
  long osError = 0;        // errno of a failed connect
  bool connected = false;  // the request was ready to go out
  std::string redirectTo;  // a redirect not followed
  Transfer transfer;
};

curl_off_t InfoOffset(CURL* curl, CURLINFO info) {
  curl_off_t value = 0;
  curl_easy_getinfo(curl, info, &value);
  return value;
}

// The request is on the line: a new connection is made (and, for TLS,
// shaken hands with), or a kept one was taken and the request written to it.
bool RequestOnTheLine(CURL* curl) {
  long requestBytes = 0;
  curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestBytes);
  return InfoOffset(curl, CURLINFO_PRETRANSFER_TIME_T) > 0 || requestBytes > 0;
}

// Runs one transfer in short slices. libcurl bounds the connect phase and the
// overall ceiling itself; this loop adds the two bounds it cannot give with
// a fine enough grain: silence on a connected line for `silenceLimit`, and a
// cancel from another thread.
CURLcode RunTransfer(CURL* curl, const Transfer& transfer, std::chrono::milliseconds silenceLimit,
                     const std::atomic<bool>& cancelled) {
  using Steady = std::chrono::steady_clock;
  CURLM* multi = curl_multi_init();
  if (multi == nullptr) {
    return CURLE_OUT_OF_MEMORY;
  }
  curl_multi_add_handle(multi, curl);
  CURLcode code = CURLE_OK;
  bool connected = false;
  curl_off_t moved = 0;
  Steady::time_point lastActivity = Steady::now();
  while (true) {
    int running = 0;
    if (std::optional<CURLcode> ended = CurlTurn(multi, running)) {
      code = *ended;
      break;
    }
    if (running == 0) {
      code = CURLE_GOT_NOTHING;
      break;
    }
    if (cancelled.load()) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // Silence counts from the moment the request is ready to go out: before
    // that the connect bound applies.
    Steady::time_point now = Steady::now();
    bool connectedNow = RequestOnTheLine(curl);
    curl_off_t movedNow = static_cast<curl_off_t>(transfer.received) + InfoOffset(curl, CURLINFO_SIZE_UPLOAD_T);
    if (connectedNow != connected || movedNow != moved) {
      connected = connectedNow;
      moved = movedNow;
      lastActivity = now;
    } else if (connected && now - lastActivity >= silenceLimit) {
      code = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(kPollSlice.count()), nullptr);
  }
  curl_multi_remove_handle(multi, curl);
  curl_multi_cleanup(multi);
  return code;
}

// `timeout` bounds connecting and any silence once connected; the limits'
// ceiling bounds the whole transfer. With a share the connection is taken
// from and left in the share's cache.
Outcome Perform(const FetchRequest& request, const std::string& headerBlock, std::chrono::milliseconds timeout,
                const FetchLimits& limits, const std::atomic<bool>& cancelled, void* share) {
  EnsureCurl();
  const long long scale = std::max(1, limits.timeScale);
  timeout = std::chrono::milliseconds((timeout.count() + scale - 1) / scale);
  const std::chrono::milliseconds ceiling((limits.overallCeiling.count() + scale - 1) / scale);
  Outcome outcome;
  outcome.transfer.cap = limits.maxBodyBytes;
  if (cancelled.load()) {
    outcome.code = CURLE_ABORTED_BY_CALLBACK;
    return outcome;
  }
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    return outcome;
  }
  curl_slist* headerList = nullptr;
  for (const std::string& line : Lines(headerBlock)) {
    headerList = curl_slist_append(headerList, line.c_str());
  }
  // libcurl would otherwise add "Expect: 100-continue" to larger POSTs.
  headerList = curl_slist_append(headerList, "Expect:");

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  if (share != nullptr) {
    curl_easy_setopt(curl, CURLOPT_SHARE, share);
  }
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A transfer cancelled while its host name is still being looked up lets
  // go of the lookup instead of waiting for it: a resolver that does not
  // answer would otherwise hold every stop for its whole time-out.
  curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.noRedirect ? 0L : 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(ceiling.count()));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!limits.caBundle.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, limits.caBundle.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &outcome.transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &outcome.transfer);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));

  static constexpr const char* kMethodNames[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};
  auto method = static_cast<int>(request.method);
  if (method < 0 || method > 7) {
    method = 0;
  }
  if (request.method == HttpMethod::Post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
  } else if (request.method == HttpMethod::Head) {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (method != 0) {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, kMethodNames[method]);
    if (!request.body.empty()) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }
  }

  outcome.code = RunTransfer(curl, outcome.transfer, timeout, cancelled);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);
  curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &outcome.osError);
  outcome.connected = RequestOnTheLine(curl);
  char* redirect = nullptr;
  if (request.noRedirect && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr) {
    outcome.redirectTo = redirect;
  }
  curl_easy_cleanup(curl);
  curl_slist_free_all(headerList);
  if (outcome.code == CURLE_FILESIZE_EXCEEDED) {
    outcome.transfer.oversized = true;
  }
  return outcome;
}

// The header block the caller gave, tidied, with the operation's defaults.
std::string PrepareHeaders(const FetchRequest& request) {
  return request.tidyHeaderNames ? TidyHeaderNames(request.headers) : JoinCrLf(Lines(request.headers));
}

void FillCookies(const FetchRequest& request, FetchResult& result) {
  result.cookiesOut = CookiesFromResponse(result.headers);
  std::string given = StripCookiePrefix(request.cookies);
  if (!given.empty() && request.mergeCookies) {
    result.cookiesOut = MergeCookies(result.cookiesOut, given);
  }
}

FetchResult Finish(const FetchRequest& request, Outcome outcome) {
  FetchResult result;
  result.status = static_cast<int>(outcome.status);
  result.headers = std::move(outcome.transfer.headers);
  result.location = outcome.transfer.location;
  result.redirectTo = std::move(outcome.redirectTo);
  FillCookies(request, result);
  result.ok = outcome.code == CURLE_OK && !outcome.transfer.oversized;
  // A reset in the TLS handshake or while connecting is how a banning host
  // often turns a new connection away.
  result.droppedByPeer = outcome.code == CURLE_GOT_NOTHING || outcome.code == CURLE_RECV_ERROR ||
                         outcome.code == CURLE_SEND_ERROR || outcome.code == CURLE_PARTIAL_FILE ||
                         outcome.code == CURLE_SSL_CONNECT_ERROR ||
                         (outcome.code == CURLE_COULDNT_CONNECT && outcome.osError == ECONNRESET);
  result.silent = outcome.code == CURLE_OPERATION_TIMEDOUT && outcome.transfer.received == 0 && outcome.connected;
  result.unreachable = outcome.code == CURLE_COULDNT_RESOLVE_HOST || outcome.code == CURLE_COULDNT_RESOLVE_PROXY ||
                       (outcome.code == CURLE_COULDNT_CONNECT &&
                        (outcome.osError == ENETUNREACH || outcome.osError == EHOSTUNREACH || outcome.osError == ENETDOWN));
  if (result.ok) {
    result.body = std::move(outcome.transfer.body);
  }
  return result;
}

std::string DecodePage(const std::string& bytes, const std::string& headers) {
  RegexMatch meta("<meta.+?charset=[^\\w]?([-\\w]+)");
  if (meta.Search(std::string_view(bytes).substr(0, 1024)) > 0) {
    return DecodeToUtf8(bytes, meta.SubMatch(1, 1));
  }
  RegexMatch contentType("^content-type:.*charset=\"?([-\\w]+)");
  if (contentType.Search(headers) > 0) {
    return DecodeToUtf8(bytes, contentType.SubMatch(contentType.MatchCount(), 1));
  }
  return IsValidUtf8(bytes) ? bytes : GbkToUtf8(bytes);
}

std::chrono::milliseconds SecondsOr(int seconds, std::chrono::milliseconds fallback) {
  return seconds >= 1 ? std::chrono::milliseconds(static_cast<long long>(seconds) * 1000) : fallback;
}

}  // namespace

std::string TidyHeaderNames(std::string_view headers) {
  std::vector<std::string> tidy;
  for (std::string line : Lines(headers)) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      continue;
    }
    bool wordStart = true;
    for (std::size_t i = 0; i < colon; ++i) {
      char& c = line[i];
      if (wordStart && c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
      }
      wordStart = c == '-';
    }
    tidy.push_back(std::move(line));
  }
  return JoinCrLf(tidy);
}

bool HasHeader(std::string_view headers, std::string_view name) {
  std::string wanted = AsciiLowerCopy(name);
  for (const std::string& line : Lines(headers)) {
    if (HeaderName(line) == wanted) {
      return true;
    }
  }
  return false;
}

void CompleteHeader(std::string& headers, std::string_view name, std::string_view value) {
  if (HasHeader(headers, name)) {
    return;
  }
  if (!headers.empty()) {
    headers += "\r\n";
  }
  headers += std::string(name) + ": " + std::string(value);
}

std::string CookiesFromResponse(std::string_view responseHeaders) {
  std::vector<std::string> pairs;
  for (const std::string& line : Lines(responseHeaders)) {
    std::string trimmed = TrimCopy(line);
    if (AsciiLowerCopy(trimmed.substr(0, 11)) != "set-cookie:" || trimmed.find(';') == std::string::npos) {
      continue;
    }
    std::string pair = TrimCopy(trimmed.substr(11, trimmed.find(';') - 11));
    if (!pair.empty()) {
      pairs.push_back(pair);
    }
  }
  std::string joined;
  for (const std::string& pair : pairs) {
    joined += (joined.empty() ? "" : "; ") + pair;
  }
  return joined;
}

std::string MergeCookies(std::string_view responseCookies, std::string_view requestCookies) {
  auto nameOf = [](const std::string& pair) { return TrimCopy(pair.substr(0, pair.find('='))); };
  std::vector<std::string> merged;
  std::vector<std::string> names;
  auto add = [&](const std::string& raw) {
    std::string pair = TrimCopy(raw);
    if (pair.empty() || pair.ends_with("=deleted")) {
      return;
    }
    std::string name = nameOf(pair);
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      return;
    }
    names.push_back(name);
    merged.push_back(pair);
  };
  std::vector<std::string> fresh = SplitNonEmpty(responseCookies, ";");
  std::vector<std::string> freshNames;
  for (const std::string& pair : fresh) {
    freshNames.push_back(nameOf(TrimCopy(pair)));
    add(pair);
  }
  for (const std::string& pair : SplitNonEmpty(StripCookiePrefix(requestCookies), ";")) {
    // A name the response set (even to "deleted") is the response's.
    if (std::find(freshNames.begin(), freshNames.end(), nameOf(TrimCopy(pair))) == freshNames.end()) {
      add(pair);
    }
  }
  std::string joined;
  for (const std::string& pair : merged) {
    joined += (joined.empty() ? "" : "; ") + pair;
  }
  return joined;
}

std::string UrlEncode(std::string_view text, bool asUtf8, bool keepSafe) {
  std::string bytes = asUtf8 ? std::string(text) : Utf8ToGbk(text);
  std::string out;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    if (c == 0) {
      continue;
    }
    if (c == ' ') {
      out += '+';
    } else if (keepSafe && (std::isalnum(c) || std::string_view("'()*-._").find(static_cast<char>(c)) !=
                                                    std::string_view::npos)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string UrlPathSegment(std::string_view text) {
  // UrlEncode writes every "+" of the text as %2B: a "+" left is a space.
  return ReplaceAll(UrlEncode(text, true, true), "+", "%20");
}

WebFetch::WebFetch(FetchLimits limits) : limits_(std::move(limits)), shares_(std::make_unique<ConnectionShares>()) {
  EnsureCurl();
}

WebFetch::~WebFetch() = default;

void* WebFetch::KeptConnections(const FetchRequest& request) const {
  return request.keptConnections.empty() ? nullptr : shares_->Of(request.keptConnections);
}

void WebFetch::CancelAll() {
  cancelled_.store(true);
}

FetchResult WebFetch::InetFetch(const FetchRequest& request) const {
  std::string headers = PrepareHeaders(request);
  if (request.completeHeaders) {
    CompleteHeader(headers, "User-Agent", kOldUserAgent);
    CompleteHeader(headers, "Accept", "*/*");
    CompleteHeader(headers, "Referer", request.url);
    CompleteHeader(headers, "Accept-Language", "zh-cn");
    if (request.method == HttpMethod::Post) {
      CompleteHeader(headers, "Content-Type", kFormContentType);
    }
  }
  std::string cookies = StripCookiePrefix(request.cookies);
  if (!cookies.empty()) {
    CompleteHeader(headers, "Cookie", cookies);
  }
  // No time-out of its own: the program's bound, unless the caller sets one.
  return Finish(request, Perform(request, headers, SecondsOr(request.timeoutSeconds, limits_.inetTimeout), limits_,
                                 cancelled_, KeptConnections(request)));
}

FetchResult WebFetch::RequestObjectFetch(const FetchRequest& request) const {
  std::string headers = PrepareHeaders(request);
  RemoveHeader(headers, "Connection", "keep-alive");
  RemoveHeader(headers, "Cookie");
  if (request.completeHeaders) {
    CompleteHeader(headers, "Accept", "*/*");
    CompleteHeader(headers, "Referer", request.url);
    CompleteHeader(headers, "Accept-Language", "zh-cn");
    CompleteHeader(headers, "User-Agent", kOldUserAgent);
    if (request.method == HttpMethod::Post) {
      CompleteHeader(headers, "Content-Type", kFormContentType);
    }
  }
  std::string cookies = StripCookiePrefix(request.cookies);
  if (!cookies.empty()) {
    CompleteHeader(headers, "Cookie", cookies);
  }
  std::chrono::milliseconds timeout = request.timeoutSeconds == -1 ? kRequestObjectSystem
                                                                   : SecondsOr(request.timeoutSeconds, kRequestObjectDefault);
  return Finish(request, Perform(request, headers, timeout, limits_, cancelled_, KeptConnections(request)));
}

FetchResult WebFetch::WinHttpFetch(const FetchRequest& request) const {
  FetchResult result;
  CURLU* parsed = curl_url();
  bool urlOk = curl_url_set(parsed, CURLUPART_URL, request.url.c_str(), 0) == CURLUE_OK &&
               (request.url.starts_with("http://") || request.url.starts_with("https://"));
  curl_url_cleanup(parsed);
  if (!urlOk) {
    result.statusText = "701 解析URL地址失败!";
    return result;
  }
  std::string headers = PrepareHeaders(request);
  RemoveHeader(headers, "Connection", "keep-alive");
  if (request.completeHeaders) {
    CompleteHeader(headers, "User-Agent", kWinHttpUserAgent);
    CompleteHeader(headers, "Accept", "text/html, application/xhtml+xml, */*");
    CompleteHeader(headers, "Accept-Encoding", "identity");
    CompleteHeader(headers, "Accept-Language", "zh-cn");
    if (request.method == HttpMethod::Post) {
      CompleteHeader(headers, "Content-Type", kFormContentType);
    }
    CompleteHeader(headers, "Cache-Control", "no-cache");
  }
  std::string cookies = StripCookiePrefix(request.cookies);
  if (!cookies.empty()) {
    CompleteHeader(headers, "Cookie", cookies);
  }
  Outcome outcome = Perform(request, headers, SecondsOr(request.timeoutSeconds, kWinHttpDefault), limits_, cancelled_,
                            KeptConnections(request));
  std::string statusLine = outcome.transfer.statusLine;
  bool headersReceived = outcome.transfer.headersReceived;
  CURLcode code = outcome.code;
  result = Finish(request, std::move(outcome));
  if (result.ok) {
    result.rawBody = result.body;
    result.body = DecodePage(result.rawBody, result.headers);
    result.statusText = statusLine;
    return result;
  }
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      result.statusText = "701 解析URL地址失败!";
      break;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
      result.statusText = headersReceived ? "713 读取数据失败!" : "712 服务器未响应!";
      break;
    default:
      result.statusText = "711 发送请求失败!";
      break;
  }
  // A cut answer stays a failure: no half page is handed on as if whole.
  return result;
}

}  // namespace kestrova
