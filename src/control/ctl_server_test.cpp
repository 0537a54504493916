#include "control/ctl_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "base/clock.h"
#include "base/data_dir.h"
#include "base/secret_store.h"
#include "control/control_client.h"
#include "control/ctl_commands.h"
#include "control/ctl_token.h"
#include "render/player.h"
#include "testing/socket_flood.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

const std::string kTok = "0123456789abcdef0123456789abcdef";

// A connection whose reads give up after 10 s; -1 when it could not connect.
int connectWithTimeout(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// Everything the server sends until it closes; closes our end too.
std::string readAll(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return out;
}

std::string rawExchange(int port, const std::string& request) {
  const int fd = connectWithTimeout(port);
  if (fd < 0) return "connect failed";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  return readAll(fd);
}

std::string request(const std::string& method, const std::string& target, const std::string& body,
                    const std::string& extraHeaders = "", const std::string& host = "127.0.0.1:8790",
                    const std::string& auth = "Bearer " + kTok) {
  std::string r = method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n";
  if (!auth.empty()) r += "Authorization: " + auth + "\r\n";
  r += extraHeaders;
  if (method == "POST") r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return r + "\r\n" + body;
}

int statusOf(const std::string& reply) {
  return reply.size() > 12 ? std::atoi(reply.substr(9, 3).c_str()) : 0;
}
std::string bodyOf(const std::string& reply) {
  auto p = reply.find("\r\n\r\n");
  return p == std::string::npos ? "" : reply.substr(p + 4);
}
std::string err(const std::string& m) { return "{\"error\":\"" + m + "\",\"ok\":false}\n"; }

struct Recorded {
  std::string command;
  long long scene = 0;
};

class CtlSocket : public ::testing::Test {
 protected:
  void SetUp() override {
    port = server.listen(0, [] { return kTok; }, [this](const CancelToken&, const std::string& c, long long s) {
      std::lock_guard lk(mu);
      last = {c, s};
      ctlStatus st;
      st.Ok = true;
      st.Version = "v";
      return st;
    });
    ASSERT_GT(port, 0);
  }
  CtlServer server;
  int port = 0;
  std::mutex mu;
  Recorded last;
};

TEST_F(CtlSocket, RawRequestsGetTheExactAnswers) {
  const std::string ok = "{\"calibration_active\":false,\"ok\":true,\"scene\":0,\"scenes\":0,\"name\":\"\",\"paused\":false,"
                         "\"blackout\":false,\"version\":\"v\"}\n";
  struct Case {
    std::string name, req;
    int status;
    std::string body;
  };
  const std::string big(4097, ' ');
  std::string exact = "{\"command\":\"next\"}";
  exact += std::string(4096 - exact.size(), ' ');
  const Case cases[] = {
      {"status", request("GET", "/ctl/status", ""), 200, ok},
      {"other host", request("GET", "/ctl/status", "", "", "example.com"), 403, kCtlWrongHostBody},
      {"other host, other path", request("GET", "/x", "", "", "evil:8790", ""), 403, kCtlWrongHostBody},
      {"LOCALHOST", request("GET", "/ctl/status", "", "", "LOCALHOST:8790"), 200, ok},
      {"[::1]", request("GET", "/ctl/status", "", "", "[::1]:8790"), 200, ok},
      {"no port", request("GET", "/ctl/status", "", "", "127.0.0.1"), 200, ok},
      {"origin", request("GET", "/ctl/status", "", "Origin: http://127.0.0.1\r\n"), 403, err("local requests only")},
      {"lower-case bearer", request("GET", "/ctl/status", "", "", "127.0.0.1", "bearer " + kTok), 403,
       err("missing or wrong token")},
      {"empty token", request("GET", "/ctl/status", "", "", "127.0.0.1", "Bearer "), 403, err("missing or wrong token")},
      {"prefix token", request("GET", "/ctl/status", "", "", "127.0.0.1", "Bearer " + kTok.substr(0, 31)), 403,
       err("missing or wrong token")},
      {"POST status", request("POST", "/ctl/status", "{}"), 405, err("wrong method")},
      {"GET cmd", request("GET", "/ctl/cmd", ""), 405, err("wrong method")},
      {"HEAD status", request("HEAD", "/ctl/status", ""), 405, ""},
      {"query", request("GET", "/ctl/status?x=1", ""), 400, err("query parameters not accepted")},
      {"bare question mark", request("GET", "/ctl/status?", ""), 200, ok},
      {"4096 bytes", request("POST", "/ctl/cmd", exact), 200, ok},
      {"4097 bytes", request("POST", "/ctl/cmd", big), 400, err("command too large")},
      {"duplicate command", request("POST", "/ctl/cmd", R"({"command":"next","command":"next"})"), 400,
       err("ambiguous or unknown command fields")},
      {"capital Command", request("POST", "/ctl/cmd", R"({"Command":"next"})"), 400,
       err("ambiguous or unknown command fields")},
      {"extra member", request("POST", "/ctl/cmd", R"({"command":"next","x":1})"), 400,
       err("ambiguous or unknown command fields")},
      {"array", request("POST", "/ctl/cmd", "[]"), 400, err("ambiguous or unknown command fields")},
      {"null", request("POST", "/ctl/cmd", "null"), 400, err("ambiguous or unknown command fields")},
      {"two values", request("POST", "/ctl/cmd", R"({"command":"next"} {})"), 400,
       err("ambiguous or unknown command fields")},
      {"empty body", request("POST", "/ctl/cmd", ""), 400, err("ambiguous or unknown command fields")},
      {"scene as text", request("POST", "/ctl/cmd", R"({"command":"scene","scene":"2"})"), 400,
       err("invalid command JSON")},
      {"status by POST", request("POST", "/ctl/cmd", R"({"command":"status"})"), 400, err("invalid command")},
      {"next with scene", request("POST", "/ctl/cmd", R"({"command":"next","scene":2})"), 400, err("invalid command")},
      {"scene without number", request("POST", "/ctl/cmd", R"({"command":"scene"})"), 400, err("invalid command")},
      {"Scene capital", request("POST", "/ctl/cmd", R"({"command":"Scene","scene":2})"), 400, err("invalid command")},
      {"calibrate quick", request("POST", "/ctl/cmd", R"({"command":"calibrate","mode":"quick"})"), 400,
       err("invalid command")},
      {"next super", request("POST", "/ctl/cmd", R"({"command":"next","mode":"super"})"), 400, err("invalid command")},
      {"empty object", request("POST", "/ctl/cmd", "{}"), 400, err("invalid command")},
      {"other path", request("GET", "/ctl/other", ""), 404, "404 page not found\n"},
      // What the HTTP layer itself refuses or accepts.
      {"no Host", "GET /ctl/status HTTP/1.1\r\nAuthorization: Bearer " + kTok + "\r\n\r\n", 403, kCtlWrongHostBody},
      {"bad request line", "GET /ctl/status\r\nHost: 127.0.0.1\r\n\r\n", 400, "400 Bad Request"},
      {"other protocol", "GET /ctl/status HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n", 505, "505 HTTP Version Not Supported"},
      {"folded header", request("GET", "/ctl/status", "", "X-A: 1\r\n  more\r\n"), 400, "400 Bad Request"},
      {"header too large", request("GET", "/ctl/status", "", "X-Pad: " + std::string(9000, 'a') + "\r\n"), 431,
       "431 Request Header Fields Too Large"},
      {"chunked body", request("POST", "/ctl/cmd", "", "Transfer-Encoding: chunked\r\n"), 501, "501 Not Implemented"},
      {"two lengths", request("POST", "/ctl/cmd", R"({"command":"next"})", "Content-Length: 3\r\n"), 400,
       "400 Bad Request"},
      {"bare line feeds", "GET /ctl/status HTTP/1.1\nHost: 127.0.0.1\nAuthorization: Bearer " + kTok + "\n\n", 200, ok},
      {"expect continue", request("POST", "/ctl/cmd", R"({"command":"next"})", "Expect: 100-continue\r\n"), 200, ok},
  };
  for (const auto& c : cases) {
    const std::string reply = rawExchange(port, c.req);
    EXPECT_EQ(statusOf(reply), c.status) << c.name << "\n" << reply;
    EXPECT_EQ(bodyOf(reply), c.body) << c.name;
  }
  // 405 names the allowed method.
  EXPECT_NE(rawExchange(port, request("POST", "/ctl/status", "{}")).find("Allow: GET"), std::string::npos);
  EXPECT_NE(rawExchange(port, request("GET", "/ctl/cmd", "")).find("Allow: POST"), std::string::npos);
}

TEST_F(CtlSocket, CommandsAreResolvedBeforeTheyAreApplied) {
  struct Case {
    std::string body, command;
    long long scene;
  };
  const Case cases[] = {
      {R"({"command":" Calib ","mode":"super"})", "calibrate_super", 0},
      {R"({"command":"supercalib"})", "calibrate_super", 0},
      {R"({"command":"calibrate_super","mode":"super"})", "calibrate_super", 0},
      {R"({"command":"Lights-Out"})", "black", 0},
      {R"({"command":"scene","scene":2})", "scene", 2},
  };
  for (const auto& c : cases) {
    const std::string reply = rawExchange(port, request("POST", "/ctl/cmd", c.body));
    ASSERT_EQ(statusOf(reply), 200) << c.body << reply;
    std::lock_guard lk(mu);
    EXPECT_EQ(last.command, c.command) << c.body;
    EXPECT_EQ(last.scene, c.scene) << c.body;
  }
}

// A socket whose every phase has a short limit, and an apply that waits for its request to be withdrawn.
TEST(CtlSocketLimits, HeaderAndWholeRequestDeadlinesAndHangUps) {
  Signal withdrawn;  // outlives the server, whose threads fire it
  CtlServer server;
  CtlServerLimits limits;
  limits.header = std::chrono::milliseconds(300);
  limits.request = std::chrono::milliseconds(900);
  const int port = server.listen(
      0, [] { return kTok; },
      [&](const CancelToken& ctx, const std::string&, long long) {
        for (int i = 0; i < 500 && !ctx.canceled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ctx.canceled()) withdrawn.fire();
        return ctlStatus{};
      },
      limits);
  ASSERT_GT(port, 0);
  auto connectTo = [&] {
    const int fd = connectWithTimeout(port);
    EXPECT_GE(fd, 0);
    return fd;
  };
  const std::string head = "POST /ctl/cmd HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kTok +
                           "\r\nContent-Length: 20\r\n\r\n";
  // A header that never ends is cut off without a reply.
  int fd = connectTo();
  ::send(fd, head.data(), 20, MSG_NOSIGNAL);
  EXPECT_EQ(readAll(fd), "");
  // A header sent a byte at a time, each byte quickly, still has to arrive within the header limit.
  fd = connectTo();
  std::thread drip([fd, &head] {
    for (char c : head) {
      if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const std::string dripped = readAll(fd);
  drip.join();
  EXPECT_EQ(dripped, "");
  // A header in time with a body that stops short: the whole-request limit ends the read, and the body
  // cannot be read.
  fd = connectTo();
  const std::string partial = head + R"({"command")";
  ::send(fd, partial.data(), partial.size(), MSG_NOSIGNAL);
  const std::string reply = readAll(fd);
  EXPECT_EQ(statusOf(reply), 400) << reply;
  EXPECT_EQ(bodyOf(reply), err("command too large"));
  // A client that hangs up withdraws its request.
  fd = connectTo();
  const std::string get = "GET /ctl/status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kTok + "\r\n\r\n";
  ::send(fd, get.data(), get.size(), MSG_NOSIGNAL);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  close(fd);
  EXPECT_TRUE(withdrawn.waitFor(std::chrono::seconds(5)));
}

// Connections with and without the token are counted apart: the oldest one without it makes room for a
// newcomer, and a full set of token holders neither shuts out a refusal nor is shut out by idle sockets.
TEST(CtlSocketLimits, TokenHoldersAndOthersHaveTheirOwnBudgets) {
  CtlServer server;
  CtlServerLimits limits;
  limits.maxConnections = 1;
  limits.maxUnauthenticated = 2;
  limits.request = std::chrono::milliseconds(3000);
  const int port =
      server.listen(0, [] { return kTok; }, [](const CancelToken&, const std::string&, long long) { return ctlStatus{}; },
                    limits);
  ASSERT_GT(port, 0);
  int first = connectWithTimeout(port);
  int second = connectWithTimeout(port);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // both wait for their headers, in this order
  int third = connectWithTimeout(port);
  EXPECT_EQ(readAll(first), "") << "the oldest is dropped for the newcomer";
  char c;
  EXPECT_EQ(recv(second, &c, 1, MSG_DONTWAIT), -1) << "the next one still waits";
  // A token holder whose body never comes keeps the one token slot ...
  const int holder = connectWithTimeout(port);
  const std::string head = "POST /ctl/cmd HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kTok +
                           "\r\nContent-Length: 20\r\n\r\n";
  ::send(holder, head.data(), head.size(), MSG_NOSIGNAL);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // ... so a second token holder is closed at once, while a request without the token is still answered.
  EXPECT_EQ(rawExchange(port, request("GET", "/ctl/status", "")), "");
  EXPECT_EQ(bodyOf(rawExchange(port, request("GET", "/ctl/status", "", "", "127.0.0.1", "Bearer wrong"))),
            err("missing or wrong token"));
  close(second);
  close(third);
  EXPECT_EQ(statusOf(readAll(holder)), 400);  // its body never came: the whole-request limit ended it
  EXPECT_EQ(statusOf(rawExchange(port, request("GET", "/ctl/status", ""))), 200);
}

TEST(CtlHost, Rule) {
  for (const char* h : {"127.0.0.1", "localhost", "LOCALHOST:8790", "[::1]:8790", "::1", "[::1]", "127.0.0.1:1"}) {
    EXPECT_TRUE(ctlHostOK(h)) << h;
  }
  for (const char* h : {"", "127.0.0.2", "example.com:8790", "localhost.example", "0.0.0.0"}) {
    EXPECT_FALSE(ctlHostOK(h)) << h;
  }
}

TEST(CtlNormalize, Table) {
  EXPECT_EQ(ctlNormalize("  PLAY "), "play");
  EXPECT_EQ(ctlNormalize("Lights-Out"), "black");
  EXPECT_EQ(ctlNormalize("stop"), "");
  EXPECT_EQ(ctlNormalize("scene"), "");
  EXPECT_EQ(ctlNormalize("open_projector"), "projector_open");
}

// The pipeline against a real player: admission, hand-over outcomes and what commands do.
class CtlPipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    auto p = std::make_shared<Project>();
    p->scenes.emplace();
    for (const char* n : {"one", "two", "three"}) {
      Scene s;
      s.name = n;
      p->scenes->push_back(s);
    }
    player = newPlayer(p, {});
    gui = std::thread([this] {
      std::unique_lock lk(qmu);
      while (!stopGui) {
        qcv.wait(lk, [&] { return stopGui || !queue.empty(); });
        while (!queue.empty()) {
          auto f = std::move(queue.front());
          queue.pop_front();
          lk.unlock();
          f();
          lk.lock();
        }
      }
    });
    auto host = std::make_shared<CtlHost>();
    host->version = "v1";
    host->player = [this] { return player; };
    host->post = [this](std::function<void()> f) {
      std::lock_guard lk(qmu);
      queue.push_back(std::move(f));
      qcv.notify_all();
    };
    host->limit = std::chrono::milliseconds(300);
    hostPtr = host;
    setCtlHost(host);
    ctlResetShutdownForTest();
  }
  void TearDown() override {
    {
      std::lock_guard lk(qmu);
      stopGui = true;
      qcv.notify_all();
    }
    gui.join();
    setCtlHost(nullptr);
  }
  // A socket on a free port whose requests go through the real admission and hand-over.
  static int listenLive(CtlServer& server) {
    return server.listen(0, [] { return kTok; }, [](const CancelToken& ctx, const std::string& c, long long s) {
      return ctlApplyRequest(ctx, c, s);
    });
  }
  std::shared_ptr<Player> player;
  std::shared_ptr<CtlHost> hostPtr;
  std::thread gui;
  std::mutex qmu;
  std::condition_variable qcv;
  std::deque<std::function<void()>> queue;
  bool stopGui = false;
};

TEST_F(CtlPipeline, CommandsMoveThePlayer) {
  auto s = ctlApplyQueued("prev", 0);  // the first scene wraps to the last
  EXPECT_TRUE(s.Ok);
  EXPECT_EQ(s.Scene, 3);
  EXPECT_EQ(s.Name, "three");
  s = ctlApplyQueued("next", 0);
  EXPECT_EQ(s.Scene, 1);
  EXPECT_TRUE(player->State().pinned);
  s = ctlApplyQueued("scene", 5);  // wraps around the scene count
  EXPECT_EQ(s.Scene, 2);
  s = ctlApplyQueued("black", 0);
  EXPECT_TRUE(s.Black);
  s = ctlApplyQueued("pause", 0);
  EXPECT_TRUE(s.Paused);
  s = ctlApplyQueued("play", 0);
  EXPECT_FALSE(s.Paused);
  EXPECT_EQ(ctlStatusJSON(s),
            "{\"calibration_active\":false,\"ok\":true,\"scene\":2,\"scenes\":3,\"name\":\"two\",\"paused\":false,"
            "\"blackout\":true,\"version\":\"v1\"}\n");
  hostPtr->camJobRunning = [] { return true; };
  s = ctlApplyQueued("calibrate", 0);
  EXPECT_EQ(ctlStatusJSON(s),
            "{\"calibration_active\":false,\"ok\":false,\"scene\":0,\"scenes\":0,\"name\":\"\",\"paused\":false,"
            "\"blackout\":false,\"version\":\"v1\",\"message\":\"camera/calibration already busy\"}\n");
}

// "calibrate" is accepted only when there is a calibration engine to start; without one it is refused in
// plain words, like any other refusal, and never reports a calibration as running.
TEST_F(CtlPipeline, CalibrateNeedsAnEngine) {
  EXPECT_EQ(ctlStatusJSON(ctlApplyQueued("calibrate", 0)),
            "{\"calibration_active\":false,\"ok\":false,\"scene\":0,\"scenes\":0,\"name\":\"\",\"paused\":false,"
            "\"blackout\":false,\"version\":\"v1\",\"message\":\"calibration unavailable: this build has no camera "
            "calibration engine yet\"}\n");
  std::string started;
  hostPtr->startCalibration = [&started](const std::string& mode) { started = mode; };
  const ctlStatus s = ctlApplyQueued("calibrate_super", 0);
  EXPECT_TRUE(s.Ok);
  EXPECT_TRUE(s.CalibrationActive);
  EXPECT_EQ(s.Message, "accepted: calibration started asynchronously; inspect calibration_active and app log for outcome");
  EXPECT_EQ(started, "super");
}

// Scene numbers wrap around the scene count up to the largest one a request can carry.
TEST_F(CtlPipeline, SceneNumbersWrapUpToTheLargest) {
  CtlServer server;
  const int port = listenLive(server);
  ASSERT_GT(port, 0);
  struct Case {
    std::string scene;
    int status;
    std::string shown;  // the scene the reply shows, or the refusal
  };
  const Case cases[] = {
      {"3", 200, "\"scene\":3,"},
      {"4", 200, "\"scene\":1,"},
      {"9223372036854775806", 200, "\"scene\":3,"},
      {"9223372036854775807", 200, "\"scene\":1,"},
      {"9223372036854775808", 400, "invalid command JSON"},
      {"-9223372036854775808", 400, "invalid command"},
  };
  for (const auto& c : cases) {
    const std::string reply =
        rawExchange(port, request("POST", "/ctl/cmd", R"({"command":"scene","scene":)" + c.scene + "}"));
    EXPECT_EQ(statusOf(reply), c.status) << c.scene;
    EXPECT_NE(bodyOf(reply).find(c.shown), std::string::npos) << c.scene << "\n" << reply;
  }
}

TEST_F(CtlPipeline, SteeringIsRefusedWhileAnExportOwnsThePlayer) {
  {
    std::lock_guard lk(player->mu);
    player->exportOwned = true;
  }
  for (const char* c : {"next", "prev", "play", "pause", "black", "white", "scene"}) {
    auto s = ctlApplyQueued(c, std::string(c) == "scene" ? 2 : 0);
    EXPECT_FALSE(s.Ok) << c;
    EXPECT_EQ(s.Message, kExportOwnsPlayerMsg) << c;
  }
  EXPECT_TRUE(ctlApplyQueued("status", -1).Ok);
  EXPECT_EQ(player->State().index, 0u);
}

TEST_F(CtlPipeline, NoProjectAnswersOnlyTheVersion) {
  player->SetProject(nullptr, {});
  auto s = ctlApplyQueued("next", 0);
  EXPECT_FALSE(s.Ok);
  EXPECT_EQ(s.Version, "v1");
  EXPECT_EQ(s.Scene, 0);
}

TEST_F(CtlPipeline, OneRequestAtATimeAndAPanicFreesTheSlot) {
  Signal entered, go;
  hostPtr->post = [this, &entered, &go, first = std::make_shared<std::atomic<bool>>(true)](std::function<void()> f) {
    std::lock_guard lk(qmu);
    if (first->exchange(false)) {
      queue.push_back([&entered, &go] {
        entered.fire();
        go.waitFor(std::chrono::seconds(5));
      });
    }
    queue.push_back(std::move(f));
    qcv.notify_all();
  };
  hostPtr->limit = std::chrono::milliseconds(5000);
  ctlStatus a;
  std::thread t([&] { a = ctlApplyQueued("status", -1); });
  ASSERT_TRUE(entered.waitFor(std::chrono::seconds(5)));
  auto b = ctlApplyQueued("status", -1);
  EXPECT_EQ(ctlStatusJSON(b),
            "{\"calibration_active\":false,\"ok\":false,\"scene\":0,\"scenes\":0,\"name\":\"\",\"paused\":false,"
            "\"blackout\":false,\"version\":\"\",\"message\":\"not admitted: another control request is active\"}\n");
  go.fire();
  t.join();
  EXPECT_TRUE(a.Ok);

  hostPtr->player = [this]() -> std::shared_ptr<Player> { throw std::runtime_error("boom"); };
  auto c = ctlApplyQueued("next", 0);
  EXPECT_EQ(c.Message, "uncertain: started callback failed; do not retry");
  EXPECT_EQ(c.Version, "v1");
  hostPtr->player = [this] { return player; };
  EXPECT_TRUE(ctlApplyQueued("status", -1).Ok);  // the slot was freed
}

TEST_F(CtlPipeline, AStalledGuiThreadGivesTheMayStillFinishReply) {
  // An 11 s stall of the GUI thread, on a clock the test moves.
  FakeClock clock;
  hostPtr->clock = &clock;
  hostPtr->limit = std::chrono::seconds(10);
  Signal entered, release;
  hostPtr->openProjector = [&] {
    entered.fire();
    release.waitFor(std::chrono::seconds(5));
  };
  ctlStatus s;
  std::thread caller([&] { s = ctlApplyQueued("projector_open", 0); });
  ASSERT_TRUE(entered.waitFor(std::chrono::seconds(5)));
  for (int i = 0; i < 500 && clock.sleepers() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  clock.advance(std::chrono::seconds(11));
  caller.join();
  EXPECT_EQ(ctlStatusJSON(s),
            "{\"calibration_active\":false,\"ok\":false,\"scene\":0,\"scenes\":0,\"name\":\"\",\"paused\":false,"
            "\"blackout\":false,\"version\":\"v1\",\"message\":\"uncertain: command started and may still finish; do "
            "not retry\"}\n");
  // Until the stalled command ends, every request is refused.
  EXPECT_EQ(ctlApplyQueued("status", -1).Message, "not admitted: another control request is active");
  release.fire();
  hostPtr->clock = nullptr;
  hostPtr->limit = std::chrono::milliseconds(2000);
  bool admitted = false;
  for (int i = 0; i < 400 && !admitted; ++i) {
    admitted = ctlApplyQueued("status", -1).Ok;
    if (!admitted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(admitted);
  // A job the GUI thread never reaches is given up before start.
  hostPtr->limit = std::chrono::milliseconds(200);
  hostPtr->post = [](std::function<void()>) {};
  EXPECT_EQ(ctlApplyQueued("status", -1).Message, "not admitted: cancelled before start");
  ctlSetShutdown();
  EXPECT_EQ(ctlApplyQueued("status", -1).Message, "not admitted: app shutting down");
  ctlResetShutdownForTest();
}

TEST_F(CtlPipeline, TheLiveSocketAdmitsOneRequestAtATime) {
  CtlServer server;
  const int port = listenLive(server);
  ASSERT_GT(port, 0);
  Signal entered, go;
  hostPtr->limit = std::chrono::milliseconds(5000);
  hostPtr->post = [this, &entered, &go, first = std::make_shared<std::atomic<bool>>(true)](std::function<void()> f) {
    std::lock_guard lk(qmu);
    if (first->exchange(false)) {
      queue.push_back([&entered, &go] {
        entered.fire();
        go.waitFor(std::chrono::seconds(5));
      });
    }
    queue.push_back(std::move(f));
    qcv.notify_all();
  };
  // Two status reads at the same moment: the one admitted waits on the GUI thread until the other was
  // answered, so exactly one of them is refused as busy.
  std::string replies[2];
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 2; ++i) {
    clients.emplace_back([&, i] {
      replies[i] = bodyOf(rawExchange(port, request("GET", "/ctl/status", "")));
      ++answered;
    });
  }
  ASSERT_TRUE(entered.waitFor(std::chrono::seconds(5)));
  for (int i = 0; i < 1000 && answered == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  go.fire();
  for (auto& t : clients) t.join();
  const std::string busy =
      "{\"calibration_active\":false,\"ok\":false,\"scene\":0,\"scenes\":0,\"name\":\"\",\"paused\":false,"
      "\"blackout\":false,\"version\":\"\",\"message\":\"not admitted: another control request is active\"}\n";
  EXPECT_EQ((replies[0] == busy) + (replies[1] == busy), 1) << replies[0] << replies[1];
  EXPECT_EQ((replies[0].find("\"ok\":true") != std::string::npos) + (replies[1].find("\"ok\":true") != std::string::npos),
            1);

  // A command that throws on the GUI thread gives the uncertain reply, and the next request is admitted.
  hostPtr->player = []() -> std::shared_ptr<Player> { throw std::runtime_error("boom"); };
  EXPECT_EQ(bodyOf(rawExchange(port, request("POST", "/ctl/cmd", R"({"command":"next"})"))),
            "{\"calibration_active\":false,\"ok\":false,\"scene\":0,\"scenes\":0,\"name\":\"\",\"paused\":false,"
            "\"blackout\":false,\"version\":\"v1\",\"message\":\"uncertain: started callback failed; do not retry\"}\n");
  hostPtr->player = [this] { return player; };
  EXPECT_NE(bodyOf(rawExchange(port, request("POST", "/ctl/cmd", R"({"command":"next"})"))).find("\"scene\":2,"),
            std::string::npos);
}

// What the command-line client prints for these arguments.
std::string runClient(const std::vector<std::string>& args) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  EXPECT_TRUE(handleCtlFlags(args, f));
  std::fclose(f);
  std::string out(buf, len);
  std::free(buf);
  return out;
}

TEST_F(CtlPipeline, TheClientPrintsTheRecordsAndTheSceneReallyChanges) {
  CtlServer server;
  const int port = listenLive(server);
  ASSERT_GT(port, 0);
  setCtlPortForTest(port);
  const std::string tok = "--token=" + kTok;
  EXPECT_EQ(runClient({"--ctl=next", tok}),
            "{\"calibration_active\":false,\"ok\":true,\"scene\":2,\"scenes\":3,\"name\":\"two\",\"paused\":false,"
            "\"blackout\":false,\"version\":\"v1\"}\n\n");
  EXPECT_EQ(runClient({"--ctl=scene", "--scene=3", tok}),
            "{\"calibration_active\":false,\"ok\":true,\"scene\":3,\"scenes\":3,\"name\":\"three\",\"paused\":false,"
            "\"blackout\":false,\"version\":\"v1\"}\n\n");
  EXPECT_EQ(player->State().index, 2u);
  EXPECT_NE(runClient({"--ctl", "scene", "1", tok}).find("\"scene\":1,"), std::string::npos);
  EXPECT_EQ(runClient({"-ctl=scene", "3", tok}), "{\"error\":\"invalid scene index\",\"ok\":false}\n");
  EXPECT_EQ(runClient({"--ctl=scene", "--scene=0", tok}), "{\"error\":\"invalid scene index\",\"ok\":false}\n");
  EXPECT_EQ(runClient({"--ctl=Scene", "--scene=2", tok}), "{\"error\":\"unknown control command\",\"ok\":false}\n");
  EXPECT_NE(runClient({"--ctl", "-x", tok}).find("\"ok\":true"), std::string::npos);
  // A token before the control option is ignored; with no token file the socket refuses.
  testing::TempDir dir;
  setDataDirForTest(dir.path());
  EXPECT_EQ(runClient({tok, "--ctl=next"}), "{\"error\":\"control returned HTTP 403\",\"ok\":false}\n");
  setDataDirForTest({});
  EXPECT_FALSE(ctlCallLocal(ctlEndpoint() + "/", kTok, "next", 0, ""));
  EXPECT_EQ(ctlCallLocal("http://localhost:" + std::to_string(port), kTok, "next", 0, "").error().message(),
            "control endpoint must be exact local loopback");
  server.stop();
  EXPECT_EQ(runClient({"--ctl=next", tok}), "{\"error\":\"local control unavailable\",\"ok\":false}\n");
  setCtlPortForTest(kCtlPort);
}

// Local programs that open connections and never show a token (idle, dripping a header that never ends,
// reconnecting on a period) never keep out a client that does: every status read through the command-line
// client is answered, also after the cut-off ones came back.
TEST_F(CtlPipeline, ConnectionsWithoutATokenNeverLockOutTheClient) {
  CtlServer server;
  const int port = listenLive(server);
  ASSERT_GT(port, 0);
  setCtlPortForTest(port);
  struct Case {
    const char* name;
    testing::FloodPlan plan;
    int sockets;
  };
  const Case cases[] = {
      {"64 idle sockets", {.idle = 64}, 64},
      {"100 slow-drip connections", {.drip = 100}, 100},
      {"70 reconnecting clients", {.reconnecting = 70}, 70},
  };
  const std::string answered = "{\"calibration_active\":false,\"ok\":true,\"scene\":1,\"scenes\":3,";
  for (const auto& c : cases) {
    testing::SocketFlood flood(port, c.plan);
    for (int i = 0; i < 2000 && flood.connects() < c.sockets; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(flood.connects(), c.sockets) << c.name;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Reads spread over more than the time a header may take, so cut-off connections have come back.
    for (int i = 0; i < 8; ++i) {
      EXPECT_TRUE(runClient({"--ctl=status", "--token=" + kTok}).starts_with(answered)) << c.name << " read " << i;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }
  setCtlPortForTest(kCtlPort);
}

}  // namespace
}  // namespace lw
