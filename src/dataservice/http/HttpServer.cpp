#include "dataservice/http/HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace kestrova::dataservice {

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

struct Route {
  HttpServer::Handler handler;
  HttpServer::DeferredHandler deferred;
  std::chrono::milliseconds deadline{0};
  HttpResponse onDeadline;
};

struct PeerAddress {
  std::string text;
  bool loopback = false;
};

PeerAddress PeerOf(const sockaddr* address) {
  PeerAddress peer;
  char text[INET6_ADDRSTRLEN] = {};
  if (address == nullptr) {
    return peer;
  }
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    peer.loopback = (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  } else if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    peer.loopback = IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr) ||
                    (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127);
  }
  peer.text = text;
  return peer;
}

// `close`: the connection ends after this answer (a refusal).
MHD_Result Queue(MHD_Connection* connection, const HttpResponse& answer, bool close = false) {
  MHD_Response* response = MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()),
                                                            MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) {
    return MHD_NO;
  }
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.type.c_str());
  if (close) {
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  }
  MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return queued;
}

// 0 when the request carries no body, else the status that refuses it
// unread. No route takes a body, so any announced one is refused before a
// byte of it is read, whatever its size or framing; a length given twice
// could be read one way here and another by a proxy in front.
unsigned BodyRefusal(MHD_Connection* connection) {
  if (MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr) {
    return MHD_HTTP_CONTENT_TOO_LARGE;
  }
  std::vector<std::string> lengths;
  MHD_get_connection_values(
      connection, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char* value) {
        if (key != nullptr && strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0) {
          static_cast<std::vector<std::string>*>(cls)->emplace_back(value != nullptr ? value : "");
        }
        return MHD_YES;
      },
      &lengths);
  if (lengths.empty()) {
    return 0;
  }
  unsigned long long declared = 0;
  const std::string& length = lengths.front();
  auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), declared);
  if (lengths.size() > 1 || error != std::errc() || end != length.data() + length.size()) {
    return MHD_HTTP_BAD_REQUEST;
  }
  return declared > 0 ? MHD_HTTP_CONTENT_TOO_LARGE : 0;
}

}  // namespace

std::string HttpRequest::Param(std::string_view name) const {
  for (const auto& [key, value] : query) {
    if (key == name) {
      return value;
    }
  }
  return {};
}

// A deferred request's answer, handed between the handler's thread, the
// thread that answers and the deadline.
class ParkedReply final : public HttpReply {
 public:
  ParkedReply(std::mutex& mutex, MHD_Connection* connection, SteadyTime deadline, HttpResponse onDeadline)
      : mutex_(mutex), connection_(connection), deadline_(deadline), onDeadline_(std::move(onDeadline)) {}

  void Send(HttpResponse response) override {
    std::lock_guard lock(mutex_);
    SendLocked(std::move(response));
  }
  // Under the server's parking mutex.
  void SendLocked(HttpResponse response) {
    if (answered_) {
      return;
    }
    answered_ = true;
    response_ = std::move(response);
    if (suspended_) {
      suspended_ = false;
      MHD_resume_connection(connection_);
    }
  }
  void ExpireLocked(SteadyTime now) {
    if (!answered_ && now >= deadline_) {
      SendLocked(onDeadline_);
    }
  }
  void AnswerAtDeadlineLocked() { SendLocked(onDeadline_); }
  // After the handler returned: parks the connection unless it was answered.
  bool SuspendUnlessAnsweredLocked() {
    if (answered_) {
      return false;
    }
    suspended_ = true;
    MHD_suspend_connection(connection_);
    return true;
  }
  bool AnsweredLocked() const { return answered_; }
  const HttpResponse& Response() const { return response_; }

 private:
  std::mutex& mutex_;
  MHD_Connection* connection_;
  SteadyTime deadline_;
  HttpResponse onDeadline_;
  bool answered_ = false;
  bool suspended_ = false;
  HttpResponse response_;
};

struct HttpServer::State {
  explicit State(HttpLimits l) : limits(l) {}

  struct Connection {
    int fd = -1;
    std::string address;
    bool loopback = false;
    bool inRequest = false;
    bool shut = false;
    bool parked = false;    // a deferred answer is awaited: its own deadline applies
    bool stranger = false;  // its request is in and not trusted
    SteadyTime waitingSince;  // for its request (since it connected or got its last answer)
    SteadyTime requestSince;
  };
  struct RequestContext {
    std::shared_ptr<ParkedReply> parked;
  };

  HttpLimits limits;
  std::function<bool(const HttpRequest&)> trusted;
  std::map<std::string, Route, std::less<>> routes;
  MHD_Daemon* daemon = nullptr;

  mutable std::mutex connectionsMutex;
  std::unordered_map<MHD_Connection*, Connection> connections;
  std::unordered_map<std::string, unsigned> perAddress;

  std::mutex parkingMutex;
  std::list<std::shared_ptr<ParkedReply>> parked;
  bool parkingClosed = false;  // stopping: nothing more is parked

  std::mutex watchMutex;
  std::condition_variable watchWake;
  bool stopping = false;
  std::thread watcher;

  bool TrustedPeer(bool loopback) const { return loopback && limits.loopbackUncapped; }

  // A client's connections past the cap are refused at accept; this
  // machine's (the desktop's own) are not counted. With every slot taken,
  // the connection that has waited longest without sending its request
  // makes room: holding slots open costs a flood its oldest ones first,
  // while a desktop's request, sent at once, is in before its turn comes.
  static MHD_Result Accept(void* cls, const sockaddr* address, socklen_t) {
    auto* self = static_cast<State*>(cls);
    PeerAddress peer = PeerOf(address);
    std::lock_guard lock(self->connectionsMutex);
    if (!self->TrustedPeer(peer.loopback)) {
      auto found = self->perAddress.find(peer.text);
      if (found != self->perAddress.end() && found->second >= self->limits.maxConnectionsPerClient) {
        return MHD_NO;
      }
    }
    std::size_t open = 0;
    Connection* oldest = nullptr;
    for (auto& [connection, entry] : self->connections) {
      if (entry.shut) {
        continue;
      }
      ++open;
      if (!entry.inRequest && entry.fd >= 0 && (oldest == nullptr || entry.waitingSince < oldest->waitingSince)) {
        oldest = &entry;
      }
    }
    if (open < self->limits.maxConnections) {
      return MHD_YES;
    }
    if (oldest == nullptr) {
      return MHD_NO;  // every slot holds a request
    }
    ShutLocked(*oldest);
    return MHD_YES;
  }

  // The library sees the closed socket on its next look and ends the
  // connection itself; until then it is no longer counted as open.
  static void ShutLocked(Connection& entry) {
    shutdown(entry.fd, SHUT_RDWR);
    entry.shut = true;
  }

  static void Notify(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    auto* self = static_cast<State*>(cls);
    std::lock_guard lock(self->connectionsMutex);
    auto capped = [self](bool loopback) { return !self->TrustedPeer(loopback); };
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      const MHD_ConnectionInfo* client = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
      PeerAddress peer = PeerOf(client != nullptr ? client->client_addr : nullptr);
      SteadyTime now = std::chrono::steady_clock::now();
      Connection entry{fd != nullptr ? fd->connect_fd : -1, peer.text, peer.loopback, false, false, false, false,
                       now, now};
      if (capped(peer.loopback)) {
        ++self->perAddress[peer.text];
      }
      self->connections[connection] = std::move(entry);
      return;
    }
    // The library closes the socket only after this notice, so the watcher,
    // which shuts sockets under the same lock, never touches a reused one.
    auto found = self->connections.find(connection);
    if (found == self->connections.end()) {
      return;
    }
    if (capped(found->second.loopback)) {
      auto count = self->perAddress.find(found->second.address);
      if (count != self->perAddress.end() && --count->second == 0) {
        self->perAddress.erase(count);
      }
    }
    self->connections.erase(found);
  }

  // The headers are in: the header deadline gives way to the request's. A
  // stranger's request takes one of the strangers' slots; false when they
  // are all taken (the rest are kept back for trusted requests).
  bool BeginRequest(MHD_Connection* connection, bool trustedRequest) {
    std::lock_guard lock(connectionsMutex);
    auto found = connections.find(connection);
    if (found == connections.end()) {
      return true;
    }
    bool admitted = true;
    if (!trustedRequest) {
      std::size_t strangers = 0;
      for (const auto& [other, entry] : connections) {
        strangers += entry.inRequest && entry.stranger && !entry.shut ? 1 : 0;
      }
      unsigned share = limits.maxConnections > limits.keptBackConnections
                           ? limits.maxConnections - limits.keptBackConnections
                           : 0;
      admitted = strangers < share;
    }
    found->second.inRequest = true;
    found->second.stranger = !trustedRequest && admitted;
    found->second.requestSince = std::chrono::steady_clock::now();
    return admitted;
  }

  void MarkParked(MHD_Connection* connection, bool parked) {
    std::lock_guard lock(connectionsMutex);
    auto found = connections.find(connection);
    if (found != connections.end()) {
      found->second.parked = parked;
    }
  }

  static void Completed(void* cls, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
    auto* self = static_cast<State*>(cls);
    delete static_cast<RequestContext*>(*context);
    *context = nullptr;
    // A kept-alive connection gets the same deadline for its next request.
    std::lock_guard lock(self->connectionsMutex);
    auto found = self->connections.find(connection);
    if (found != self->connections.end()) {
      Connection& entry = found->second;
      entry.inRequest = entry.stranger = entry.parked = false;
      entry.waitingSince = std::chrono::steady_clock::now();
    }
  }

  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                              const char*, const char*, std::size_t* uploadSize, void** context) {
    auto* self = static_cast<State*>(cls);
    auto* request = static_cast<RequestContext*>(*context);
    if (request == nullptr) {
      *context = request = new RequestContext;
      if (unsigned refused = BodyRefusal(connection); refused != 0) {
        self->BeginRequest(connection, true);
        return Queue(connection, HttpResponse{static_cast<int>(refused), {}, "text/plain"}, true);
      }
      bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0 || std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
      if (!get) {
        self->BeginRequest(connection, true);
        return Queue(connection, HttpResponse{405, {}, "text/plain"}, true);
      }
      HttpRequest in = RequestOf(connection, url);
      bool trusted = self->TrustedPeer(in.fromLoopback) || (self->trusted && self->trusted(in));
      if (!self->BeginRequest(connection, trusted)) {
        return Queue(connection, HttpResponse{503, {}, "text/plain"}, true);
      }
      return MHD_YES;
    }
    if (*uploadSize != 0) {
      return MHD_NO;  // a body slipped past the refusal: never read
    }
    if (request->parked) {
      // Resumed: the deferred answer is in (written under the parking lock).
      self->MarkParked(connection, false);
      HttpResponse answer;
      {
        std::lock_guard lock(self->parkingMutex);
        answer = request->parked->Response();
      }
      return Queue(connection, answer);
    }
    auto route = self->routes.find(std::string_view(url));
    if (route == self->routes.end()) {
      return Queue(connection, HttpResponse{404, {}, "text/plain"});
    }
    HttpRequest in = RequestOf(connection, url);
    if (route->second.handler) {
      HttpResponse out;
      route->second.handler(in, out);
      return Queue(connection, out);
    }
    auto reply = std::make_shared<ParkedReply>(self->parkingMutex, connection,
                                               std::chrono::steady_clock::now() + route->second.deadline,
                                               route->second.onDeadline);
    request->parked = reply;
    route->second.deferred(in, reply);
    // Marked before the park: the resume, from any thread, comes after it.
    self->MarkParked(connection, true);
    HttpResponse answeredAtOnce;
    {
      std::lock_guard lock(self->parkingMutex);
      if (self->parkingClosed) {
        reply->AnswerAtDeadlineLocked();
      }
      if (reply->SuspendUnlessAnsweredLocked()) {
        self->parked.push_back(reply);
        return MHD_YES;
      }
      answeredAtOnce = reply->Response();
    }
    self->MarkParked(connection, false);
    return Queue(connection, answeredAtOnce);
  }

  static HttpRequest RequestOf(MHD_Connection* connection, const char* url) {
    HttpRequest in;
    in.path = url;
    const MHD_ConnectionInfo* client = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    PeerAddress peer = PeerOf(client != nullptr ? client->client_addr : nullptr);
    in.clientAddress = peer.text;
    in.fromLoopback = peer.loopback;
    MHD_get_connection_values(
        connection, MHD_GET_ARGUMENT_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
          static_cast<HttpRequest*>(cls)->query.emplace_back(key != nullptr ? key : "", value != nullptr ? value : "");
          return MHD_YES;
        },
        &in);
    return in;
  }

  // Closes connections whose request (or its answer) is overdue and
  // answers deferred requests at their deadline.
  void Watch() {
    std::unique_lock lock(watchMutex);
    while (!stopping) {
      lock.unlock();
      SteadyTime now = std::chrono::steady_clock::now();
      {
        std::lock_guard connectionsLock(connectionsMutex);
        std::size_t open = 0;
        for (const auto& [connection, entry] : connections) {
          open += entry.shut ? 0 : 1;
        }
        bool pressure = open * 100 >= std::size_t{limits.maxConnections} * limits.pressurePercent;
        auto headerDeadline = pressure ? std::min(limits.headerDeadline, limits.pressureHeaderDeadline)
                                       : limits.headerDeadline;
        for (auto& [connection, entry] : connections) {
          if (entry.shut || entry.fd < 0) {
            continue;
          }
          bool headerLate = !entry.inRequest && now - entry.waitingSince >= headerDeadline;
          bool requestLate = entry.inRequest && !entry.parked && now - entry.requestSince >= limits.requestDeadline;
          if (headerLate || requestLate) {
            ShutLocked(entry);
          }
        }
      }
      {
        std::lock_guard parkingLock(parkingMutex);
        for (auto it = parked.begin(); it != parked.end();) {
          (*it)->ExpireLocked(now);
          it = (*it)->AnsweredLocked() ? parked.erase(it) : std::next(it);
        }
      }
      lock.lock();
      watchWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping; });
    }
  }
};

HttpServer::HttpServer(HttpLimits limits) : state_(std::make_unique<State>(limits)) {}

HttpServer::~HttpServer() {
  Stop();
}

void HttpServer::TrustWhen(std::function<bool(const HttpRequest&)> trusted) {
  state_->trusted = std::move(trusted);
}

void HttpServer::Get(std::string path, Handler handler) {
  state_->routes[std::move(path)] = Route{std::move(handler), {}, {}, {}};
}

void HttpServer::GetDeferred(std::string path, DeferredHandler handler, std::chrono::milliseconds deadline,
                             HttpResponse onDeadline) {
  state_->routes[std::move(path)] = Route{{}, std::move(handler), deadline, std::move(onDeadline)};
}

int HttpServer::Start(const std::string& address, int port, std::string& error) {
  if (state_->daemon != nullptr) {
    error = "already listening";
    return 0;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) {
    error = "no such address: " + address;
    return 0;
  }
  sockaddr_storage bind{};
  std::memcpy(&bind, found->ai_addr, found->ai_addrlen);
  bool ipv6 = found->ai_family == AF_INET6;
  freeaddrinfo(found);

  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  if (ipv6) {
    flags |= MHD_USE_IPv6;
  }
  State* s = state_.get();
  // The library's own limit leaves room for connections already shut but
  // not yet seen closed; the slots themselves are counted at accept.
  unsigned libraryLimit = s->limits.maxConnections + s->limits.maxConnections / 4 + s->limits.threads;
  s->daemon = MHD_start_daemon(
      flags, 0, &State::Accept, s, &State::OnRequest, s,                                          //
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&bind),                                   //
      MHD_OPTION_CONNECTION_LIMIT, libraryLimit,                                                  //
      MHD_OPTION_CONNECTION_TIMEOUT, s->limits.idleTimeoutSeconds,                                //
      MHD_OPTION_THREAD_POOL_SIZE, s->limits.threads,                                             //
      MHD_OPTION_NOTIFY_CONNECTION, &State::Notify, s,                                            //
      MHD_OPTION_NOTIFY_COMPLETED, &State::Completed, s,                                          //
      MHD_OPTION_END);
  if (s->daemon == nullptr) {
    error = "cannot listen on " + address + ":" + std::to_string(port);
    return 0;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(s->daemon, MHD_DAEMON_INFO_BIND_PORT);
  {
    std::lock_guard lock(s->watchMutex);
    s->stopping = false;
  }
  {
    std::lock_guard lock(s->parkingMutex);
    s->parkingClosed = false;
  }
  s->watcher = std::thread([s] { s->Watch(); });
  return info != nullptr ? info->port : port;
}

void HttpServer::Stop() {
  State* s = state_.get();
  if (s->daemon == nullptr) {
    return;
  }
  {
    std::lock_guard lock(s->watchMutex);
    s->stopping = true;
  }
  s->watchWake.notify_all();
  if (s->watcher.joinable()) {
    s->watcher.join();
  }
  {
    // A parked connection must be resumed before the library lets go of it.
    std::lock_guard lock(s->parkingMutex);
    s->parkingClosed = true;
    for (const auto& reply : s->parked) {
      reply->AnswerAtDeadlineLocked();
    }
    s->parked.clear();
  }
  MHD_stop_daemon(s->daemon);
  s->daemon = nullptr;
}

std::size_t HttpServer::OpenConnections() const {
  std::lock_guard lock(state_->connectionsMutex);
  return state_->connections.size();
}

}  // namespace kestrova::dataservice
