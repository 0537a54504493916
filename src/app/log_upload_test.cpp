#include "app/log_upload.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/log_picture_bundle.h"
#include "base/json.h"
#include "base/log.h"
#include "media/picture_codec.h"
#include "base/redact.h"
#include "testing/fake_http.h"
#include "testing/log_lines.h"
#include "testing/temp_dir.h"

namespace lw {
namespace {

using testing::FakeAnswer;
using testing::logged;
using testing::takeLogLines;

std::string smallPNG(int w, int h) {
  StraightPicture p{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 4), 200)};
  return *encodePNG(p);
}

class LogUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("LW_DISABLE_UPDATE_CHECK");
    resetLogForTesting();
    setLogClockForTesting(&clock);
    setRedactHomeForTesting("/nonexistent/home/dir");
    openLog(dir.path().string());
    store = std::make_unique<SettingsStore>(dir.path());
    store->update([](nativeSettings& s) {
      s.LogSync = true;
      s.LogAsked = true;
      s.InstallID = "0123456789abcdef";
    });
    logf("camera <cam0> & projector ready");
    takeLogLines();
    sync = std::make_unique<LogSync>(LogSyncConfig{dir.path(), server.url(), store.get(), &clock}, ui);
  }
  void TearDown() override {
    setCrashReportHook(nullptr);
    waitCrashReportForTesting(std::chrono::seconds(5));
    resetLogForTesting();
    setLogClockForTesting(nullptr);
    setRedactHomeForTesting(std::nullopt);
    unsetenv("LW_DISABLE_UPDATE_CHECK");
  }
  void photos(bool on) {
    testing::writeFile(dir / "camera-snapshot-001.png", smallPNG(8, 6));
    testing::writeFile(dir / "detected-preview.png", smallPNG(4, 4));
    store->update([on](nativeSettings& s) { s.LogImages = s.LogImagesOK = on; });
  }
  json::Value body(std::size_t i) {
    auto v = json::parse(server.requests().at(i).body);
    EXPECT_TRUE(v.has_value());
    return v ? *v : json::Value();
  }
  std::string logPath() const { return (dir.path() / "lumaweave-native.log").string(); }

  FakeClock clock;
  testing::TempDir dir;
  testing::FakeHttpServer server;
  LogSyncUI ui;
  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<LogSync> sync;
};

TEST_F(LogUpload, TextOnlySendHasTheExactBody) {
  server.push({201, R"({"ok":true})"});
  sync->sendLogs("manual");
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].path, "/api/logs");
  EXPECT_EQ(reqs[0].contentType, "application/json");
  EXPECT_EQ(reqs[0].userAgent, "LumaweaveNative/0.98.340-experimental1");
  EXPECT_EQ(reqs[0].body,
            "{\"app\":\"lumaweave-native\",\"install_id\":\"0123456789abcdef\",\"kind\":\"manual\","
            "\"log\":\"22:13:20.000 camera \\u003ccam0\\u003e \\u0026 projector ready\\r\\n\",\"note\":\"\","
            "\"os\":\"linux/amd64\",\"sent_at\":\"2023-11-14T22:13:20Z\",\"version\":\"0.98.340-experimental1\"}");
  EXPECT_TRUE(logged(takeLogLines(), lw::format("Logs sent (%d KB). Thank you.", reqs[0].body.size() / 1024)));
}

TEST_F(LogUpload, PhotoAcknowledgements) {
  struct Case {
    std::vector<FakeAnswer> answers;
    std::size_t requests;
    std::string line;  // %d: KB of the last body
  };
  const std::string separate =
      "Log stored (%d KB). Photo storage needs a separate server confirmation; it is not confirmed by this "
      "acknowledgement.";
  const std::vector<Case> cases = {
      {{{201, R"({"ok":true,"images_stored":2})"}}, 1, "Log and 2 photo(s) confirmed stored privately (%d KB)."},
      {{{200, R"({"ok":true,"images_stored":1})"}}, 1, separate},
      {{{200, R"({"ok":true})"}}, 1, separate},
      {{{200, R"({"ok":false})"}, {200, R"({"ok":true,"images_stored":2})"}},
       2,
       "Text log stored (%d KB). Photo storage was NOT confirmed; the retry contained no photos. The first request "
       "may still have reached the site."},
      {{{404, "missing"}, {404, "missing"}},
       2,
       "The log site answered 404 (that address is not set up) and did not confirm it stored the log. The request "
       "may still have reached the site. A copy of the log is on disk: "},
  };
  photos(true);
  std::size_t seen = 0;
  for (const Case& c : cases) {
    for (const auto& a : c.answers) server.push(a);
    sync->sendLogs("manual");
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size() - seen, c.requests) << c.line;
    const auto lines = takeLogLines();
    EXPECT_TRUE(logged(lines, lw::format("Sending logs with 2 photo(s) attached (camera-snapshot-001.png, "
                                         "detected-preview.png, about %d KB): turn this off on the Updates and logs "
                                         "page anytime.",
                                         logImageBundle(dir.path()).second * 3 / 4096)));
    std::string want = c.line;
    if (want.find("%d") != std::string::npos) want = lw::format(want, reqs.back().body.size() / 1024);
    if (want.back() == ' ') want += logPath();
    EXPECT_TRUE(logged(lines, want)) << want;
    auto first = body(seen);
    ASSERT_NE(first.find("images"), nullptr);
    EXPECT_EQ(first.find("images")->items().size(), 2u);
    EXPECT_EQ(first.find("images")->items()[0].find("name")->asString(), "camera-snapshot-001.png");
    EXPECT_TRUE(first.find("images_opt_in")->asBool());
    if (c.requests == 2) {
      auto second = body(seen + 1);
      EXPECT_EQ(second.find("images"), nullptr);
      EXPECT_EQ(second.find("images_opt_in"), nullptr);
      EXPECT_EQ(second.find("log")->asString(), first.find("log")->asString());
      EXPECT_TRUE(logged(lines,
                         "The site did not confirm receipt. Retrying once without photos; the first request may "
                         "already have reached the site."));
    }
    seen = reqs.size();
  }
}

TEST_F(LogUpload, AnswersThatAreNotAcknowledgements) {
  const std::string big = R"({"ok":true,"pad":")" + std::string(2100, 'x') + R"("})";
  struct Case {
    FakeAnswer answer;
    std::string line;
  };
  for (const Case& c : std::vector<Case>{
           {{200, R"({"ok":false})"},
            "The log site answered 200 but did not confirm it stored the log (answer: {\"ok\":false}). Treating it as "
            "NOT received. The log is safe on disk: "},
           {{200, big}, ""},  // cut at 2000 bytes: never an acknowledgement
           {{429, ""},
            "The log site can't accept it right now (status 429) - this is on our side, not yours. Your log is safe "
            "on disk: "},
           {{403, "  denied \n"}, "Log site answered 403: denied"},
       }) {
    server.push(c.answer);
    sync->sendLogs("manual");
    const auto lines = takeLogLines();
    EXPECT_FALSE(logged(lines, "Logs sent (0 KB). Thank you.")) << c.line;
    if (c.line.empty()) continue;
    std::string want = c.line;
    if (want.back() == ' ') want += logPath() + (c.answer.status == 429 ? " - you can attach that file here instead." : "");
    EXPECT_TRUE(logged(lines, want)) << want;
  }
  EXPECT_FALSE(logAckOK(200, big.substr(0, 2000)));
  EXPECT_FALSE(logAckOK(202, R"({"ok":true})"));
  EXPECT_FALSE(logImagesAckOK(200, R"({"ok":true,"images_stored":0})", 0));
}

TEST_F(LogUpload, SendingOffMakesNoRequest) {
  store->update([](nativeSettings& s) { s.LogSync = false; });
  sync->sendLogs("crash");
  EXPECT_TRUE(takeLogLines().empty());
  sync->sendLogs("manual");
  EXPECT_EQ(takeLogLines(), (std::vector<std::string>{
                                "Log sending is off. Switch on \"Allow sending logs\" on the Updates and logs page first."}));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(LogUpload, TransportFailureIsOneLine) {
  LogSync offline(LogSyncConfig{dir.path(), "http://127.0.0.1:1", store.get(), &clock}, ui);
  offline.sendLogs("manual");
  const auto lines = takeLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("ERROR sending logs: ", 0), 0u) << lines[0];
}

TEST_F(LogUpload, CrashSendsArePacedAndCarryNoPhotos) {
  photos(true);
  setenv("LW_DISABLE_UPDATE_CHECK", "1", 1);
  sync->logSyncInit();  // installs the crash hook
  takeLogLines();

  server.push({503, "busy"});
  logf("PANIC in render: boom");
  ASSERT_TRUE(waitCrashReportForTesting(std::chrono::seconds(10)));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(body(0).find("images"), nullptr);
  EXPECT_EQ(body(0).find("kind")->asString(), "crash");
  auto lines = takeLogLines();
  EXPECT_TRUE(logged(lines, "The log site is rate-limiting (status 503) - automatic crash uploads paused for 6 hours. "
                            "The log is safe on disk: " + logPath()));
  EXPECT_TRUE(logged(lines, "The log site can't accept it right now (status 503) - this is on our side, not yours. "
                            "Your log is safe on disk: " + logPath() + " - you can attach that file here instead."));

  clock.advance(std::chrono::hours(5));
  logf("PANIC in render: again");
  waitCrashReportForTesting(std::chrono::seconds(10));
  EXPECT_EQ(server.requests().size(), 1u) << "paused";

  clock.advance(std::chrono::hours(1) + std::chrono::minutes(1));
  server.push({200, R"({"ok":true})"});
  logf("PANIC in render: later");
  ASSERT_TRUE(waitCrashReportForTesting(std::chrono::seconds(10)));
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(LogUpload, ConsentQuestion) {
  struct Case {
    int raw;
    bool sync, asked;
    bool line;
  };
  int shown = 0;
  std::string text;
  for (const Case& c : std::vector<Case>{{2, false, false, true}, {6, true, true, false}, {7, false, true, false}}) {
    store->update([](nativeSettings& s) { s.LogSync = s.LogAsked = false; });
    LogSyncUI u;
    u.ui = [](std::function<void()> fn) { std::thread(fn).join(); };  // another thread stands for the GUI thread
    u.yesNoDestructiveRaw = [&](const std::string& title, const std::string& t) {
      EXPECT_EQ(title, "Help fix problems?");
      text = t;
      ++shown;
      return c.raw;
    };
    LogSync(LogSyncConfig{dir.path(), server.url(), store.get(), &clock}, u).logSyncInit();
    const nativeSettings s = store->get();
    EXPECT_EQ(s.LogSync, c.sync) << c.raw;
    EXPECT_EQ(s.LogAsked, c.asked) << c.raw;
    EXPECT_EQ(logged(takeLogLines(), "Log-sync consent dialog closed without an answer - it returns on the next run."),
              c.line);
  }
  EXPECT_EQ(shown, 3);
  EXPECT_NE(text.find("\n\nSent: the program log only"), std::string::npos);
  EXPECT_NE(text.find("\nSent to: 127.0.0.1 only.\n"), std::string::npos);

  // Answered: never asked again. Not answered but the test hook is set: skipped, nothing saved.
  LogSyncUI never;
  never.ui = [](std::function<void()>) { ADD_FAILURE() << "asked"; };
  never.yesNoDestructiveRaw = [](const std::string&, const std::string&) { return 6; };
  LogSync(LogSyncConfig{dir.path(), server.url(), store.get(), &clock}, never).logSyncInit();
  store->update([](nativeSettings& s) { s.LogAsked = false; });
  setenv("LW_DISABLE_UPDATE_CHECK", "yes", 1);
  takeLogLines();
  LogSync(LogSyncConfig{dir.path(), server.url(), store.get(), &clock}, never).logSyncInit();
  EXPECT_TRUE(logged(takeLogLines(), "Log-sync consent prompt skipped (LW_DISABLE_UPDATE_CHECK is set - test harness)."));
  EXPECT_FALSE(store->get().LogAsked);
}

TEST_F(LogUpload, SwitchesGuardAndInstallId) {
  // A photo setting that did not come from the switch is turned off at start.
  store->update([](nativeSettings& s) {
    s.LogImages = true;
    s.LogImagesOK = false;
    s.ShortcutAsked = true;
  });
  setenv("LW_DISABLE_UPDATE_CHECK", "1", 1);
  sync->logSyncInit();
  EXPECT_FALSE(store->get().LogImages);
  EXPECT_TRUE(logged(takeLogLines(),
                     "Room photos in sent logs turned OFF: the stored setting could not be confirmed as your choice. "
                     "Switch it on again on the Updates and logs page if you want small downscaled room photos "
                     "included when you press Send logs now."));

  sync->toggleLogImages();
  EXPECT_TRUE(store->get().LogImages && store->get().LogImagesOK && store->get().LogImagesSet);
  sync->toggleLogImages();
  EXPECT_FALSE(store->get().LogImages);
  EXPECT_TRUE(store->get().LogImagesOK) << "switching off keeps the record of the user's choice";
  EXPECT_EQ(takeLogLines(), (std::vector<std::string>{
                                "Room photos in sent logs: ON (small downscaled copies, only when you press Send logs now).",
                                "Room photos in sent logs: OFF - logs are text only."}));
  sync->toggleLogSync();
  EXPECT_FALSE(store->get().LogSync);
  EXPECT_TRUE(store->get().LogAsked);
  EXPECT_EQ(takeLogLines(), (std::vector<std::string>{"Log sending is now off."}));

  EXPECT_EQ(sync->installID(), "0123456789abcdef") << "an existing id is never replaced";
  store->update([](nativeSettings& s) { s.InstallID.clear(); });
  const std::string id = sync->installID();
  EXPECT_EQ(id.size(), 16u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(sync->installID(), id);
  SettingsStore reread(dir.path());
  EXPECT_EQ(reread.load().InstallID, id);
}

TEST_F(LogUpload, ShortcutQuestionIsAskedOnce) {
  int asked = 0;
  LogSyncUI u;
  u.yesNoDestructive = [&](const std::string& title, const std::string& text) {
    EXPECT_EQ(title, "Desktop shortcut");
    EXPECT_EQ(text, "Put a Lumaweave shortcut with its icon on your desktop?");
    EXPECT_TRUE(store->get().ShortcutAsked) << "saved before asking";
    ++asked;
    return false;
  };
  LogSync s(LogSyncConfig{dir.path(), server.url(), store.get(), &clock}, u);
  s.firstRunShortcut();
  s.firstRunShortcut();
  EXPECT_EQ(asked, 1);
}

TEST_F(LogUpload, PreviewNamesThePhotos) {
  photos(true);
  std::filesystem::path opened;
  LogSyncUI u;
  u.openTextFile = [&](const std::filesystem::path& p) { opened = p; };
  LogSync(LogSyncConfig{dir.path(), server.url(), store.get(), &clock}, u).showLogPreview();
  EXPECT_EQ(opened, dir / "log-preview.txt");
  const std::string text = testing::readFile(dir / "log-preview.txt");
  EXPECT_EQ(text, lw::format("22:13:20.000 camera <cam0> & projector ready\r\n\n\n--- Photos that would be attached "
                             "(2, about %d KB sent): camera-snapshot-001.png (8x6), detected-preview.png (4x4) ---\n",
                             logImageBundle(dir.path()).second * 3 / 4096));
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace lw
