#include "control/ctl_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/data_dir.h"
#include "base/format.h"
#include "base/json.h"
#include "base/log.h"
#include "base/settings.h"
#include "control/ctl_commands.h"
#include "control/ctl_request.h"
#include "control/ctl_token.h"

namespace lw {

namespace {

// Tests move the socket off the program's fixed port (0: any free port) so parallel runs never share it.
int initialPort() {
  const char* v = std::getenv("LW_CTL_TEST_PORT");
  if (!v || !*v) return kCtlPort;
  char* end = nullptr;
  long p = std::strtol(v, &end, 10);
  return (*end == 0 && p >= 0 && p <= 65535) ? static_cast<int>(p) : kCtlPort;
}

std::atomic<int> gPort{initialPort()};

std::string errorBody(std::string_view message) {
  json::Value o = json::Value::object();
  o.add("error", json::Value::string(std::string(message)));
  o.add("ok", json::Value::boolean(false));
  return json::write(o).value_or("{\"ok\":false}") + "\n";
}

CtlReply err(int status, std::string_view message) { return {status, errorBody(message), ""}; }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

}  // namespace

void setCtlPortForTest(int port) { gPort = port; }
int ctlPort() { return gPort; }

bool ctlHostOK(std::string_view value) {
  std::string host(value);
  // Split off the port the way host:port is written; without a port the whole value is the host.
  if (!value.empty() && value[0] == '[') {
    auto close = value.find(']');
    if (close != std::string_view::npos && close + 1 < value.size() && value[close + 1] == ':' &&
        value.find('[', 1) == std::string_view::npos && value.find(']', close + 1) == std::string_view::npos) {
      host = std::string(value.substr(1, close - 1));
    }
  } else if (std::count(value.begin(), value.end(), ':') == 1) {
    host = std::string(value.substr(0, value.find(':')));
  }
  auto b = host.find_first_not_of("[]");
  auto e = host.find_last_not_of("[]");
  host = b == std::string::npos ? std::string() : host.substr(b, e - b + 1);
  host = lower(host);
  return host == "127.0.0.1" || host == "localhost" || host == "::1";
}

bool ctlLoopbackRequest(const CtlRequest& r) {
  bool loop = false;
  in_addr a4{};
  in6_addr a6{};
  if (inet_pton(AF_INET, r.peer.c_str(), &a4) == 1) {
    loop = (ntohl(a4.s_addr) >> 24) == 127;
  } else if (inet_pton(AF_INET6, r.peer.c_str(), &a6) == 1) {
    loop = IN6_IS_ADDR_LOOPBACK(&a6) || (IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127);
  }
  return loop && ctlHostOK(r.host) && r.origin.empty();
}

namespace {

// Whether an Authorization header value carries the run's token.
bool bearerOk(std::string_view authorization, std::string_view token) {
  constexpr std::string_view bearer = "Bearer ";
  return authorization.starts_with(bearer) && ctlTokenOk(token, authorization.substr(bearer.size()));
}

// Steps before the body: peer, host and Origin, token, method, query. Empty when the request passed them.
std::optional<CtlReply> ctlCheckHead(const CtlRequest& r, std::string_view token) {
  if (!ctlLoopbackRequest(r)) return err(403, "local requests only");
  if (!bearerOk(r.authorization, token)) return err(403, "missing or wrong token");
  const bool status = r.path == "/ctl/status";
  if (r.method != (status ? "GET" : "POST")) {
    CtlReply rep = err(405, "wrong method");
    rep.allow = status ? "GET" : "POST";
    return rep;
  }
  if (auto q = r.target.find('?'); q != std::string::npos && q + 1 < r.target.size()) {
    return err(400, "query parameters not accepted");
  }
  return std::nullopt;
}

}  // namespace

bool ctlRequestNeedsBody(const CtlRequest& r, std::string_view token) {
  return r.path == "/ctl/cmd" && !ctlCheckHead(r, token);
}

CtlReply ctlCommandRequest(const CtlRequest& r, std::string_view token, const CtlApplyFn& apply) {
  if (auto refused = ctlCheckHead(r, token)) return *refused;
  const bool status = r.path == "/ctl/status";
  if (status) return {200, ctlStatusJSON(apply("status", -1)), ""};
  if (r.path != "/ctl/cmd") return err(404, "unknown endpoint");
  if (r.bodyTooLarge || r.body.size() > kCtlBodyMax) return err(400, "command too large");
  if (!ctlJSONExactFields(r.body, {"command", "scene", "mode"})) {
    return err(400, "ambiguous or unknown command fields");
  }
  ctlCommandBody body;
  if (!ctlDecodeCommandBody(r.body, body)) return err(400, "invalid command JSON");
  std::string cmd = body.Command == "scene" ? "scene" : ctlNormalize(body.Command);
  if (cmd == "calibrate" && body.Mode == "super") cmd = "calibrate_super";
  const bool invalid = cmd.empty() || cmd == "status" || body.Scene < 0 || (cmd != "scene" && body.Scene != 0) ||
                       (cmd == "scene" && body.Scene < 1) ||
                       (!body.Mode.empty() && !(body.Mode == "super" && cmd == "calibrate_super"));
  if (invalid) return err(400, "invalid command");
  return {200, ctlStatusJSON(apply(cmd, body.Scene)), ""};
}

namespace {

using SteadyClock = std::chrono::steady_clock;

const char* reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

struct HttpReply {
  int status = 200;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

HttpReply plainReply(int status, std::string body) {
  HttpReply r;
  r.status = status;
  r.contentType = "text/plain; charset=utf-8";
  r.headers.push_back({"X-Content-Type-Options", "nosniff"});
  r.body = std::move(body);
  return r;
}

HttpReply jsonReply(const CtlReply& rep) {
  HttpReply r;
  r.status = rep.status;
  r.headers.push_back({"Cache-Control", "no-store"});
  if (!rep.allow.empty()) r.headers.push_back({"Allow", rep.allow});
  r.body = rep.body;
  return r;
}

// Milliseconds left until deadline, at least 0.
int remainingMs(SteadyClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// One read of at most n bytes before the deadline: bytes read, 0 at the peer's end, -1 on error or time-out.
ssize_t readBefore(int fd, char* buf, std::size_t n, SteadyClock::time_point deadline) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ms = remainingMs(deadline);
    if (ms == 0) return -1;
    int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    ssize_t got = ::recv(fd, buf, n, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return got;
  }
}

bool writeBefore(int fd, std::string_view data, SteadyClock::time_point deadline) {
  while (!data.empty()) {
    pollfd p{fd, POLLOUT, 0};
    int ms = remainingMs(deadline);
    if (ms == 0) return false;
    int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string peerAddress(const sockaddr_storage& ss) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(ss).sin_addr, buf, sizeof buf);
  } else if (ss.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(ss).sin6_addr, buf, sizeof buf);
  }
  return buf;
}

// Fires cancel when the client hangs up while its request is being applied.
class HangUpWatch {
 public:
  HangUpWatch(int fd, CancelSource cancel) : th_([this, fd, cancel]() mutable {
      char sink[512];
      while (!done_) {
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        int r = ::poll(&p, 1, 50);
        if (r <= 0) continue;
        if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) {
          cancel.cancel();
          return;
        }
        // Bytes after the request are not served (one request per connection); drop them.
        ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0) {
          cancel.cancel();
          return;
        }
      }
    }) {}
  ~HangUpWatch() {
    done_ = true;
    th_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread th_;
};

}  // namespace

struct CtlServer::Impl {
  // A connection served on its own thread: one whose token checked (authenticated), or one being answered
  // without it (a refusal), which still counts against the unauthenticated budget until it ends.
  struct Conn {
    int fd = -1;
    std::thread th;
    std::atomic<bool> finished{false};
    bool authenticated = false;
    bool dropped = false;  // cut off to make room; no longer counted
    SteadyClock::time_point accepted;
  };
  // A connection whose header is still arriving; only the acceptor touches these.
  struct Pending {
    int fd = -1;
    std::string peer;
    std::string buf;
    SteadyClock::time_point accepted;
  };
  enum class HeadState { More, Complete, Ended };

  std::function<std::string()> token;
  CtlContextApplyFn apply;
  CtlServerLimits limits;
  int listenFd = -1;
  int wakeFd[2] = {-1, -1};
  std::thread acceptor;
  std::vector<Pending> pending;  // oldest first

  // The following fields are protected by mu.
  std::mutex mu;
  std::list<Conn> conns;
  bool stopping = false;

  void reapFinished() {  // always called locked
    for (auto it = conns.begin(); it != conns.end();) {
      if (it->finished) {
        it->th.join();
        it = conns.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::size_t countConns(bool authenticated) const {  // always called locked
    return static_cast<std::size_t>(std::count_if(conns.begin(), conns.end(), [&](const Conn& c) {
      return c.authenticated == authenticated && !c.dropped && !c.finished;
    }));
  }

  bool unauthenticatedFull() const {  // always called locked
    return pending.size() + countConns(false) >= std::max<std::size_t>(limits.maxUnauthenticated, 1);
  }

  // Drops the oldest connections without the token until a newcomer fits in their budget; a waiting one
  // whose header has arrived meanwhile is served instead of dropped. Whether it had to drop one. Always
  // called locked.
  bool makeRoomForUnauthenticated() {
    bool dropped = false;
    while (unauthenticatedFull()) {
      Conn* oldest = nullptr;
      for (auto& c : conns) {
        if (!c.authenticated && !c.dropped && !c.finished && (!oldest || c.accepted < oldest->accepted)) oldest = &c;
      }
      if (oldest && (pending.empty() || oldest->accepted < pending.front().accepted)) {
        oldest->dropped = dropped = true;
        if (oldest->fd >= 0) ::shutdown(oldest->fd, SHUT_RDWR);
        continue;
      }
      Pending p = std::move(pending.front());
      pending.erase(pending.begin());
      if (readHead(p) == HeadState::Complete) {
        const bool authed = showsToken(p.buf);
        startServing(std::move(p), authed);
      } else {
        ::close(p.fd);
        dropped = true;
      }
    }
    return dropped;
  }

  // Reads what has arrived without waiting, until the header is complete or too large.
  static HeadState readHead(Pending& p) {
    char chunk[4096];
    for (;;) {
      if (p.buf.size() > kCtlHeaderMax) return HeadState::Complete;  // answered as too large
      ssize_t n = ::recv(p.fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return HeadState::More;
      if (n <= 0) return HeadState::Ended;
      const std::size_t from = p.buf.size() < 3 ? 0 : p.buf.size() - 3;
      p.buf.append(chunk, static_cast<std::size_t>(n));
      if (ctlHeadEnd(p.buf, from) != std::string::npos) return HeadState::Complete;
    }
  }

  // Whether a complete header carries the run's token (nothing else about it is judged here).
  bool showsToken(const std::string& buf) {
    const std::size_t end = ctlHeadEnd(buf, 0);
    CtlHead head;
    if (end == std::string::npos || end > kCtlHeaderMax + 4 || !ctlParseHead(std::string_view(buf).substr(0, end), head)) {
      return false;
    }
    return bearerOk(head.value("authorization"), token());
  }

  // Hands a connection whose header is in to a thread of its own. Always called locked.
  void startServing(Pending p, bool authenticated) {
    if (authenticated && countConns(true) >= limits.maxConnections) {
      ::close(p.fd);
      return;
    }
    Conn& c = conns.emplace_back();
    c.fd = p.fd;
    c.authenticated = authenticated;
    c.accepted = p.accepted;
    c.th = std::thread([this, &c, p = std::move(p)]() mutable {
      serve(c.fd, p.peer, std::move(p.buf), p.accepted);
      std::lock_guard lk2(mu);
      ::close(c.fd);
      c.fd = -1;
      c.finished = true;
    });
  }

  // A connection whose header is complete leaves the waiting list for a thread; one that ended or ran out
  // of time is closed without a reply.
  void settlePending(const std::vector<bool>& readable) {
    const auto now = SteadyClock::now();
    const auto limit = std::min(limits.header, limits.request);
    std::vector<Pending> still;
    std::vector<Pending> ready;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      Pending& p = pending[i];
      const HeadState st = readable[i] ? readHead(p) : HeadState::More;
      if (st == HeadState::Complete) {
        ready.push_back(std::move(p));
      } else if (st == HeadState::Ended || now >= p.accepted + limit) {
        ::close(p.fd);
      } else {
        still.push_back(std::move(p));
      }
    }
    pending = std::move(still);
    for (auto& p : ready) {
      const bool authed = showsToken(p.buf);
      std::lock_guard lk(mu);
      startServing(std::move(p), authed);
    }
  }

  // A new connection: served at once when its header came with it, else it waits in the small budget.
  // Whether another connection had to be dropped for it.
  bool admit(int fd, std::string peer) {
    Pending p{fd, std::move(peer), {}, SteadyClock::now()};
    const HeadState st = readHead(p);
    if (st == HeadState::Ended) {
      ::close(fd);
      return false;
    }
    const bool authed = st == HeadState::Complete && showsToken(p.buf);
    std::lock_guard lk(mu);
    if (stopping) {
      ::close(fd);
      return false;
    }
    const bool dropped = !authed && makeRoomForUnauthenticated();
    if (st == HeadState::Complete) {
      startServing(std::move(p), authed);
    } else {
      pending.push_back(std::move(p));
    }
    return dropped;
  }

  // Milliseconds until the oldest waiting header runs out of time (at most a second).
  int pollTimeout() const {
    if (pending.empty()) return 1000;
    const auto limit = std::min(limits.header, limits.request);
    return std::min(1000, remainingMs(pending.front().accepted + limit) + 1);
  }

  // While the unauthenticated budget is full, a newcomer is taken (dropping the oldest) at most this often.
  // Newer connections wait in the listen queue meanwhile, where a real client's header arrives before it
  // is taken, and sockets that reconnect as soon as they are dropped cannot churn the budget faster than a
  // waiting client can send its header.
  static constexpr auto kDropEvery = std::chrono::milliseconds(1);

  // The listen queue may be taken now: the budget has room, or the last drop was long enough ago.
  bool mayAccept(SteadyClock::time_point nextDrop) {
    std::lock_guard lk(mu);
    return !unauthenticatedFull() || SteadyClock::now() >= nextDrop;
  }

  void acceptLoop() {
    std::vector<pollfd> fds;
    SteadyClock::time_point nextDrop{};
    for (;;) {
      const bool accepting = mayAccept(nextDrop);
      fds.assign({{listenFd, static_cast<short>(accepting ? POLLIN : 0), 0}, {wakeFd[0], POLLIN, 0}});
      for (const auto& p : pending) fds.push_back({p.fd, POLLIN, 0});
      const int timeout = accepting ? pollTimeout() : std::clamp(remainingMs(nextDrop), 1, pollTimeout());
      int r = ::poll(fds.data(), fds.size(), timeout);
      {
        std::lock_guard lk(mu);
        if (stopping) break;
        reapFinished();
      }
      if (r < 0 && errno != EINTR) break;
      std::vector<bool> readable(pending.size());
      for (std::size_t i = 0; i < pending.size(); ++i) readable[i] = r > 0 && fds[i + 2].revents != 0;
      // Headers that arrived are taken before newcomers can push anyone out.
      settlePending(readable);
      if (r <= 0 || !(fds[0].revents & POLLIN)) continue;
      for (int k = 0; k < 32 && mayAccept(nextDrop); ++k) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        if (admit(fd, peerAddress(ss))) nextDrop = SteadyClock::now() + kDropEvery;
      }
    }
    for (auto& p : pending) ::close(p.fd);
    pending.clear();
  }

  void send(int fd, const HttpReply& rep, const CtlHead* head, SteadyClock::time_point writeDeadline) {
    std::string out = format("HTTP/1.1 %d %s\r\n", rep.status, reasonPhrase(rep.status));
    out += "Content-Type: " + rep.contentType + "\r\n";
    for (const auto& [k, v] : rep.headers) out += k + ": " + v + "\r\n";
    out += format("Content-Length: %d\r\nConnection: close\r\n\r\n", rep.body.size());
    if (!head || head->method != "HEAD") out += rep.body;
    writeBefore(fd, out, writeDeadline);
  }

  // Closes without resetting the connection: ends our side, then drops what the client still sends for a
  // short while, so that it reads the reply even when it did not finish sending its body.
  void lingeringClose(int fd, SteadyClock::time_point deadline) {
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    std::size_t dropped = 0;
    const auto until = std::min(deadline, SteadyClock::now() + std::chrono::milliseconds(500));
    while (dropped < 256 * 1024) {
      ssize_t n = readBefore(fd, sink, sizeof sink, until);
      if (n <= 0) break;
      dropped += static_cast<std::size_t>(n);
    }
  }

  // Serves one request whose header (and maybe the start of its body) is in buf.
  void serve(int fd, const std::string& peer, std::string buf, SteadyClock::time_point start) {
    const auto requestDeadline = start + limits.request;
    char chunk[4096];
    const std::size_t headEnd = ctlHeadEnd(buf, 0);
    if (headEnd == std::string::npos || headEnd > kCtlHeaderMax + 4) {
      send(fd, plainReply(431, "431 Request Header Fields Too Large"), nullptr, SteadyClock::now() + limits.write);
      lingeringClose(fd, requestDeadline);
      return;
    }
    CtlHead head;
    std::string rest = buf.substr(headEnd);
    buf.resize(headEnd);
    auto reply = [&](const HttpReply& rep) {
      send(fd, rep, &head, SteadyClock::now() + limits.write);
      lingeringClose(fd, requestDeadline);
    };
    if (!ctlParseHead(buf, head)) return reply(plainReply(400, "400 Bad Request"));
    if (head.version != "HTTP/1.1" && head.version != "HTTP/1.0") {
      return reply(plainReply(505, "505 HTTP Version Not Supported"));
    }
    // The host guard answers before anything else looks at the request.
    if (!ctlHostOK(head.value("host"))) return reply(plainReply(403, kCtlWrongHostBody));
    CtlRequest r = ctlRequestFromHead(head, peer);
    if (r.path != "/ctl/status" && r.path != "/ctl/cmd") return reply(plainReply(404, "404 page not found\n"));
    const std::string tok = token();
    if (ctlRequestNeedsBody(r, tok)) {
      if (head.get("transfer-encoding")) return reply(plainReply(501, "501 Not Implemented"));
      const std::optional<std::size_t> announced = ctlContentLength(head);
      if (!announced) return reply(plainReply(400, "400 Bad Request"));
      const std::size_t length = *announced;
      if (auto e = head.value("expect"); !e.empty()) {
        std::string el = lower(e);
        if (el != "100-continue") return reply(plainReply(400, "400 Bad Request"));
        if (rest.empty() && length > 0) {
          writeBefore(fd, "HTTP/1.1 100 Continue\r\n\r\n", SteadyClock::now() + limits.write);
        }
      }
      // Read at most one byte more than the limit; a body that does not arrive in time cannot be read.
      const std::size_t want = std::min(length, kCtlBodyMax + 1);
      r.body = rest.substr(0, want);
      while (r.body.size() < want) {
        ssize_t n = readBefore(fd, chunk, std::min(sizeof chunk, want - r.body.size()), requestDeadline);
        if (n <= 0) {
          r.bodyTooLarge = true;
          break;
        }
        r.body.append(chunk, static_cast<std::size_t>(n));
      }
      if (r.body.size() > kCtlBodyMax) r.bodyTooLarge = true;
    }
    CancelSource cancel;
    CtlReply rep;
    {
      HangUpWatch watch(fd, cancel);
      const CancelToken ctx = cancel.token();
      rep = ctlCommandRequest(r, tok, [&](const std::string& c, long long s) { return apply(ctx, c, s); });
    }
    reply(jsonReply(rep));
  }
};

CtlServer::CtlServer() : impl_(new Impl) {}
CtlServer::~CtlServer() {
  stop();
  delete impl_;
}

void CtlServer::stop() {
  {
    std::lock_guard lk(impl_->mu);
    if (impl_->stopping || impl_->listenFd < 0) return;
    impl_->stopping = true;
    for (auto& c : impl_->conns) {
      if (c.fd >= 0) ::shutdown(c.fd, SHUT_RDWR);
    }
  }
  char one = 1;
  [[maybe_unused]] auto w = ::write(impl_->wakeFd[1], &one, 1);
  if (impl_->acceptor.joinable()) impl_->acceptor.join();
  std::list<Impl::Conn> conns;
  {
    std::lock_guard lk(impl_->mu);
    conns.splice(conns.end(), impl_->conns);
  }
  for (auto& c : conns) c.th.join();
  ::close(impl_->listenFd);
  ::close(impl_->wakeFd[0]);
  ::close(impl_->wakeFd[1]);
  impl_->listenFd = -1;
}

int CtlServer::listen(int port, std::function<std::string()> token, CtlContextApplyFn apply, CtlServerLimits limits) {
  Impl& m = *impl_;
  if (m.listenFd >= 0) return -1;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);  // the acceptor never blocks
  if (fd < 0) return -1;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  if (::pipe2(m.wakeFd, O_CLOEXEC) != 0) {
    ::close(fd);
    return -1;
  }
  m.listenFd = fd;
  m.token = std::move(token);
  m.apply = std::move(apply);
  m.limits = limits;
  m.acceptor = std::thread([&m] { m.acceptLoop(); });
  return ntohs(a.sin_port);
}

void ctlStart() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string saved = settingsSnapshot().CtlTokenSaved;
    const bool keep = !saved.empty();
    std::string decoded = ctlSavedTokenDecode(saved);
    if (keep && !saved.starts_with("dpapi:")) {
      decoded.clear();
      logf("Control: rotated legacy plaintext kept token; update any old shortcuts.");
    }
    const std::string token = ctlTokenPick(decoded);
    ctlSetRunToken(token);
    if (keep) {
      const std::string enc = ctlSavedTokenEncode(token);
      updateSettings([&](nativeSettings& s) { s.CtlTokenSaved = enc; });
      logf("Control socket: using your kept control token (same across launches - turn off on the Show page).");
    }
    static CtlServer server;  // lives until the process ends
    const int port = server.listen(ctlPort(), [] { return ctlRunToken(); },
                                   [](const CancelToken& ctx, const std::string& cmd, long long scene) {
                                     return ctlApplyRequest(ctx, cmd, scene);
                                   });
    if (port < 0) {
      logf("ERROR control socket: could not listen on 127.0.0.1:%d (%v) - is another copy of the program running? "
           "Scripts and stream decks will not reach this one.",
           ctlPort(), std::string(std::strerror(errno)));
      return;
    }
    if (ctlPort() == 0) setCtlPortForTest(port);
    if (!token.empty()) {
      if (auto s = ctlPersistToken(dataDir(), token); !s) {
        logf("Control socket token could not be saved encrypted; explicit token required: %v", s.error());
      }
      logf("Control socket: up on http://127.0.0.1:%d (/ctl/status and /ctl/cmd, this laptop only). The token is on "
           "the Show page - never written to this log.",
           ctlPort());
    } else {
      logf("Control socket: could not make a security token - every command refused this run (fail closed).");
    }
  });
}

}  // namespace lw
