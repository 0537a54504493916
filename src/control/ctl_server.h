// The control socket: a small HTTP server on the loopback address with the two endpoints /ctl/status (GET)
// and /ctl/cmd (POST), each request checked for a loopback peer and host, no Origin, the run's bearer
// token, the method, no query and a small strictly shaped JSON body.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "base/task.h"
#include "control/ctl_status.h"

namespace lw {

inline constexpr int kCtlPort = 8790;
inline constexpr std::size_t kCtlBodyMax = 4096;
inline constexpr std::size_t kCtlHeaderMax = 8192;

// The request as the handler sees it.
struct CtlRequest {
  std::string method;
  std::string path;
  std::string target;  // path and query as sent
  std::string peer;    // the peer's IP address
  std::string host;    // Host header
  std::string origin;
  std::string authorization;
  std::string body;
  bool bodyTooLarge = false;  // more than kCtlBodyMax bytes arrived, or the body could not be read
};

struct CtlReply {
  int status = 200;
  std::string body;
  std::string allow;  // Allow header when not empty
};

using CtlApplyFn = std::function<ctlStatus(const std::string& command, long long scene)>;
// The socket's apply: also gets the request's cancellation, which fires when the client hangs up.
using CtlContextApplyFn = std::function<ctlStatus(const CancelToken& ctx, const std::string& command, long long scene)>;

bool ctlHostOK(std::string_view host);
bool ctlLoopbackRequest(const CtlRequest& r);
// Handles one request to either endpoint (the host guard has already passed it) and gives the reply.
CtlReply ctlCommandRequest(const CtlRequest& r, std::string_view token, const CtlApplyFn& apply);
// Whether every check before the body passes, so the body of a /ctl/cmd request is to be read.
bool ctlRequestNeedsBody(const CtlRequest& r, std::string_view token);
// The host guard's plain-text reply body.
inline constexpr const char* kCtlWrongHostBody = "{\"ok\":false,\"error\":\"wrong host\"}\n";

// Starts the control socket once per process: picks the run's token, listens on 127.0.0.1 at the control
// port, writes the token file and serves in the background. Every outcome is logged.
void ctlStart();

// Tests: the port the socket and the client use (0 lets the socket pick one; the bound port is then used).
void setCtlPortForTest(int port);
int ctlPort();

// How long one connection may take: its request header, its whole request (header and body), and the
// writing of the reply. One request per connection; the connection closes after the reply.
// A connection counts as unauthenticated until its whole header has arrived with the run's token. Those
// share a small budget of their own: when it is full, the oldest of them is dropped for the newcomer, so
// sockets that never show the token cannot crowd out a client that does. Only a connection whose token
// checks takes one of the maxConnections slots.
struct CtlServerLimits {
  std::chrono::milliseconds header{2000};  // kept short: until the header is in, no token has been shown
  std::chrono::milliseconds request{10000};
  std::chrono::milliseconds write{15000};
  std::size_t maxConnections = 64;      // with the token; beyond this a connection is closed at once
  std::size_t maxUnauthenticated = 16;  // without it (yet); the oldest one is dropped for a newer one
};

// Runs a control socket on 127.0.0.1:port (0 = any free port) with the given token and apply, for tests and
// ctlStart. listen returns the bound port, or -1 when listening failed (errno tells why).
class CtlServer {
 public:
  CtlServer();
  ~CtlServer();
  CtlServer(const CtlServer&) = delete;
  CtlServer& operator=(const CtlServer&) = delete;
  int listen(int port, std::function<std::string()> token, CtlContextApplyFn apply, CtlServerLimits limits = {});
  // Stops accepting, ends open connections and waits for their threads.
  void stop();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace lw
