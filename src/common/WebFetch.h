#pragma once
// The three request operations every network call goes through. They take the
// same request and differ in the headers they add, their time-outs and how
// they report failure; which one a call site uses is fixed, because it decides
// what the peer sees. One libcurl engine is under all three. TLS peers are
// verified against the system's certificate store. Requests go out as
// HTTP/1.1 whatever the peer offers. A request opens and closes a connection
// of its own, unless it names a group of kept connections (East Money's
// families: see ConnectionShares).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kestrova {

enum class HttpMethod { Get = 0, Post = 1, Head = 2, Put = 3, Options = 4, Delete = 5, Trace = 6, Connect = 7 };

struct FetchRequest {
  std::string url;
  HttpMethod method = HttpMethod::Get;
  std::string body;     // sent as its bytes
  std::string cookies;  // "a=1; b=2", with or without a leading "Cookie:"
  std::string headers;  // extra header lines separated by CRLF
  bool noRedirect = false;
  // Seconds; 0 means the operation's default (RequestObjectFetch also takes
  // -1 for the system's own bounds).
  int timeoutSeconds = 0;
  bool mergeCookies = true;
  bool completeHeaders = true;
  bool tidyHeaderNames = true;
  // The group whose kept connections the request goes over (a family of
  // East Money's hosts); empty: a connection of its own, closed after it.
  std::string keptConnections;
};

struct FetchResult {
  std::string body;        // bytes; for WinHttpFetch the text decoded to UTF-8
  std::string rawBody;     // WinHttpFetch: the bytes as received
  std::string headers;     // raw response header block(s)
  std::string cookiesOut;  // "name=value; ..." from Set-Cookie (merged when asked)
  int status = 0;          // HTTP status number, 0 when no answer
  std::string statusText;  // WinHttpFetch: "200 OK" or an error text ("711 发送请求失败!")
  std::string location;    // value of a Location header
  // A redirect that was not followed: where it points, as an absolute address.
  std::string redirectTo;
  bool ok = false;         // a complete answer arrived
  // The host closed or reset the connection before a complete answer came
  // (curl's "empty reply", a reset, a cut body): how a ban often shows.
  bool droppedByPeer = false;
  // Connected, and not one byte came back before the time-out: a banning
  // host that lets the line hang.
  bool silent = false;
  // The host could not be reached at all: its name did not resolve, or the
  // network is down. An outage of this machine, not a refusal.
  bool unreachable = false;
  // Not sent: the host's family is refused for now (see HostPacer).
  bool heldBack = false;
};

// A request's time-out bounds two phases apart: connecting, and any silence
// of the line once connected (no byte sent or received for that long). A slow
// line that keeps streaming a large answer is therefore never cut; only the
// overall ceiling stops one that trickles for ever.
struct FetchLimits {
  std::size_t maxBodyBytes = 32u << 20;  // an answer beyond this is cut and fails
  // InetFetch has no time-out of its own on Windows; a dead peer must still
  // not hold a worker for ever.
  std::chrono::milliseconds inetTimeout{60000};
  std::chrono::milliseconds overallCeiling{std::chrono::minutes(5)};
  std::string caBundle;  // extra CA file (tests); empty = system store only
  // Every time-out and the ceiling this many times shorter: a benchmark that
  // runs the day on a clock this much faster keeps each time-out's share of
  // the day. 1 everywhere else.
  int timeScale = 1;
};

class ConnectionShares;

class WebFetch {
 public:
  explicit WebFetch(FetchLimits limits = {});
  ~WebFetch();
  WebFetch(const WebFetch&) = delete;
  WebFetch& operator=(const WebFetch&) = delete;

  // For shutdown: every transfer in flight ends within a fraction of a second,
  // and every later request fails at once without touching the network. It
  // cannot be undone. Safe to call from any thread.
  void CancelAll();
  bool Cancelled() const { return cancelled_.load(); }

  FetchResult InetFetch(const FetchRequest& request) const;
  FetchResult RequestObjectFetch(const FetchRequest& request) const;
  FetchResult WinHttpFetch(const FetchRequest& request) const;

  const FetchLimits& Limits() const { return limits_; }

 private:
  // The share of the request's group of kept connections; null for none.
  void* KeptConnections(const FetchRequest& request) const;

  FetchLimits limits_;
  std::atomic<bool> cancelled_{false};
  std::unique_ptr<ConnectionShares> shares_;
};

// Header-name tidying: the first letter of each "-"-separated word of a name
// is upper-cased; lines without a colon are dropped.
std::string TidyHeaderNames(std::string_view headers);
// True when a header line of that name (any case) is present.
bool HasHeader(std::string_view headers, std::string_view name);
// Appends "name: value" unless a header of that name is present.
void CompleteHeader(std::string& headers, std::string_view name, std::string_view value);

// "name=value" pairs of every Set-Cookie line that holds a ";".
std::string CookiesFromResponse(std::string_view responseHeaders);
// New cookies first, then the request's pairs whose names the response did not
// set; "=deleted" pairs and duplicates dropped.
std::string MergeCookies(std::string_view responseCookies, std::string_view requestCookies);

// Per-cent encoding; `asUtf8` false encodes the GBK bytes of the text. A space
// becomes "+". In keep-safe mode letters, digits and ' ( ) * - . _ stay.
std::string UrlEncode(std::string_view text, bool asUtf8, bool keepSafe);
// One segment of a URL's path, encoded as UrlEncode's UTF-8 keep-safe mode
// but with a space as "%20" (a "+" in a path is a plus).
std::string UrlPathSegment(std::string_view text);

}  // namespace kestrova
