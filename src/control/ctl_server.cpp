#include "control/ctl_server.h"

#include <arpa/inet.h>
#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <thread>

#include "base/data_dir.h"
#include "base/json.h"
#include "base/log.h"
#include "base/settings.h"
#include "control/ctl_commands.h"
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

CtlReply ctlCommandRequest(const CtlRequest& r, std::string_view token, const CtlApplyFn& apply) {
  if (!ctlLoopbackRequest(r)) return err(403, "local requests only");
  constexpr std::string_view bearer = "Bearer ";
  if (!std::string_view(r.authorization).starts_with(bearer) ||
      !ctlTokenOk(token, std::string_view(r.authorization).substr(bearer.size()))) {
    return err(403, "missing or wrong token");
  }
  const bool status = r.path == "/ctl/status";
  if (r.method != (status ? "GET" : "POST")) {
    CtlReply rep = err(405, "wrong method");
    rep.allow = status ? "GET" : "POST";
    return rep;
  }
  if (auto q = r.target.find('?'); q != std::string::npos && q + 1 < r.target.size()) {
    return err(400, "query parameters not accepted");
  }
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

struct CtlServer::Impl {
  httplib::Server svr;
  std::thread th;
};

CtlServer::CtlServer() : impl_(new Impl) {}
CtlServer::~CtlServer() {
  stop();
  delete impl_;
}

void CtlServer::stop() {
  impl_->svr.stop();
  if (impl_->th.joinable()) impl_->th.join();
}

int CtlServer::listen(int port, std::function<std::string()> token, CtlApplyFn apply) {
  auto& svr = impl_->svr;
  auto toRequest = [](const httplib::Request& req) {
    CtlRequest r;
    r.method = req.method;
    r.path = req.path;
    r.target = req.target;
    r.peer = req.remote_addr;
    r.host = req.get_header_value("Host");
    r.origin = req.get_header_value("Origin");
    r.authorization = req.get_header_value("Authorization");
    return r;
  };
  auto send = [](httplib::Response& res, const CtlReply& rep) {
    res.status = rep.status;
    res.set_header("Cache-Control", "no-store");
    if (!rep.allow.empty()) res.set_header("Allow", rep.allow);
    res.set_content(rep.body, "application/json");
  };
  svr.set_pre_routing_handler([=](const httplib::Request& req, httplib::Response& res) {
    if (!ctlHostOK(req.get_header_value("Host"))) {
      res.status = 403;
      res.set_header("X-Content-Type-Options", "nosniff");
      res.set_content(kCtlWrongHostBody, "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.path != "/ctl/status" && req.path != "/ctl/cmd") {
      res.status = 404;
      res.set_content("404 page not found\n", "text/plain; charset=utf-8");
      return httplib::Server::HandlerResponse::Handled;
    }
    CtlRequest r = toRequest(req);
    if (r.path == "/ctl/cmd" && r.method == "POST") {
      // Everything but the body can be checked now; the POST route reads the body.
      CtlReply pre = ctlCommandRequest(r, token(), [](const std::string&, long long) { return ctlStatus{}; });
      if (pre.status == 400 && pre.body == errorBody("ambiguous or unknown command fields")) {
        return httplib::Server::HandlerResponse::Unhandled;
      }
      send(res, pre);
      return httplib::Server::HandlerResponse::Handled;
    }
    send(res, ctlCommandRequest(r, token(), apply));
    return httplib::Server::HandlerResponse::Handled;
  });
  svr.Post("/ctl/cmd", [=](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& rd) {
    CtlRequest r = toRequest(req);
    bool ok = rd([&](const char* data, std::size_t n) {
      if (r.body.size() <= kCtlBodyMax) r.body.append(data, std::min(n, kCtlBodyMax + 1 - r.body.size()));
      return true;  // read on, so the connection stays in step
    });
    if (!ok || r.body.size() > kCtlBodyMax) r.bodyTooLarge = true;
    send(res, ctlCommandRequest(r, token(), apply));
  });
  svr.set_read_timeout(5, 0);
  svr.set_write_timeout(15, 0);
  svr.set_keep_alive_timeout(30);
  int bound = port;
  if (port == 0) {
    bound = svr.bind_to_any_port("127.0.0.1");
    if (bound <= 0) return -1;
  } else if (!svr.bind_to_port("127.0.0.1", port)) {
    return -1;
  }
  impl_->th = std::thread([this] {
    if (!impl_->svr.listen_after_bind()) {
      // stop() also ends listening; only an unexpected end is worth a line.
    }
  });
  return bound;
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
    const int port = server.listen(
        ctlPort(), [] { return ctlRunToken(); },
        [](const std::string& cmd, long long scene) { return ctlApplyRequest({}, cmd, scene); });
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
