// A WLED controller on a loopback address, for tests: its JSON HTTP API, DDP and UDP realtime receivers
// that keep every datagram and decode it into an LED buffer, live mode with its time-outs, an optional
// mDNS responder, a record of every request, and faults on demand.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"

namespace lw::testing {

struct WledEmuRequest {
  std::string method, path, body, peer;
  int peerPort = 0;  // the client's port: requests on one kept-open connection share it
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::steady_clock::time_point start, end;  // handler entered, answer ready
  std::string header(std::string_view name) const;  // "" when absent (case-insensitive name)
};

struct WledEmuDatagram {
  std::string receiver;  // "ddp" or "udp"
  std::vector<std::uint8_t> bytes;
  std::string from;
};

// What one path answers instead of the controller's own answer.
struct WledEmuFault {
  int status = 200;
  std::optional<std::string> body;  // none: the controller's own answer
  std::string redirectTo;           // not empty: a 302 to there
  std::size_t oversize = 0;         // not 0: an answer of this many bytes
  int dripMs = 0;                   // not 0: the answer in 16-byte pieces this far apart
  int latencyMs = 0;
};

// A fault that answers with this status and body.
inline WledEmuFault wledEmuAnswer(int status, std::string body) {
  WledEmuFault f;
  f.status = status;
  f.body = std::move(body);
  return f;
}

enum class WledEmuDead { No, Refused, Silent };

struct WledEmuOptions {
  std::string address = "127.0.0.1";
  int httpPort = 0;   // 0: a free port
  int udpPort = 0;    // the realtime port; 0: a free port
  bool ddp = true;    // a DDP receiver on address:4048
  bool udp = true;    // a realtime receiver on address:udpPort
  int mdnsPort = -1;  // 0 or more: an mDNS responder on address:mdnsPort (0: a free port)
  std::vector<std::string> mdnsARecords;  // A records of the mDNS answer (empty: the own address)
  std::string mac = "a0b1c2d3e4f5";
  std::string name = "WLED";
  int leds = 30;
  bool rgbw = false;
  int transition = 7;
};

// Options for a controller at address that serves HTTP and UDP realtime but no DDP.
inline WledEmuOptions wledEmuAt(std::string address) {
  WledEmuOptions o;
  o.address = std::move(address);
  o.ddp = false;
  return o;
}

class WledEmulator {
 public:
  explicit WledEmulator(WledEmuOptions o = {});
  ~WledEmulator();
  WledEmulator(const WledEmulator&) = delete;
  WledEmulator& operator=(const WledEmulator&) = delete;

  std::string base() const;  // "http://address:port"
  std::string host() const;  // "address:port"
  const std::string& address() const;
  int httpPort() const;
  int udpPort() const;
  int mdnsPort() const;

  // The controller's own documents; edits act as the controller itself (or its own interface) would.
  void editInfo(const std::function<void(json::Value&)>& f);
  void editState(const std::function<void(json::Value&)>& f);
  // A state post from another client, merged as the controller merges posts.
  Status postState(std::string_view body);
  json::Value info() const;   // as GET "/json/info" answers now
  json::Value state() const;  // as GET "/json/state" answers now
  // Answers of the other documents, as JSON text: "/json/eff", "/json/pal", "/json/fxdata", "/json/cfg"
  // (also "/cfg.json"), "/presets.json", "/json/nodes".
  void setDoc(const std::string& path, std::string text);
  std::string doc(const std::string& path) const;
  // The running playlist moves on to its next preset (its effect changes with it).
  void advancePlaylist();

  void setFault(const std::string& path, WledEmuFault f);
  void clearFaults();
  void setDead(WledEmuDead d);
  void setStayLive(bool on);  // a "live": false post no longer ends live mode
  void setLatency(int ms);    // every answer waits this long

  std::vector<WledEmuRequest> requests() const;
  void clearRequests();
  std::vector<WledEmuDatagram> datagrams() const;
  void clearDatagrams();
  // Waits up to ms for at least n datagrams.
  bool waitDatagrams(std::size_t n, int ms) const;
  std::vector<std::uint8_t> ledBytes() const;  // the LED buffer the receivers decoded into
  bool live() const;
  std::string lip() const;
  int reboots() const;
  std::map<std::string, std::string> uploads() const;  // file name to content

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The DNS answer the responder sends: a PTR record for "_wled._tcp.local" and one A record per address.
std::vector<std::uint8_t> wledEmuMDNSAnswer(const std::vector<std::string>& addresses);

}  // namespace lw::testing
