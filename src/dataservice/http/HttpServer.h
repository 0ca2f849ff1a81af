#pragma once
// The service's HTTP server, made to face a network. It runs on
// libmicrohttpd's event loop: a connection costs a descriptor and a small
// buffer, never a thread, so slow or idle clients cannot stall the others.
// On top of the library's limits it adds a whole-header deadline (a client
// that has not sent its request a few seconds after connecting, or after its
// last answer on a kept-alive connection, is closed; under pressure after a
// second, and the oldest such connection makes room for a newcomer when every
// slot is taken), an overall deadline of a request, a cap on the open
// connections of one remote address, slots kept back for trusted requests
// (this machine's and keyed ones), request bodies refused before they are
// read (no route takes one), and answers that may wait for outside work
// without holding a thread (a deferred reply, answered by a deadline at the
// latest).
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::dataservice {

struct HttpRequest {
  std::string path;
  std::string clientAddress;   // the peer's address, without the port
  bool fromLoopback = false;   // the peer is this machine
  std::vector<std::pair<std::string, std::string>> query;  // decoded, in order

  // The first value of `name`, or "" when the query has none.
  std::string Param(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string type = "text/plain";
};

// The way to answer a deferred request, from any thread. The first answer
// counts; later ones (and answers after the server stopped) are ignored.
class HttpReply {
 public:
  virtual ~HttpReply() = default;
  virtual void Send(HttpResponse response) = 0;
};

struct HttpLimits {
  unsigned maxConnections = 512;            // open connections in all
  unsigned maxConnectionsPerClient = 16;    // of one remote address
  // Slots that only trusted requests may hold with a request in: strangers
  // hold at most maxConnections - keptBack, so a flood of them leaves room
  // for this machine's and for keyed desktops.
  unsigned keptBackConnections = 64;
  // This machine's connections (the desktop's own) are trusted and not
  // capped per address; tests, which have no other address, count them too.
  bool loopbackUncapped = true;
  std::chrono::milliseconds headerDeadline{std::chrono::seconds(5)};
  // With this share of the slots open (in percent), a connection gets only
  // pressureHeaderDeadline to send its request.
  unsigned pressurePercent = 75;
  std::chrono::milliseconds pressureHeaderDeadline{std::chrono::seconds(1)};
  // From the whole header to the answer sent; a parked request is not timed
  // (its deadline answers it), so a slow reader cannot hold a slot for long.
  std::chrono::milliseconds requestDeadline{std::chrono::seconds(30)};
  unsigned idleTimeoutSeconds = 15;         // a stalled reader of an answer
  unsigned threads = 2;                     // event loops answering
};

class HttpServer {
 public:
  using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
  using DeferredHandler = std::function<void(const HttpRequest&, std::shared_ptr<HttpReply>)>;

  explicit HttpServer(HttpLimits limits = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Which requests, besides this machine's, may use the kept-back slots (a
  // keyed desktop's); before Start. Without it only this machine's may.
  void TrustWhen(std::function<bool(const HttpRequest&)> trusted);

  // Routes, before Start. GET (and HEAD) of exactly `path`.
  void Get(std::string path, Handler handler);
  // The handler answers through the reply, now or later; a request not
  // answered within `deadline` gets `onDeadline`.
  void GetDeferred(std::string path, DeferredHandler handler, std::chrono::milliseconds deadline,
                   HttpResponse onDeadline);

  // Binds `address` ("127.0.0.1", "0.0.0.0", "::1", …) and starts answering.
  // Port 0 takes a free port. The bound port, or 0 with `error` set.
  int Start(const std::string& address, int port, std::string& error);
  // Closes every connection at once, parked ones too, without waiting for
  // any client, and stops. Idempotent.
  void Stop();

  // Open connections now (for tests and the status line).
  std::size_t OpenConnections() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kestrova::dataservice
