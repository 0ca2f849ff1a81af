#include "support/FakeHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

namespace kestrova::test {
namespace {

// The live quote host gives at most this many rows of a board list a page,
// whatever `pz` asks.
constexpr std::size_t kBoardPageCap = 100;

std::size_t QueryNumber(const RecordedRequest& request, const std::string& key, std::size_t fallback) {
  for (const auto& [name, value] : request.query) {
    if (name == key) {
      char* end = nullptr;
      unsigned long long number = std::strtoull(value.c_str(), &end, 10);
      return end != value.c_str() && number > 0 ? static_cast<std::size_t>(number) : fallback;
    }
  }
  return fallback;
}

// Like the live host, a scripted board list answer is the whole board, and
// the request gets only its page of it: page `pn` of min(`pz`, 100) rows,
// "total" as scripted. So no test can pass on a one-page answer.
ScriptedAnswer AsBoardPage(const RecordedRequest& request, ScriptedAnswer answer) {
  if (request.path != "/api/qt/clist/get" || answer.status != 200) {
    return answer;
  }
  nlohmann::json doc = nlohmann::json::parse(answer.body, nullptr, false);
  if (!doc.is_object() || !doc.contains("data") || !doc["data"].is_object() || !doc["data"].contains("diff")) {
    return answer;
  }
  nlohmann::json& diff = doc["data"]["diff"];
  const std::size_t pageRows = std::min(QueryNumber(request, "pz", 20), kBoardPageCap);
  const std::size_t first = (QueryNumber(request, "pn", 1) - 1) * pageRows;
  if (diff.is_array()) {
    nlohmann::json page = nlohmann::json::array();
    for (std::size_t i = first; i < diff.size() && i < first + pageRows; ++i) {
      page.push_back(diff[i]);
    }
    diff = std::move(page);
  } else if (diff.is_object()) {
    std::vector<std::pair<long long, nlohmann::json>> keyed;
    for (const auto& [key, row] : diff.items()) {
      keyed.emplace_back(std::atoll(key.c_str()), row);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    nlohmann::json page = nlohmann::json::object();
    for (std::size_t i = first; i < keyed.size() && i < first + pageRows; ++i) {
      page[std::to_string(i - first)] = keyed[i].second;
    }
    diff = std::move(page);
  } else {
    return answer;
  }
  answer.body = doc.dump();
  return answer;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string DecodeComponent(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> SplitQuery(const std::string& raw) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t begin = 0;
  while (begin < raw.size()) {
    std::size_t end = raw.find('&', begin);
    if (end == std::string::npos) {
      end = raw.size();
    }
    std::string pair = raw.substr(begin, end - begin);
    std::size_t eq = pair.find('=');
    pairs.emplace_back(DecodeComponent(pair.substr(0, eq)),
                       eq == std::string::npos ? "" : DecodeComponent(pair.substr(eq + 1)));
    begin = end + 1;
  }
  return pairs;
}

// A self-signed certificate for 127.0.0.1, written to two temporary files.
void MakeCertificate(const std::string& certificateFile, const std::string& keyFile) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  X509_sign(certificate, key, EVP_sha256());
  FILE* out = std::fopen(certificateFile.c_str(), "w");
  PEM_write_X509(out, certificate);
  std::fclose(out);
  out = std::fopen(keyFile.c_str(), "w");
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  X509_free(certificate);
  EVP_PKEY_free(key);
}

// The port of a socket's address, or 0 when it has none (not an IPv4 socket,
// or no peer).
int PortOf(int fd, bool peer) {
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  int got = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                 : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  if (got != 0 || address.sin_family != AF_INET || address.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
    return 0;
  }
  return ntohs(address.sin_port);
}

// Closes the reading side of every connection this process accepted on
// `port` from one of `clientPorts`. The descriptor is duplicated before it is
// looked at, so the socket checked is the socket shut, even if its worker
// closes the original meanwhile.
void EndReadingOfConnections(int port, const std::set<int>& clientPorts) {
  std::error_code error;
  std::vector<int> descriptors;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const std::string name = entry.path().filename().string();
    char* end = nullptr;
    long fd = std::strtol(name.c_str(), &end, 10);
    if (end != name.c_str() && *end == '\0') {
      descriptors.push_back(static_cast<int>(fd));
    }
  }
  for (int fd : descriptors) {
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
      continue;
    }
    if (PortOf(copy, false) == port && clientPorts.count(PortOf(copy, true)) > 0) {
      ::shutdown(copy, SHUT_RD);
    }
    ::close(copy);
  }
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) {
      return value;
    }
  }
  return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  for (const auto& header : headers) {
    if (SameName(header.first, name)) {
      return true;
    }
  }
  return false;
}

FakeHttpServer::FakeHttpServer(bool tls) : tls_(tls) {
  if (tls_) {
    std::string stem = (std::filesystem::temp_directory_path() / ("kestrova-fake-" + std::to_string(::getpid()) + "-" +
                                                                   std::to_string(reinterpret_cast<std::uintptr_t>(this))))
                           .string();
    certificateFile_ = stem + ".crt";
    keyFile_ = stem + ".key";
    MakeCertificate(certificateFile_, keyFile_);
    auto tlsServer = std::make_unique<httplib::SSLServer>(certificateFile_.c_str(), keyFile_.c_str());
    // Records what the client offers and picks nothing, so the handshake goes
    // on as plain HTTP/1.1.
    SSL_CTX_set_alpn_select_cb(
        tlsServer->ssl_context(),
        [](SSL*, const unsigned char**, unsigned char*, const unsigned char* in, unsigned int inLength, void* self) {
          std::vector<std::string> offered;
          for (unsigned int i = 0; i < inLength && i + 1 + in[i] <= inLength; i += 1u + in[i]) {
            offered.emplace_back(reinterpret_cast<const char*>(in + i + 1), in[i]);
          }
          auto* server = static_cast<FakeHttpServer*>(self);
          std::lock_guard lock(server->mutex_);
          server->offeredProtocols_.push_back(std::move(offered));
          return SSL_TLSEXT_ERR_NOACK;
        },
        this);
    server_ = std::move(tlsServer);
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // As the live hosts' front servers do: without it a kept-alive connection
  // stalls each answer on the client's delayed acknowledgement (about 40 ms
  // of the wire, which a sped-up bench day turns into seconds per request).
  server_->set_tcp_nodelay(true);
  auto route = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest recorded;
    recorded.arrived = std::chrono::steady_clock::now();
    recorded.method = req.method;
    recorded.version = req.version;
    recorded.path = req.path;
    std::size_t question = req.target.find('?');
    recorded.rawQuery = question == std::string::npos ? "" : req.target.substr(question + 1);
    recorded.query = SplitQuery(recorded.rawQuery);
    for (const auto& [key, value] : req.headers) {
      if (key != "REMOTE_ADDR" && key != "REMOTE_PORT" && key != "LOCAL_ADDR" && key != "LOCAL_PORT") {
        recorded.headers.emplace_back(key, value);
      }
    }
    recorded.body = req.body;
    recorded.remotePort = req.remote_port;
    ScriptedAnswer answer = Respond(recorded);
    if (answer.delay.count() > 0) {
      std::unique_lock lock(mutex_);
      stopping_.wait_for(lock, answer.delay, [this] { return stop_; });
    }
    res.status = answer.status;
    for (const auto& [key, value] : answer.headers) {
      res.set_header(key, value);
    }
    if (answer.pieceBytes > 0 || answer.stall.count() > 0) {
      StreamBody(answer, &res);
      return;
    }
    if (answer.cut) {
      std::size_t promised = answer.body.size() + 1000;
      auto body = std::make_shared<std::string>(answer.body);
      res.set_content_provider(promised, answer.contentType,
                               [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset < body->size()) {
                                   sink.write(body->data() + offset, body->size() - offset);
                                   return true;
                                 }
                                 return false;  // drops the connection short of the promised length
                               });
      return;
    }
    res.set_content(answer.body, answer.contentType);
  };
  for (const char* pattern : {".*"}) {
    server_->Get(pattern, route);
    server_->Post(pattern, route);
    server_->Put(pattern, route);
    server_->Delete(pattern, route);
    server_->Options(pattern, route);
  }
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Stopping a server whose loop has not started yet would leave the loop
  // running, so the constructor returns only once it runs.
  while (!server_->is_running()) {
    std::this_thread::yield();
  }
}

FakeHttpServer::~FakeHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stopping_.notify_all();
  server_->stop();
  // A client that keeps its connection open after its last answer (the
  // program's kept connections live as long as its web access, which often
  // outlives this server) would hold the connection's worker in its wait for
  // a next request for five seconds. Reading ends instead, so the worker
  // finishes what it is sending and closes the connection at once.
  std::set<int> clientPorts;
  {
    std::lock_guard lock(mutex_);
    for (const RecordedRequest& request : requests_) {
      clientPorts.insert(request.remotePort);
    }
  }
  EndReadingOfConnections(port_, clientPorts);
  if (thread_.joinable()) {
    thread_.join();
  }
  if (tls_) {
    std::remove(certificateFile_.c_str());
    std::remove(keyFile_.c_str());
  }
}

bool FakeHttpServer::Linger(std::chrono::milliseconds span) {
  std::unique_lock lock(mutex_);
  return !stopping_.wait_for(lock, span, [this] { return stop_; });
}

void FakeHttpServer::StreamBody(const ScriptedAnswer& answer, void* response) {
  auto body = std::make_shared<std::string>(answer.body);
  auto& res = *static_cast<httplib::Response*>(response);
  res.set_content_provider(
      body->size(), answer.contentType,
      [this, body, answer](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        bool stallHere = answer.stall.count() > 0 && offset == answer.stallAfterBytes;
        if (stallHere && !Linger(answer.stall)) {
          return false;
        }
        if (!stallHere && offset > 0 && answer.pieceInterval.count() > 0 && !Linger(answer.pieceInterval)) {
          return false;
        }
        std::size_t piece = body->size() - offset;
        if (answer.pieceBytes > 0) {
          piece = std::min(piece, answer.pieceBytes);
        }
        if (answer.stall.count() > 0 && offset < answer.stallAfterBytes) {
          piece = std::min(piece, answer.stallAfterBytes - offset);
        }
        return sink.write(body->data() + offset, piece);
      });
}

void FakeHttpServer::Answer(const std::string& method, const std::string& path, ScriptedAnswer answer) {
  Answer(method, path, [answer](const RecordedRequest&) { return answer; });
}

void FakeHttpServer::Answer(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  handlers_[{method, path}] = std::move(handler);
}

ScriptedAnswer FakeHttpServer::Respond(const RecordedRequest& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    arrived_.notify_all();
    auto found = handlers_.find({request.method, request.path});
    if (found != handlers_.end()) {
      handler = found->second;
    }
  }
  if (!handler) {
    ScriptedAnswer missing;
    missing.status = 404;
    missing.body = "not scripted";
    return missing;
  }
  return AsBoardPage(request, handler(request));
}

std::string FakeHttpServer::BaseUrl() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<RecordedRequest> FakeHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> FakeHttpServer::RequestsTo(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> matching;
  for (const RecordedRequest& r : requests_) {
    if (r.path == path) {
      matching.push_back(r);
    }
  }
  return matching;
}

std::vector<std::chrono::steady_clock::time_point> FakeHttpServer::ArrivalTimes(const std::string& path) const {
  std::vector<std::chrono::steady_clock::time_point> times;
  for (const RecordedRequest& r : RequestsTo(path)) {
    times.push_back(r.arrived);
  }
  return times;
}

bool FakeHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::vector<std::vector<std::string>> FakeHttpServer::OfferedProtocols() const {
  std::lock_guard lock(mutex_);
  return offeredProtocols_;
}

}  // namespace kestrova::test
