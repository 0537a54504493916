#include "wled/wled_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "testing/wled_emulator.h"

namespace lw {
namespace {

using testing::WledEmulator;
using testing::WledEmuFault;
using testing::wledEmuAt;

TEST(WLEDClient, AddressNormalisation) {
  struct Case {
    const char* in;
    const char* base;
  } cases[] = {
      {"  192.168.1.20/ ", "http://192.168.1.20"},
      {"https://wled.local//", "https://wled.local"},
      {"HTTP://10.0.0.5", "http://HTTP://10.0.0.5"},
      {"10.0.0.5:8080", "http://10.0.0.5:8080"},
  };
  for (const auto& c : cases) {
    auto client = NewWLEDClient(c.in);
    EXPECT_EQ(client->Base, c.base) << c.in;
    EXPECT_EQ(client->MinGap, std::chrono::milliseconds(40));
    EXPECT_EQ(client->Timeout, std::chrono::milliseconds(4000));
    EXPECT_FALSE(client->guard());
  }
}

TEST(WLEDClient, HostOfABaseAddressDropsAnyScheme) {
  struct Case {
    const char* base;
    const char* noScheme;
    const char* host;
  } cases[] = {
      {"http://192.168.1.5", "192.168.1.5", "192.168.1.5"},
      {"https://x", "x", "x"},
      {"http://192.168.1.5:8080", "192.168.1.5:8080", "192.168.1.5"},
      {"https://[fe80::1]:80", "[fe80::1]:80", "fe80::1"},
      {"http://HTTP://10.0.0.5", "HTTP://10.0.0.5", "HTTP"},
      {"10.0.0.9", "10.0.0.9", "10.0.0.9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wledStripScheme(c.base), c.noScheme) << c.base;
    EXPECT_EQ(wledHostOf(c.base), c.host) << c.base;
  }
}

TEST(WLEDClient, RequestsAreSpacedByTheGapAsTheControllerSeesThem) {
  WledEmulator emu(wledEmuAt("127.64.1.1"));
  auto c = NewWLEDClient(emu.base());
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(c->Info({}).has_value());
  const auto reqs = emu.requests();
  ASSERT_EQ(reqs.size(), 4u);
  for (std::size_t i = 1; i < reqs.size(); ++i) {
    EXPECT_GE(reqs[i].start - reqs[i - 1].end, std::chrono::milliseconds(40)) << i;
  }
  EXPECT_EQ(reqs[0].header("Content-Type"), "");  // only a request with a body carries one
  ASSERT_TRUE(c->Post({}, json::parse(R"({"on":true})").value()));
  EXPECT_EQ(emu.requests().back().header("Content-Type"), "application/json");
}

TEST(WLEDClient, OneConnectionPerClientAndAFreshOneForEveryProbe) {
  WledEmulator emu(wledEmuAt("127.64.1.14"));
  auto kept = NewWLEDClient(emu.base());
  kept->MinGap = std::chrono::milliseconds(0);
  ASSERT_TRUE(kept->Info({}).has_value());
  ASSERT_TRUE(kept->Post({}, json::parse(R"({"bri":9})").value()));
  auto fresh = NewWLEDClient(emu.base());
  fresh->MinGap = std::chrono::milliseconds(0);
  fresh->FreshConnections = true;
  ASSERT_TRUE(fresh->Info({}).has_value());
  ASSERT_TRUE(fresh->Info({}).has_value());
  const auto reqs = emu.requests();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[0].peerPort, reqs[1].peerPort);
  EXPECT_NE(reqs[2].peerPort, reqs[3].peerPort);
}

TEST(WLEDClient, CancelDuringTheGapSendsNothing) {
  WledEmulator emu(wledEmuAt("127.64.1.2"));
  auto c = NewWLEDClient(emu.base());
  c->MinGap = std::chrono::milliseconds(2000);
  ASSERT_TRUE(c->Info({}).has_value());
  CancelSource cancel;
  std::jthread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel.cancel();
  });
  const auto t0 = std::chrono::steady_clock::now();
  auto r = c->Info(cancel.token());
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(errorIs(r.error(), errCanceled));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
  EXPECT_EQ(emu.requests().size(), 1u);
}

TEST(WLEDClient, AnswersAreCutAtFourMebibytes) {
  WledEmulator emu(wledEmuAt("127.64.1.3"));
  WledEmuFault big;
  big.oversize = 5 * 1024 * 1024;
  emu.setFault("/json/fxdata", big);
  auto c = NewWLEDClient(emu.base());
  auto body = c->request({}, "GET", "/json/fxdata");
  ASSERT_TRUE(body.has_value()) << body.error().message();
  EXPECT_EQ(body->size(), kWLEDAnswerCap);
}

TEST(WLEDClient, StatusErrorsNameMethodPathAndCode) {
  WledEmulator emu(wledEmuAt("127.64.1.4"));
  emu.setFault("/json/state", testing::wledEmuAnswer(500, "boom"));
  auto c = NewWLEDClient(emu.base());
  auto st = c->postRaw({}, json::parse(R"({"on":false})").value());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "wled POST /json/state: HTTP 500");
  auto a = c->requestFull({}, "GET", "/json/state", std::nullopt);
  EXPECT_EQ(a.body, "boom");  // the body read stays beside the error
  EXPECT_EQ(a.err.error().message(), "wled GET /json/state: HTTP 500");
}

TEST(WLEDClient, RedirectsAreRefusedAndProxiesIgnored) {
  WledEmulator emu(wledEmuAt("127.64.1.5"));
  WledEmuFault redirect;
  redirect.redirectTo = "http://127.64.1.5:1/json/info";
  emu.setFault("/json/info", redirect);
  // A dead proxy in the environment must not be used for a controller.
  const char* old = std::getenv("http_proxy");
  const std::string saved = old ? old : "";
  ::setenv("http_proxy", "http://127.64.1.250:9", 1);
  auto c = NewWLEDClient(emu.base());
  auto r = c->Info({});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "wled GET /json/info: HTTP 302");
  emu.clearFaults();
  EXPECT_TRUE(c->Info({}).has_value());
  if (old) {
    ::setenv("http_proxy", saved.c_str(), 1);
  } else {
    ::unsetenv("http_proxy");
  }
  EXPECT_EQ(emu.requests().size(), 2u);
}

TEST(WLEDClient, InfoAcceptsBrandOrVersion) {
  WledEmulator emu(wledEmuAt("127.64.1.6"));
  auto c = NewWLEDClient(emu.base());
  emu.editInfo([](json::Value& v) {
    for (auto& [k, m] : v.members()) {
      if (k == "ver") m = json::Value::string("");
      if (k == "brand") m = json::Value::string("wled");
    }
  });
  EXPECT_TRUE(c->Info({}).has_value());
  emu.editInfo([](json::Value& v) {
    for (auto& [k, m] : v.members()) {
      if (k == "brand") m = json::Value::string("Acme");
    }
  });
  auto r = c->Info({});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "not a WLED device: " + emu.base());
}

TEST(WLEDClient, PresetsTreatsAMissingFileAsEmpty) {
  struct Case {
    const char* name;
    WledEmuFault fault;
    bool dead;
    bool error;
  } cases[] = {
      {"404", testing::wledEmuAnswer(404, "Not Found"), false, false},
      {"empty 500", testing::wledEmuAnswer(500, ""), false, false},
      {"blank 200", testing::wledEmuAnswer(200, " \n\t "), false, false},
      {"no answer", {}, true, false},
      {"500 with a body", testing::wledEmuAnswer(500, "{\"error\":1}"), false, true},
  };
  WledEmulator emu(wledEmuAt("127.64.1.7"));
  for (const auto& c : cases) {
    emu.setFault("/presets.json", c.fault);
    auto client = NewWLEDClient(c.dead ? "127.64.1.7:1" : emu.base());
    auto r = client->Presets({});
    EXPECT_EQ(!r.has_value(), c.error) << c.name;
    if (r) {
      EXPECT_TRUE(r->empty()) << c.name;
    }
  }
  emu.clearFaults();
  emu.setDoc("/presets.json", R"({"0":{},"3":{"n":"Warm","on":true}})");
  auto r = NewWLEDClient(emu.base())->Presets({});
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ(r->at("3").text, R"({"n":"Warm","on":true})");
}

TEST(WLEDClient, PostRefusesReconfiguringKeysAndSendsNothing) {
  WledEmulator emu(wledEmuAt("127.64.1.8"));
  auto c = NewWLEDClient(emu.base());
  int guardCalls = 0;
  c->setGuard([&](const json::Value&) -> Status {
    ++guardCalls;
    return {};
  });
  auto st = c->Post({}, json::parse(R"({"cfg":{},"rb":true})").value());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "wled: key \"rb\" is not allowed from the dashboard");
  EXPECT_EQ(guardCalls, 0);
  EXPECT_TRUE(emu.requests().empty());
  ASSERT_TRUE(c->Post({}, json::parse(R"({"seg":[{"id":0,"rb":true}]})").value()));
  EXPECT_EQ(guardCalls, 1);
  ASSERT_EQ(emu.requests().size(), 1u);
  EXPECT_EQ(emu.requests()[0].body, R"({"seg":[{"id":0,"rb":true}]})");

  c->setGuard([](const json::Value&) -> Status { return fail("held back"); });
  st = c->Post({}, json::parse(R"({"on":false})").value());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "held back");
  ASSERT_TRUE(c->postRaw({}, json::parse(R"({"on":false})").value()));  // the hand-back path bypasses it
  EXPECT_EQ(emu.requests().size(), 2u);
}

TEST(WLEDClient, ANonFiniteStateIsReportedAndNotSent) {
  WledEmulator emu(wledEmuAt("127.64.1.9"));
  auto c = NewWLEDClient(emu.base());
  json::Value v = json::Value::object();
  v.add("bri", json::Value::number(std::nan("")));
  auto st = c->postRaw({}, v);
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().message().find("not sent"), std::string::npos);
  EXPECT_TRUE(emu.requests().empty());
}

TEST(WLEDClient, ListsAndStateReadBesideErrors) {
  WledEmulator emu(wledEmuAt("127.64.1.10"));
  auto c = NewWLEDClient(emu.base());
  auto eff = c->Effects({});
  ASSERT_TRUE(eff.has_value());
  EXPECT_EQ(eff->at(5), "Rainbow");
  emu.setFault("/json/pal", testing::wledEmuAnswer(200, R"(["Default",)"));
  std::vector<std::string> partial;
  EXPECT_FALSE(c->Palettes({}, &partial).has_value());
  emu.setFault("/json/state", testing::wledEmuAnswer(200, R"({"on":true,"bri":"high","seg":[]})"));
  WLEDState st;
  auto r = c->State({}, &st);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(st.On);  // what could be read is kept
  emu.setFault("/json/state", testing::wledEmuAnswer(200, "[1,2]"));
  EXPECT_FALSE(c->RawState({}).has_value());
}

TEST(WLEDClient, SlowAndRefusingControllers) {
  WledEmulator emu(wledEmuAt("127.64.1.13"));
  testing::WledEmuFault drip;
  drip.dripMs = 5;
  emu.setFault("/json/info", drip);
  auto c = NewWLEDClient(emu.base());
  c->MinGap = std::chrono::milliseconds(0);
  auto info = c->Info({});
  ASSERT_TRUE(info.has_value()) << info.error().message();  // a slow answer within the time-out is whole
  EXPECT_EQ(info->MAC, "a0b1c2d3e4f5");
  c->Timeout = std::chrono::milliseconds(40);
  EXPECT_FALSE(c->Info({}).has_value());  // the time-out covers reading the body
  emu.clearFaults();
  emu.setDead(testing::WledEmuDead::Refused);
  c->Timeout = std::chrono::milliseconds(4000);
  EXPECT_FALSE(c->Info({}).has_value());
  emu.setDead(testing::WledEmuDead::No);
  EXPECT_TRUE(c->Info({}).has_value());
  emu.setLatency(120);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(c->Info({}).has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(120));
}

TEST(WLEDClient, ASilentControllerTimesOut) {
  WledEmulator emu(wledEmuAt("127.64.1.11"));
  emu.setDead(testing::WledEmuDead::Silent);
  auto c = NewWLEDClient(emu.base());
  c->Timeout = std::chrono::milliseconds(300);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(c->Info({}).has_value());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  emu.setDead(testing::WledEmuDead::No);
}

}  // namespace
}  // namespace lw

namespace lw {
namespace {

TEST(WLEDEmulator, UploadAcceptsOnlyTheControllersFilesAndRebootsAfterAConfiguration) {
  testing::WledEmulator emu(testing::wledEmuAt("127.64.1.12"));
  httplib::Client cli(emu.address(), emu.httpPort());
  struct Case {
    const char* field;
    const char* file;
    const char* type;
    int status;
  } cases[] = {
      {"data", "presets.json", "application/octet-stream", 200},
      {"file", "presets.json", "application/octet-stream", 400},
      {"data", "notes.txt", "application/octet-stream", 400},
      {"data", "cfg.json", "text/plain", 400},
      {"data", "cfg.json", "application/octet-stream", 200},
  };
  for (const auto& c : cases) {
    httplib::MultipartFormDataItems items = {{c.field, R"({"hw":{}})", c.file, c.type}};
    auto res = cli.Post("/upload", items);
    ASSERT_TRUE(res) << c.file;
    EXPECT_EQ(res->status, c.status) << c.field << " " << c.file << " " << c.type;
  }
  EXPECT_EQ(emu.uploads().size(), 2u);
  EXPECT_EQ(emu.reboots(), 1);
  EXPECT_EQ(emu.doc("/json/cfg"), R"({"hw":{}})");
  ASSERT_EQ(emu.requests().size(), 5u);
  EXPECT_NE(emu.requests()[0].header("Content-Type").find("multipart/form-data"), std::string::npos);
}

}  // namespace
}  // namespace lw
