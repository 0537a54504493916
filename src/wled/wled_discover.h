// Finding WLED controllers: mDNS answers, hosts the caller names, an optional sweep of the local /24
// networks, and the controllers the found ones know; every candidate is probed with GET "/json/info".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/task.h"
#include "platform/udp.h"
#include "wled/wled_types.h"

namespace lw {

// A zero field takes its default.
struct WLEDDiscoverOpts {
  std::chrono::milliseconds MDNSWait{0};  // 2 s
  bool Sweep = false;
  std::vector<std::string> Subnets;       // the local private networks
  std::chrono::milliseconds ProbeTO{0};   // 700 ms
  int Workers = 0;                        // 48
  std::vector<std::string> ExtraHosts;
};

struct WLEDFound {
  std::string IP;    // the candidate's host part
  std::string Host;  // the candidate as probed
  WLEDInfo Info;
  std::string Source;  // "mdns", "manual", "sweep" or "nodes"
};

struct WLEDDevView {
  std::string Name, IP, MAC, Version, Source;
  int Count = 0;
};
WLEDDevView wledDevView(const WLEDFound& f);

struct WLEDProbeResult {
  WLEDInfo info;
  bool isController = false;
};
WLEDProbeResult WLEDProbe(const CancelToken& ctx, const std::string& host, std::chrono::milliseconds timeout);

// Checks a typed or reported controller address: one private or link-local IPv4 address (also in its
// IPv4-mapped form), returned in dotted decimal.
Result<std::string> wledCleanManualIP(std::string_view text);

// Where discovery meets the network. The program keeps the defaults; tests point the mDNS group at a
// loopback responder, hand in their own interface list and widen the peer check to loopback.
struct WLEDDiscoverEnv {
  std::string mdnsGroup = "224.0.0.251";
  int mdnsPort = 5353;
  std::function<std::vector<net::NetInterface>()> interfaces = net::listInterfaces;
  // Whether an address a LAN peer reported (an mDNS answer, a nodes entry) may be probed; returns the
  // address to probe. The default takes only private and link-local IPv4 addresses.
  std::function<Result<std::string>(std::string_view)> peerAllowed = wledCleanManualIP;
  std::function<WLEDProbeResult(const CancelToken&, const std::string&, std::chrono::milliseconds)> probe =
      WLEDProbe;
};

std::vector<WLEDFound> WLEDDiscover(const CancelToken& ctx, WLEDDiscoverOpts opts, const WLEDDiscoverEnv& env = {});

// The 34-byte PTR query for "_wled._tcp.local".
std::vector<std::uint8_t> wledMDNSQuery();
std::vector<std::string> wledMDNSCandidates(const CancelToken& ctx, std::chrono::milliseconds wait,
                                            const WLEDDiscoverEnv& env = {});
// The IPv4 addresses of the A records of a DNS packet.
std::vector<std::string> wledARecords(std::span<const std::uint8_t> packet);
std::size_t wledSkipName(std::span<const std::uint8_t> packet, std::size_t pos);
// The a.b.c.0 text of each private IPv4 address on an up, non-loopback interface.
std::vector<std::string> wledLocalSubnets(const std::vector<net::NetInterface>& interfaces);

// The addresses a "/json/nodes" answer lists (empty when it cannot be read).
std::vector<std::string> wledReadNodes(std::string_view body);

using WLEDCandidates = std::map<std::string, std::string>;  // candidate text to source
std::vector<WLEDFound> wledProbeAll(const CancelToken& ctx, const WLEDCandidates& candidates,
                                    const WLEDDiscoverOpts& opts, const WLEDDiscoverEnv& env = {});

}  // namespace lw
