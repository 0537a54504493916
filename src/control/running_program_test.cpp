// The real program, headless, with a three-scene project in a private data folder: the command-line client
// and the official MCP client library drive it through its control socket.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "base/data_dir.h"
#include "base/json.h"
#include "platform/process.h"
#include "media/picture_decode.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* kShow = R"({"name": "Show", "map": {"mode": "identity"}, "photocam": "",
  "surfaces": [{"id": "s1", "name": "wall"}],
  "scenes": [{"id": "a", "name": "Opening", "duration": 900}, {"id": "b", "name": "Middle", "duration": 900},
             {"id": "c", "name": "Finale", "duration": 900}]})";

// The status record's keys in their fixed order; the first eight are always there.
const std::vector<std::string> kStatusKeys = {
    "calibration_active", "ok",         "scene",     "scenes",        "name",        "paused",
    "blackout",           "version",    "projector_open", "camera_open", "calibrated", "calib_rms",
    "calib_status",       "est_fps_render_work", "frame_ms", "message", "error"};

// Checks that a record's keys follow the fixed order, with every always-present key there.
void expectStatusShape(const json::Value& v, const std::string& text) {
  ASSERT_TRUE(v.isObject()) << text;
  std::size_t at = 0;
  std::vector<std::string> seen;
  for (const auto& [k, _] : v.members()) {
    auto it = std::find(kStatusKeys.begin() + static_cast<long>(at), kStatusKeys.end(), k);
    ASSERT_NE(it, kStatusKeys.end()) << "key " << k << " out of order or unknown: " << text;
    at = static_cast<std::size_t>(it - kStatusKeys.begin()) + 1;
    seen.push_back(k);
  }
  ASSERT_GE(seen.size(), 8u) << text;
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 8),
            std::vector<std::string>(kStatusKeys.begin(), kStatusKeys.begin() + 8))
      << text;
}

class ControlRunningProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = (executableDir() / "lumaweave").string();
    if (!fs::exists(exe_)) GTEST_SKIP() << "the program is not built beside the tests (" << exe_ << ")";
    testing::writeFile(dir_ / "Lumaweave" / "projects" / "show.json", kShow);
    std::vector<std::string> env{"LW_PLATFORM=headless", "LOCALAPPDATA=" + dir_.path().string(),
                                 "HOME=" + dir_.path().string(), "LW_CTL_TEST_PORT=0"};
    env.insert(env.end(), extraEnv_.begin(), extraEnv_.end());
    auto c = ChildProcess::start({exe_}, env);
    ASSERT_TRUE(c) << c.error().message();
    program_ = std::move(*c);
    const std::string up = "Control socket: up on http://127.0.0.1:";
    ASSERT_TRUE(program_->readUntil(
        [&](const std::string&) { return log().find("entering the message loop.") != std::string::npos; }, 60s))
        << log();
    const std::string text = log();
    const auto p = text.find(up);
    ASSERT_NE(p, std::string::npos) << text;
    port_ = std::atoi(text.c_str() + p + up.size());
    ASSERT_GT(port_, 0) << text;
  }
  void TearDown() override {
    if (!program_) return;
    program_->terminate();
    EXPECT_EQ(program_->wait(30s), 0) << log();
    // A normal close leaves no token file behind.
    EXPECT_FALSE(fs::exists(dir_ / "Lumaweave" / "ctl-token.bin"));
  }

  std::string log() const {
    return (program_ ? program_->output() : std::string()) +
           testing::readFile(dir_ / "Lumaweave" / "lumaweave-native.log");
  }

  // Runs a second copy of the program with these arguments, against the running one; its standard output.
  std::string runClient(const std::vector<std::string>& args) {
    ProcessSpec spec;
    spec.argv = {"/usr/bin/env", "LW_CTL_TEST_PORT=" + std::to_string(port_),
                 "LOCALAPPDATA=" + dir_.path().string(), "HOME=" + dir_.path().string(), exe_};
    spec.argv.insert(spec.argv.end(), args.begin(), args.end());
    auto r = runProcess(spec, 30s);
    EXPECT_TRUE(r && r->ok()) << (r ? r->err : r.error().message());
    if (!r) return "";
    EXPECT_EQ(r->err, "") << "the client writes only its result line";
    return r->out;
  }

  testing::TempDir dir_;
  std::string exe_;
  std::unique_ptr<ChildProcess> program_;
  int port_ = 0;
  std::vector<std::string> extraEnv_;
};

// The program with a simulated camera that films its own projector picture, running its camera test.
class ControlRunningCamera : public ControlRunningProgram {
 protected:
  ControlRunningCamera() { extraEnv_ = {"LW_SIM_CAMERA=1", "LW_CAMTEST=1"}; }
};

TEST_F(ControlRunningCamera, CameraTestOpensTheSimulatedCameraAndSavesASnapshot) {
  ASSERT_TRUE(program_->readUntil(
      [&](const std::string&) { return log().find("Camera test: connecting to camera 0...") != std::string::npos; },
      60s))
      << log();
  // While the test holds the camera, the socket reports it open.
  bool open = false;
  for (int i = 0; i < 40 && !open; ++i) {
    auto v = json::parse(runClient({"--ctl=status"}));
    ASSERT_TRUE(v);
    const json::Value* cam = v->findExact("camera_open");
    open = cam && cam->asBool();
    if (!open) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(open) << log();
  const std::string saved = "Saved a camera snapshot to ";
  ASSERT_TRUE(program_->readUntil(
      [&](const std::string&) { return log().find(saved) != std::string::npos; }, 60s))
      << log();
  const std::string text = log();
  EXPECT_NE(text.find("Camera OK: "), std::string::npos) << text;
  EXPECT_NE(text.find(", 640x480, mean brightness "), std::string::npos) << text;
  const auto at = text.find(saved) + saved.size();
  const std::string path = text.substr(at, text.find_first_of("\r\n", at) - at);
  auto bytes = testing::readFile(path);
  auto pic = decodePicture(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                          bytes.size()));
  ASSERT_TRUE(pic) << path;
  EXPECT_EQ(pic->w, 640);
  EXPECT_EQ(pic->h, 480);
  EXPECT_TRUE(path.ends_with(".png")) << path;
  EXPECT_NE(path.find("camera-snapshot-"), std::string::npos);
}

TEST_F(ControlRunningProgram, CommandLineClientChangesTheScene) {
  struct Step {
    std::vector<std::string> args;
    long long scene;
    std::string name;
  };
  const Step steps[] = {
      {{"--ctl=status"}, 1, "Opening"},
      {{"--ctl=next"}, 2, "Middle"},
      {{"--ctl=status"}, 2, "Middle"},
      {{"--ctl=scene", "--scene=3"}, 3, "Finale"},
      {{"--ctl=scene", "--scene=9223372036854775807"}, 1, "Opening"},  // the largest number wraps too
      {{"--ctl=scene", "--scene=3"}, 3, "Finale"},
      {{"-ctl", "state"}, 3, "Finale"},
      {{"--ctl", "skip"}, 1, "Opening"},  // a manual step wraps around
  };
  for (const auto& s : steps) {
    const std::string out = runClient(s.args);
    ASSERT_TRUE(out.ends_with("\n\n")) << s.args[0] << ": the socket's line plus the client's line break\n" << out;
    auto v = json::parse(out);
    ASSERT_TRUE(v) << out;
    expectStatusShape(*v, out);
    EXPECT_EQ(v->findExact("ok")->asBool(), true) << out;
    EXPECT_EQ(v->findExact("scene")->toInt().value_or(0), s.scene) << s.args[0] << "\n" << out;
    EXPECT_EQ(v->findExact("scenes")->toInt().value_or(0), 3) << out;
    EXPECT_EQ(v->findExact("name")->asString(), s.name) << out;
    EXPECT_EQ(v->findExact("version")->asString(), "0.98.340-experimental1");
    // Nothing is open and nothing is calibrated: those keys are left out.
    for (const char* absent : {"projector_open", "camera_open", "calibrated", "calib_rms", "message", "error"}) {
      EXPECT_EQ(v->findExact(absent), nullptr) << absent << " in " << out;
    }
    EXPECT_EQ(v->findExact("calib_status")->asString(), "identity") << out;
  }
  // The running copy logged the commands it carried out (a status read ends in a space).
  const std::string text = log();
  auto hasLine = [&](const std::string& want) {
    std::size_t p = 0;
    while (p < text.size()) {
      std::size_t e = text.find('\n', p);
      if (e == std::string::npos) e = text.size();
      std::string line = text.substr(p, e - p);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.ends_with(want)) return true;
      p = e + 1;
    }
    return false;
  };
  for (const char* want : {"Control socket: next ", "Control socket: scene scene 3", "Control socket: status "}) {
    EXPECT_TRUE(hasLine(want)) << want << "\n" << text;
  }
  // The token never reaches the log: no run of 32 hexadecimal digits appears in it.
  int run = 0;
  for (char c : text) {
    run = std::isxdigit(static_cast<unsigned char>(c)) ? run + 1 : 0;
    ASSERT_LT(run, 32) << text;
  }
  // Refusals come from the client itself or from the socket, as one JSON line.
  EXPECT_EQ(runClient({"--ctl=scene", "--scene=0"}), "{\"error\":\"invalid scene index\",\"ok\":false}\n");
  EXPECT_EQ(runClient({"--ctl=next", "--token=00000000000000000000000000000000"}),
            "{\"error\":\"control returned HTTP 403\",\"ok\":false}\n");
  EXPECT_NE(runClient({"--ctl=calibrate", "--mode=super"}).find("\"ok\":false,"), std::string::npos);
  EXPECT_NE(runClient({"--ctl=calibrate"}).find("\"message\":\"calibration unavailable: "), std::string::npos);
}

TEST_F(ControlRunningProgram, ASecondCopyLeavesTheListeningCopysTokenAlone) {
  const fs::path tokenFile = dir_ / "Lumaweave" / "ctl-token.bin";
  ASSERT_TRUE(fs::exists(tokenFile));
  EXPECT_EQ(fs::status(tokenFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const std::string sealed = testing::readFile(tokenFile);
  {
    // The same data folder and the port already taken: the second copy runs without a control socket.
    auto c = ChildProcess::start({exe_}, {"LW_PLATFORM=headless", "LOCALAPPDATA=" + dir_.path().string(),
                                          "HOME=" + dir_.path().string(), "LW_CTL_TEST_PORT=" + std::to_string(port_)});
    ASSERT_TRUE(c) << c.error().message();
    auto& second = *c;
    ASSERT_TRUE(second->readUntil(
        [&](const std::string&) {
          return testing::readFile(dir_ / "Lumaweave" / "lumaweave-native.log").find("could not listen on 127.0.0.1:") !=
                 std::string::npos;
        },
        60s))
        << log();
    ASSERT_TRUE(second->readUntil(
        [&](const std::string&) {
          const std::string t = testing::readFile(dir_ / "Lumaweave" / "lumaweave-native.log");
          const auto loop = t.rfind("entering the message loop.");
          return loop != std::string::npos && loop > t.find("could not listen on 127.0.0.1:");
        },
        60s))
        << log();
    second->terminate();
    EXPECT_EQ(second->wait(30s), 0);
  }
  EXPECT_EQ(testing::readFile(tokenFile), sealed);
  auto v = json::parse(runClient({"--ctl=status"}));
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->findExact("ok")->asBool());
}

TEST_F(ControlRunningProgram, OfficialMcpClientDrivesTheProgram) {
  const std::string node = findExecutable("node");
  if (node.empty()) GTEST_SKIP() << "node is not installed (make deps installs it)";
  const char* env = std::getenv("LW_MCP_SDK_DIR");
  const fs::path sdk = env && *env ? fs::path(env) : fs::path(LW_SOURCE_DIR) / "build" / "mcp-sdk-test";
  if (!fs::exists(sdk / "node_modules" / "@modelcontextprotocol" / "sdk" / "package.json")) {
    GTEST_SKIP() << "the MCP client library is not installed in " << sdk.string()
                 << " (make deps installs it with scripts/install-mcp-sdk.sh)";
  }
  ProcessSpec spec;
  spec.argv = {node, std::string(LW_SOURCE_DIR) + "/src/control/testdata/mcp_sdk/mcp_sdk_check.mjs", sdk.string(),
               exe_, dir_.path().string(), std::to_string(port_)};
  auto r = runProcess(spec, 60s);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_TRUE(r->ok()) << r->out << r->err;
  EXPECT_NE(r->out.find("mcp-sdk-check: all steps passed"), std::string::npos) << r->out << r->err;
  // The scene the tools chose is the player's: the command-line client sees it too.
  auto v = json::parse(runClient({"--ctl=status"}));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->findExact("scene")->toInt().value_or(0), 1);
}

// The MCP mode with nobody reading its standard output: the first reply cannot be written, and the process
// says so on standard error and ends normally instead of being killed by the broken pipe.
TEST(McpProgram, AClosedStandardOutputEndsThroughTheErrorPath) {
  const std::string exe = (executableDir() / "lumaweave").string();
  if (!fs::exists(exe)) GTEST_SKIP() << "the program is not built beside the tests (" << exe << ")";
  testing::TempDir dir;
  int in[2], out[2], err[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  close(out[0]);  // the reader is gone before the program starts
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  // The program gets the default action for a broken pipe whatever this test process does with it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  const std::string appData = "LOCALAPPDATA=" + dir.path().string(), home = "HOME=" + dir.path().string();
  std::vector<std::string> args = {"/usr/bin/env", appData, home, exe, "--mcp-stdio"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  ASSERT_EQ(spawned, 0);
  const std::string init =
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
      "\n";
  EXPECT_EQ(write(in[1], init.data(), init.size()), static_cast<ssize_t>(init.size()));
  close(in[1]);
  std::string errText;
  char buf[512];
  for (int i = 0; i < 600; ++i) {  // at most 60 s
    pollfd p{err[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(err[0], buf, sizeof buf);
    if (n <= 0) break;
    errText.append(buf, static_cast<std::size_t>(n));
  }
  close(err[0]);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 600 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(100ms);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the MCP process did not end";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(errText, "MCP stdio ended: write error on standard output\n");
}

}  // namespace
}  // namespace lw
