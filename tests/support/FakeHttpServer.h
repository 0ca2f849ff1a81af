#pragma once
// A scripted HTTP server on 127.0.0.1 inside the test process: answers by
// method and path, records every request (method, path, query in order,
// header lines, body), and can delay, stream slowly, stall or cut an answer.
// The TLS variant uses a certificate made when the test runs, which no client
// trusts unless given the certificate file; it records the application
// protocols each client offers.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace kestrova::test {

struct RecordedRequest {
  std::string method;
  std::string version;  // "HTTP/1.1"
  std::string path;
  std::string rawQuery;                                     // as sent, without "?"
  std::vector<std::pair<std::string, std::string>> query;  // in the order sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::steady_clock::time_point arrived;
  // The client's port: requests that share one are on one connection.
  int remotePort = 0;

  // The first header of that name (any case), or "".
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

struct ScriptedAnswer {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};  // before anything is sent
  bool cut = false;                    // headers, then the connection drops
  // The body in pieces of `pieceBytes`, `pieceInterval` apart (0: at once).
  std::size_t pieceBytes = 0;
  std::chrono::milliseconds pieceInterval{0};
  // After the headers and `stallAfterBytes` bytes of the body, nothing for
  // `stall`; then the rest.
  std::size_t stallAfterBytes = 0;
  std::chrono::milliseconds stall{0};
};

inline ScriptedAnswer Reply(int status, std::string body) {
  ScriptedAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  return answer;
}

class FakeHttpServer {
 public:
  using Handler = std::function<ScriptedAnswer(const RecordedRequest&)>;

  explicit FakeHttpServer(bool tls = false);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  void Answer(const std::string& method, const std::string& path, ScriptedAnswer answer);
  void Answer(const std::string& method, const std::string& path, Handler handler);

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT" (https for the TLS variant)
  std::string BaseUrl() const;
  std::vector<RecordedRequest> Requests() const;
  std::vector<RecordedRequest> RequestsTo(const std::string& path) const;
  // When each request to `path` arrived.
  std::vector<std::chrono::steady_clock::time_point> ArrivalTimes(const std::string& path) const;
  // Waits until `count` requests in all have arrived; false when `timeout`
  // passed first.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  // TLS variant: the certificate file, for a client that should trust it, and
  // the application protocols (ALPN) clients offered, one list per handshake.
  std::string CertificateFile() const { return certificateFile_; }
  std::vector<std::vector<std::string>> OfferedProtocols() const;

 private:
  ScriptedAnswer Respond(const RecordedRequest& request);
  // Waits `span` unless the server stops first; true when the span passed.
  bool Linger(std::chrono::milliseconds span);
  void StreamBody(const ScriptedAnswer& answer, void* response);

  bool tls_;
  std::string certificateFile_;
  std::string keyFile_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopping_;
  mutable std::condition_variable arrived_;
  std::vector<std::vector<std::string>> offeredProtocols_;
  bool stop_ = false;
  std::map<std::pair<std::string, std::string>, Handler> handlers_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace kestrova::test
