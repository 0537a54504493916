#include "testing/wled_emulator.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/udp.h"

namespace lw::testing {
namespace {

using json::Value;
using Steady = std::chrono::steady_clock;

constexpr int kDDPPort = 4048;
constexpr auto kDDPLive = std::chrono::milliseconds(2500);

// The mDNS question a controller answers: id 0, flags 0, one question "_wled._tcp.local" PTR IN.
const std::vector<std::uint8_t> kWledQuery = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, '_', 'w', 'l', 'e',
    'd',  0x04, '_',  't',  'c',  'p',  0x05, 'l',  'o',  'c',  'a',  'l',  0x00, 0x00, 0x0C, 0x00, 0x01};

Value parseOr(std::string_view text) {
  auto v = json::parse(text);
  return v ? std::move(*v) : Value();
}

Value* find(Value& obj, std::string_view key) {
  for (auto& [k, v] : obj.members()) {
    if (k == key) return &v;
  }
  return nullptr;
}

void set(Value& obj, const std::string& key, Value v) {
  if (Value* m = find(obj, key)) {
    *m = std::move(v);
  } else {
    obj.add(key, std::move(v));
  }
}

std::string text(const Value& v) {
  auto t = json::write(v);
  return t ? *t : "null";
}

Value colour(int r, int g, int b, bool w) {
  Value slot = Value::array();
  for (int c : {r, g, b}) slot.push(Value::integer(c));
  if (w) slot.push(Value::integer(0));
  return slot;
}

}  // namespace

std::string WledEmuRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (k.size() == name.size() && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        })) {
      return v;
    }
  }
  return "";
}

std::vector<std::uint8_t> wledEmuMDNSAnswer(const std::vector<std::string>& addresses) {
  std::vector<std::uint8_t> p = {0, 0, 0x84, 0, 0, 0, 0, static_cast<std::uint8_t>(1 + addresses.size()), 0, 0, 0, 0};
  const auto name = [&](std::initializer_list<std::string_view> labels) {
    for (auto l : labels) {
      p.push_back(static_cast<std::uint8_t>(l.size()));
      p.insert(p.end(), l.begin(), l.end());
    }
    p.push_back(0);
  };
  const auto u16 = [&](int v) {
    p.push_back(static_cast<std::uint8_t>(v >> 8));
    p.push_back(static_cast<std::uint8_t>(v));
  };
  name({"_wled", "_tcp", "local"});
  u16(12);
  u16(1);
  u16(0);
  u16(120);
  u16(2);  // the target is a pointer to the question name at offset 12
  p.push_back(0xC0);
  p.push_back(12);
  for (const auto& a : addresses) {
    name({"wled-emu", "local"});
    u16(1);
    u16(0x8001);
    u16(0);
    u16(120);
    u16(4);
    auto ip = net::parseIp(a);
    auto b = ip ? ip->v4() : std::array<std::uint8_t, 4>{};
    p.insert(p.end(), b.begin(), b.end());
  }
  return p;
}

struct WledEmulator::Impl {
  WledEmuOptions opt;
  int httpPort = 0, udpPort = 0, mdnsPort = 0;

  mutable std::mutex mu;
  mutable std::condition_variable cv;
  // The following fields are protected by mu.
  Value info, state;
  std::map<std::string, std::string> docs;
  std::map<std::string, WledEmuFault> faults;
  WledEmuDead dead = WledEmuDead::No;
  bool stayLive = false;
  int latencyMs = 0;
  Steady::time_point liveUntil{};
  std::string lip, lm;
  std::vector<WledEmuRequest> reqs;
  std::vector<WledEmuDatagram> grams;
  std::vector<std::uint8_t> leds;
  int reboots = 0;
  std::map<std::string, std::string> uploads;
  bool closing = false;

  std::unique_ptr<httplib::Server> srv;
  std::thread httpThread;
  net::UdpSocket ddpSock, udpSock, mdnsSock;
  std::vector<std::thread> udpThreads;
  std::atomic<bool> stop{false};

  int channels() const { return opt.rgbw ? 4 : 3; }

  bool liveLocked() const { return Steady::now() < liveUntil; }

  void initDocs() {
    const int lc = opt.rgbw ? 3 : 1;
    info = parseOr(R"({"ver":"0.14.4","vid":2405180,"leds":{"count":0,"pwr":120,"fps":42,"maxpwr":850,)"
                   R"("maxseg":32,"lc":0,"seglc":[0],"rgbw":false},"name":"","udpport":0,"live":false,)"
                   R"("lm":"","lip":"","fxcount":0,"palcount":0,"arch":"esp32","brand":"WLED",)"
                   R"("product":"FOSS","mac":"","ip":"","freeheap":150000})");
    Value& l = *find(info, "leds");
    set(l, "count", Value::integer(opt.leds));
    set(l, "lc", Value::integer(lc));
    Value seglc = Value::array();
    seglc.push(Value::integer(lc));
    set(l, "seglc", seglc);
    set(l, "rgbw", Value::boolean(opt.rgbw));
    set(info, "name", Value::string(opt.name));
    set(info, "udpport", Value::integer(udpPort));
    set(info, "mac", Value::string(opt.mac));
    set(info, "ip", Value::string(opt.address));

    state = parseOr(R"({"on":true,"bri":128,"transition":0,"ps":-1,"pl":-1,)"
                    R"("nl":{"on":false,"dur":60,"mode":1,"tbri":0,"rem":-1},"lor":0,"mainseg":0,"seg":[]})");
    set(state, "transition", Value::integer(opt.transition));
    Value seg = parseOr(R"({"id":0,"start":0,"stop":0,"len":0,"grp":1,"spc":0,"of":0,"on":true,"frz":false,)"
                        R"("bri":255,"cct":127,"col":[],"fx":0,"sx":128,"ix":128,"pal":0,"sel":true,)"
                        R"("rev":false,"mi":false})");
    set(seg, "stop", Value::integer(opt.leds));
    set(seg, "len", Value::integer(opt.leds));
    Value col = Value::array();
    col.push(colour(255, 160, 0, opt.rgbw));
    col.push(colour(0, 0, 0, opt.rgbw));
    col.push(colour(0, 0, 0, opt.rgbw));
    set(seg, "col", col);
    find(state, "seg")->push(seg);

    docs["/json/eff"] = R"(["Solid","Blink","Breathe","Wipe","RSVD","Rainbow","-","Fireworks","Candle"])";
    docs["/json/pal"] = R"(["Default","* Random Cycle","Party","Ocean Breeze","Forest","Rainbow"])";
    docs["/json/fxdata"] = R"(["","!;!;","!;!;;1","!;!;;1","","!,!;;!;1,2","","!;!;!;2",";;;12"])";
    const std::string cfg = std::string(R"({"hw":{"led":{"total":)") + std::to_string(opt.leds) +
                            R"(,"maxpwr":850,"fps":42,"ins":[{"start":0,"len":)" + std::to_string(opt.leds) +
                            R"(,"pin":[2],"order":0,"rev":false,"skip":0,"type":)" + (opt.rgbw ? "30" : "22") +
                            R"(,"ledma":55}]}},"nw":{"ins":[{"psk":"secret"}]}})";
    docs["/json/cfg"] = cfg;
    docs["/cfg.json"] = cfg;
    docs["/presets.json"] = R"({"0":{}})";
    docs["/json/nodes"] = R"({"nodes":[]})";
    leds.assign(static_cast<std::size_t>(opt.leds * channels()), 0);
  }

  Value infoNowLocked() const {
    Value v = info;
    const bool on = liveLocked();
    set(v, "live", Value::boolean(on));
    set(v, "lm", Value::string(on ? lm : ""));
    set(v, "lip", Value::string(on ? lip : ""));
    return v;
  }

  Value stateNowLocked() const {
    Value v = state;
    set(v, "live", Value::boolean(liveLocked()));
    return v;
  }

  void padColours(Value& col) const {
    if (!col.isArray()) return;
    for (Value& slot : col.items()) {
      if (!slot.isArray()) continue;
      while (slot.items().size() < static_cast<std::size_t>(channels())) slot.push(Value::integer(0));
    }
  }

  void mergeSegLocked(const Value& body, std::size_t index) {
    Value& segs = *find(state, "seg");
    std::int64_t id = static_cast<std::int64_t>(index);
    if (const Value* i = body.findExact("id"); i && i->isNumber()) id = i->toInt().value_or(id);
    Value* target = nullptr;
    for (Value& s : segs.items()) {
      const Value* sid = s.findExact("id");
      if (sid && sid->toInt().value_or(-1) == id) target = &s;
    }
    if (!target) {
      Value fresh = Value::object();
      fresh.add("id", Value::integer(id));
      target = &segs.push(std::move(fresh));
    }
    for (const auto& [k, v] : body.members()) {
      Value nv = v;
      if (k == "col") padColours(nv);
      set(*target, k, std::move(nv));
    }
  }

  Status mergeLocked(std::string_view text) {
    auto body = json::parse(text);
    if (!body || !body->isObject()) return fail("not a JSON object");
    for (const auto& [k, v] : body->members()) {
      if (k == "seg") {
        if (v.isArray()) {
          for (std::size_t i = 0; i < v.items().size(); ++i) {
            if (v.items()[i].isObject()) mergeSegLocked(v.items()[i], i);
          }
        } else if (v.isObject()) {
          mergeSegLocked(v, 0);
        }
      } else if (k == "live") {
        if (v.isBool() && !v.asBool() && !stayLive) liveUntil = {};
      } else if (k == "rb") {
        if (v.isBool() && v.asBool()) rebootLocked();
      } else if (k == "nl" && v.isObject() && find(state, "nl")) {
        for (const auto& [nk, nv] : v.members()) set(*find(state, "nl"), nk, nv);
      } else if (k != "v") {
        set(state, k, v);
      }
    }
    return {};
  }

  void rebootLocked() {
    ++reboots;
    liveUntil = {};
  }

  void record(const httplib::Request& req, Steady::time_point start) {
    WledEmuRequest r;
    r.method = req.method;
    r.path = req.path;
    r.body = req.body;
    r.peer = req.remote_addr;
    r.peerPort = req.remote_port;
    for (const auto& [k, v] : req.headers) {
      if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT") r.headers.emplace_back(k, v);
    }
    r.start = start;
    r.end = Steady::now();
    std::lock_guard lk(mu);
    reqs.push_back(std::move(r));
    cv.notify_all();
  }

  // The controller's own answer to a request: status and body.
  std::pair<int, std::string> answerLocked(const httplib::Request& req) {
    const std::string& p = req.path;
    if (req.method == "GET") {
      if (p == "/json/info") return {200, text(infoNowLocked())};
      if (p == "/json/state") return {200, text(stateNowLocked())};
      if (p == "/json" || p == "/json/si") {
        Value v = Value::object();
        v.add("state", stateNowLocked());
        v.add("info", infoNowLocked());
        return {200, text(v)};
      }
      if (auto it = docs.find(p); it != docs.end()) return {200, it->second};
      return {404, "Not Found"};
    }
    if (p == "/json/state" || p == "/json") {
      if (auto st = mergeLocked(req.body); !st) return {400, R"({"error":9})"};
      return {200, R"({"success":true})"};
    }
    if (p == "/upload") return uploadLocked(req);
    return {404, "Not Found"};
  }

  std::pair<int, std::string> uploadLocked(const httplib::Request& req) {
    if (req.files.size() != 1 || !req.has_file("data")) return {400, "Upload needs one field \"data\""};
    const auto f = req.get_file_value("data");
    std::string name = f.filename;
    if (!name.empty() && name[0] == '/') name.erase(0, 1);
    if ((name != "presets.json" && name != "cfg.json") || f.content_type != "application/octet-stream") {
      return {400, "Unsupported upload"};
    }
    uploads[name] = f.content;
    docs["/" + name] = f.content;
    if (name == "cfg.json") {
      docs["/json/cfg"] = f.content;
      rebootLocked();
    }
    return {200, "File Uploaded!"};
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    const auto start = Steady::now();
    WledEmuFault fault;
    bool faulted = false;
    int status = 200;
    std::string body;
    {
      std::unique_lock lk(mu);
      if (dead == WledEmuDead::Silent) {
        cv.wait(lk, [&] { return closing || dead != WledEmuDead::Silent; });
        if (closing) return;
      }
      if (auto it = faults.find(req.path); it != faults.end()) {
        fault = it->second;
        faulted = true;
      }
      if (latencyMs > 0) fault.latencyMs += latencyMs;
      std::tie(status, body) = answerLocked(req);
    }
    if (fault.latencyMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fault.latencyMs));
    if (faulted) {
      if (fault.status != 200 || fault.body) status = fault.status;
      if (fault.body) body = *fault.body;
    }
    record(req, start);
    res.status = status;
    if (faulted && !fault.redirectTo.empty()) {
      res.status = 302;
      res.set_header("Location", fault.redirectTo);
      return;
    }
    if (faulted && fault.oversize > 0) {
      const std::size_t total = fault.oversize;
      res.set_content_provider(total, "application/json",
                               [total](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 static const std::string block(65536, ' ');
                                 const std::size_t n = std::min({length, block.size(), total - offset});
                                 sink.write(block.data(), n);
                                 return true;
                               });
      return;
    }
    if (faulted && fault.dripMs > 0) {
      auto text = std::make_shared<std::string>(body);
      const int drip = fault.dripMs;
      res.set_content_provider(text->size(), "application/json",
                               [this, text, drip](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (stop) return false;
                                 std::this_thread::sleep_for(std::chrono::milliseconds(drip));
                                 sink.write(text->data() + offset, std::min<std::size_t>(16, text->size() - offset));
                                 return true;
                               });
      return;
    }
    res.set_content(body, "application/json");
  }

  void startHttp(int port) {
    srv = std::make_unique<httplib::Server>();
    auto h = [this](const httplib::Request& q, httplib::Response& r) { handle(q, r); };
    srv->Get(".*", h);
    srv->Post(".*", h);
    if (port == 0) {
      httpPort = srv->bind_to_any_port(opt.address);
    } else {
      httpPort = srv->bind_to_port(opt.address, port) ? port : -1;
    }
    if (httpPort <= 0) throw std::runtime_error("wled emulator: cannot listen on " + opt.address);
    httplib::Server* s = srv.get();
    httpThread = std::thread([s] { s->listen_after_bind(); });
    while (!s->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void stopHttp() {
    if (!srv) return;
    srv->stop();
    if (httpThread.joinable()) httpThread.join();
    srv.reset();
  }

  void decodeDDP(const std::vector<std::uint8_t>& d) {
    if (d.size() < 10 || (d[0] & 0xC0) != 0x40) return;
    const std::size_t off = static_cast<std::size_t>(d[4]) << 24 | static_cast<std::size_t>(d[5]) << 16 |
                            static_cast<std::size_t>(d[6]) << 8 | d[7];
    const std::size_t len = static_cast<std::size_t>(d[8]) << 8 | d[9];
    for (std::size_t i = 0; i < len && 10 + i < d.size() && off + i < leds.size(); ++i) leds[off + i] = d[10 + i];
  }

  void decodeUDP(const std::vector<std::uint8_t>& d) {
    if (d.size() < 2) return;
    std::size_t first = 0, at = 2, per = 3;
    if (d[0] == 3) per = 4;
    if (d[0] == 4) {
      if (d.size() < 4) return;
      first = static_cast<std::size_t>(d[2]) << 8 | d[3];
      at = 4;
    } else if (d[0] != 2 && d[0] != 3) {
      return;
    }
    const std::size_t ch = static_cast<std::size_t>(channels());
    for (std::size_t led = first; at + per <= d.size(); ++led, at += per) {
      for (std::size_t c = 0; c < std::min(per, ch); ++c) {
        if (led * ch + c < leds.size()) leds[led * ch + c] = d[at + c];
      }
    }
  }

  void receiveLoop(net::UdpSocket* sock, std::string kind) {
    while (!stop) {
      auto d = sock->receive(65536, 50);
      if (!d) continue;
      std::lock_guard lk(mu);
      grams.push_back({kind, d->bytes, d->from});
      if (kind == "ddp") {
        decodeDDP(d->bytes);
        liveUntil = Steady::now() + kDDPLive;
        lm = "DDP";
      } else {
        decodeUDP(d->bytes);
        const int secs = d->bytes.size() >= 2 ? d->bytes[1] : 0;
        liveUntil = Steady::now() + std::chrono::seconds(secs);
        lm = "WLED Notifier";
      }
      lip = d->from;
      cv.notify_all();
    }
  }

  void mdnsLoop() {
    while (!stop) {
      auto d = mdnsSock.receive(2048, 50);
      if (!d || d->bytes != kWledQuery) continue;
      const auto answer = wledEmuMDNSAnswer(opt.mdnsARecords.empty() ? std::vector<std::string>{opt.address}
                                                                     : opt.mdnsARecords);
      (void)mdnsSock.sendTo(answer, d->from, d->fromPort);
    }
  }

  static net::UdpSocket mustBind(const std::string& address, int port) {
    auto s = net::UdpSocket::bindTo(address, port);
    if (!s) throw std::runtime_error("wled emulator: " + s.error().message());
    return std::move(*s);
  }
};

WledEmulator::WledEmulator(WledEmuOptions o) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.opt = std::move(o);
  if (m.opt.ddp) m.ddpSock = Impl::mustBind(m.opt.address, kDDPPort);
  if (m.opt.udp) {
    m.udpSock = Impl::mustBind(m.opt.address, m.opt.udpPort);
    m.udpPort = m.udpSock.localPort();
  } else {
    m.udpPort = m.opt.udpPort;
  }
  if (m.opt.mdnsPort >= 0) {
    m.mdnsSock = Impl::mustBind(m.opt.address, m.opt.mdnsPort);
    m.mdnsPort = m.mdnsSock.localPort();
  }
  m.initDocs();
  m.startHttp(m.opt.httpPort);
  if (m.opt.ddp) m.udpThreads.emplace_back([&m] { m.receiveLoop(&m.ddpSock, "ddp"); });
  if (m.opt.udp) m.udpThreads.emplace_back([&m] { m.receiveLoop(&m.udpSock, "udp"); });
  if (m.opt.mdnsPort >= 0) m.udpThreads.emplace_back([&m] { m.mdnsLoop(); });
}

WledEmulator::~WledEmulator() {
  {
    std::lock_guard lk(impl_->mu);
    impl_->closing = true;
    impl_->cv.notify_all();
  }
  impl_->stop = true;
  impl_->stopHttp();
  for (auto& t : impl_->udpThreads) t.join();
}

std::string WledEmulator::base() const { return "http://" + host(); }
std::string WledEmulator::host() const { return impl_->opt.address + ":" + std::to_string(impl_->httpPort); }
const std::string& WledEmulator::address() const { return impl_->opt.address; }
int WledEmulator::httpPort() const { return impl_->httpPort; }
int WledEmulator::udpPort() const { return impl_->udpPort; }
int WledEmulator::mdnsPort() const { return impl_->mdnsPort; }

void WledEmulator::editInfo(const std::function<void(json::Value&)>& f) {
  std::lock_guard lk(impl_->mu);
  f(impl_->info);
}

void WledEmulator::editState(const std::function<void(json::Value&)>& f) {
  std::lock_guard lk(impl_->mu);
  f(impl_->state);
}

Status WledEmulator::postState(std::string_view body) {
  std::lock_guard lk(impl_->mu);
  return impl_->mergeLocked(body);
}

json::Value WledEmulator::info() const {
  std::lock_guard lk(impl_->mu);
  return impl_->infoNowLocked();
}

json::Value WledEmulator::state() const {
  std::lock_guard lk(impl_->mu);
  return impl_->stateNowLocked();
}

void WledEmulator::setDoc(const std::string& path, std::string text) {
  std::lock_guard lk(impl_->mu);
  impl_->docs[path] = std::move(text);
}

std::string WledEmulator::doc(const std::string& path) const {
  std::lock_guard lk(impl_->mu);
  auto it = impl_->docs.find(path);
  return it == impl_->docs.end() ? "" : it->second;
}

void WledEmulator::advancePlaylist() {
  std::lock_guard lk(impl_->mu);
  Value& st = impl_->state;
  const auto bump = [](Value* v) {
    if (v && v->isNumber()) *v = Value::integer(v->toInt().value_or(0) + 1);
  };
  bump(find(st, "ps"));
  if (Value* segs = find(st, "seg"); segs && !segs->items().empty()) bump(find(segs->items()[0], "fx"));
}

void WledEmulator::setFault(const std::string& path, WledEmuFault f) {
  std::lock_guard lk(impl_->mu);
  impl_->faults[path] = std::move(f);
}

void WledEmulator::clearFaults() {
  std::lock_guard lk(impl_->mu);
  impl_->faults.clear();
}

void WledEmulator::setDead(WledEmuDead d) {
  WledEmuDead was;
  {
    std::lock_guard lk(impl_->mu);
    was = impl_->dead;
    impl_->dead = d;
    impl_->cv.notify_all();
  }
  if (d == WledEmuDead::Refused && was != WledEmuDead::Refused) impl_->stopHttp();
  if (d != WledEmuDead::Refused && was == WledEmuDead::Refused) impl_->startHttp(impl_->httpPort);
}

void WledEmulator::setStayLive(bool on) {
  std::lock_guard lk(impl_->mu);
  impl_->stayLive = on;
}

void WledEmulator::setLatency(int ms) {
  std::lock_guard lk(impl_->mu);
  impl_->latencyMs = ms;
}

std::vector<WledEmuRequest> WledEmulator::requests() const {
  std::lock_guard lk(impl_->mu);
  return impl_->reqs;
}

void WledEmulator::clearRequests() {
  std::lock_guard lk(impl_->mu);
  impl_->reqs.clear();
}

std::vector<WledEmuDatagram> WledEmulator::datagrams() const {
  std::lock_guard lk(impl_->mu);
  return impl_->grams;
}

void WledEmulator::clearDatagrams() {
  std::lock_guard lk(impl_->mu);
  impl_->grams.clear();
}

bool WledEmulator::waitDatagrams(std::size_t n, int ms) const {
  std::unique_lock lk(impl_->mu);
  return impl_->cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return impl_->grams.size() >= n; });
}

std::vector<std::uint8_t> WledEmulator::ledBytes() const {
  std::lock_guard lk(impl_->mu);
  return impl_->leds;
}

bool WledEmulator::live() const {
  std::lock_guard lk(impl_->mu);
  return impl_->liveLocked();
}

std::string WledEmulator::lip() const {
  std::lock_guard lk(impl_->mu);
  return impl_->lip;
}

int WledEmulator::reboots() const {
  std::lock_guard lk(impl_->mu);
  return impl_->reboots;
}

std::map<std::string, std::string> WledEmulator::uploads() const {
  std::lock_guard lk(impl_->mu);
  return impl_->uploads;
}

}  // namespace lw::testing
