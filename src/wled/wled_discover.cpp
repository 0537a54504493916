#include "wled/wled_discover.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "base/format.h"
#include "base/json_record.h"
#include "wled/wled_client.h"

namespace lw {
namespace {

constexpr auto kDefaultMDNSWait = std::chrono::seconds(2);
constexpr auto kDefaultProbeTO = std::chrono::milliseconds(700);
constexpr int kDefaultWorkers = 48;
constexpr auto kNodesTimeout = std::chrono::seconds(2);

bool isPrivateV4(const std::array<std::uint8_t, 4>& b) {
  return b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168);
}

bool containsWled(std::span<const std::uint8_t> d) {
  const std::string_view text(reinterpret_cast<const char*>(d.data()), d.size());
  for (std::size_t i = 0; i + 5 <= text.size(); ++i) {
    if (wledEqualFold(text.substr(i, 5), "_wled")) return true;
  }
  return false;
}

struct NodesAnswer {
  struct Node {
    std::string ip;
  };
  std::vector<Node> nodes;
};
template <class IO>
void jsonFields(IO& io, NodesAnswer::Node& n) {
  io("ip", n.ip);
}
template <class IO>
void jsonFields(IO& io, NodesAnswer& a) {
  io("nodes", a.nodes);
}

std::vector<std::string> askNodes(const CancelToken& ctx, const std::string& ip) {
  auto client = NewWLEDClient(ip);
  client->Timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kNodesTimeout);
  auto body = client->request(ctx, "GET", "/json/nodes");
  if (!body) return {};
  return wledReadNodes(*body);
}

}  // namespace

std::vector<std::string> wledReadNodes(std::string_view body) {
  NodesAnswer a;
  if (!json::unmarshal(body, a)) return {};
  std::vector<std::string> out;
  for (const auto& n : a.nodes) out.push_back(n.ip);
  return out;
}

WLEDDevView wledDevView(const WLEDFound& f) {
  return {f.Info.Name, f.IP, f.Info.MAC, f.Info.Ver, f.Source, f.Info.Leds.Count};
}

Result<std::string> wledCleanManualIP(std::string_view text) {
  const auto refuse = [] {
    return fail("Enter a local IPv4 address, such as 192.168.1.50. No URL, port or public Internet address.");
  };
  const auto ip = net::parseIp(wledTrim(text));
  if (!ip || !ip->isV4()) return refuse();
  const auto b = ip->v4();
  if (!isPrivateV4(b) && !(b[0] == 169 && b[1] == 254)) return refuse();
  return net::ipv4Text(b);
}

WLEDProbeResult WLEDProbe(const CancelToken& ctx, const std::string& host, std::chrono::milliseconds timeout) {
  auto client = NewWLEDClient(host);
  client->Timeout = timeout;
  client->MinGap = std::chrono::milliseconds(0);
  client->FreshConnections = true;
  auto info = client->Info(ctx);
  if (!info || info->Ver.empty()) return {};
  return {std::move(*info), true};
}

std::vector<std::uint8_t> wledMDNSQuery() {
  std::vector<std::uint8_t> q = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  for (std::string_view label : {"_wled", "_tcp", "local"}) {
    q.push_back(static_cast<std::uint8_t>(label.size()));
    q.insert(q.end(), label.begin(), label.end());
  }
  q.insert(q.end(), {0, 0, 12, 0, 1});
  return q;
}

std::size_t wledSkipName(std::span<const std::uint8_t> p, std::size_t pos) {
  while (pos < p.size()) {
    const std::uint8_t len = p[pos];
    if (len == 0) return pos + 1;
    if (len > 191) return std::min(pos + 2, p.size());
    pos += 1 + len;
  }
  return p.size();
}

std::vector<std::string> wledARecords(std::span<const std::uint8_t> p) {
  std::vector<std::string> out;
  if (p.size() < 12) return out;
  const auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(p[at] << 8 | p[at + 1]); };
  const std::size_t questions = u16(4);
  const std::size_t records = u16(6) + u16(8) + u16(10);
  std::size_t pos = 12;
  for (std::size_t i = 0; i < questions; ++i) pos = std::min(wledSkipName(p, pos) + 4, p.size());
  for (std::size_t read = 0; read < records && p.size() - pos >= 10; ++read) {
    pos = wledSkipName(p, pos);
    if (p.size() - pos < 10) break;
    const std::size_t type = u16(pos), len = u16(pos + 8);
    pos += 10;
    if (len > p.size() - pos) break;
    if (type == 1 && len == 4) out.push_back(net::ipv4Text({p[pos], p[pos + 1], p[pos + 2], p[pos + 3]}));
    pos += len;
  }
  return out;
}

std::vector<std::string> wledMDNSCandidates(const CancelToken& ctx, std::chrono::milliseconds wait,
                                            const WLEDDiscoverEnv& env) {
  auto sock = net::UdpSocket::bindTo("0.0.0.0", 0);
  if (!sock) return {};
  const auto query = wledMDNSQuery();
  for (int i = 0; i < 2; ++i) {
    (void)sock->sendTo(query, env.mdnsGroup, env.mdnsPort);
    if (ctx.sleepFor(std::chrono::milliseconds(150))) return {};
  }
  std::set<std::string> found;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline && !ctx.canceled()) {
    auto d = sock->receive(4096, 250);
    if (!d || d->bytes.size() <= 12 || !containsWled(d->bytes)) continue;
    found.insert(d->from);
    for (auto& a : wledARecords(d->bytes)) found.insert(std::move(a));
  }
  return {found.begin(), found.end()};
}

std::vector<std::string> wledLocalSubnets(const std::vector<net::NetInterface>& interfaces) {
  std::vector<std::string> out;
  for (const auto& i : interfaces) {
    if (!i.up || i.loopback) continue;
    for (const auto& a : i.addresses) {
      const auto ip = net::parseIp(a.address);
      if (!a.hasMask || !ip || !ip->isV4() || !isPrivateV4(ip->v4())) continue;
      const auto b = ip->v4();
      out.push_back(net::ipv4Text({b[0], b[1], b[2], 0}));
    }
  }
  return out;
}

std::vector<WLEDFound> wledProbeAll(const CancelToken& ctx, const WLEDCandidates& candidates,
                                    const WLEDDiscoverOpts& opts, const WLEDDiscoverEnv& env) {
  const std::vector<std::pair<std::string, std::string>> list(candidates.begin(), candidates.end());
  std::atomic<std::size_t> next{0};
  std::mutex mu;
  std::vector<WLEDFound> found;  // guarded by mu
  const auto work = [&] {
    for (;;) {
      if (ctx.canceled()) return;
      const std::size_t i = next.fetch_add(1);
      if (i >= list.size()) return;
      const auto& [text, source] = list[i];
      WLEDProbeResult r = env.probe(ctx, text, opts.ProbeTO);
      if (!r.isController) continue;
      std::lock_guard lk(mu);
      found.push_back({wledHostOf(text), text, std::move(r.info), source});
    }
  };
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(opts.Workers, 1)), list.size());
  {
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < n; ++i) workers.emplace_back([&] { runGuarded("wled probe", work); });
  }
  return found;
}

std::vector<WLEDFound> WLEDDiscover(const CancelToken& ctx, WLEDDiscoverOpts opts, const WLEDDiscoverEnv& env) {
  if (opts.MDNSWait.count() == 0) opts.MDNSWait = kDefaultMDNSWait;
  if (opts.ProbeTO.count() == 0) opts.ProbeTO = kDefaultProbeTO;
  if (opts.Workers == 0) opts.Workers = kDefaultWorkers;
  WLEDCandidates cand;
  for (const auto& a : wledMDNSCandidates(ctx, opts.MDNSWait, env)) {
    if (auto ok = env.peerAllowed(a)) cand[*ok] = "mdns";
  }
  for (const auto& h : opts.ExtraHosts) cand[h] = "manual";
  if (opts.Sweep) {
    std::vector<std::string> subnets = opts.Subnets.empty() ? wledLocalSubnets(env.interfaces()) : opts.Subnets;
    for (const auto& s : subnets) {
      const auto ip = net::parseIp(s);
      if (!ip || !ip->isV4()) continue;
      const auto b = ip->v4();
      for (int h = 1; h <= 254; ++h) {
        cand.emplace(net::ipv4Text({b[0], b[1], b[2], static_cast<std::uint8_t>(h)}), "sweep");
      }
    }
  }
  std::vector<WLEDFound> out = wledProbeAll(ctx, cand, opts, env);
  WLEDCandidates nodes;
  for (std::size_t i = 0, first = out.size(); i < first; ++i) {
    for (const auto& ip : askNodes(ctx, out[i].IP)) {
      if (ip.empty()) continue;
      auto ok = env.peerAllowed(ip);
      if (!ok) continue;
      const bool known = std::any_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(first),
                                     [&](const WLEDFound& f) { return f.IP == *ok; });
      if (!known) nodes[*ok] = "nodes";
    }
  }
  if (!nodes.empty()) {
    auto second = wledProbeAll(ctx, nodes, opts, env);
    out.insert(out.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
  }
  std::stable_sort(out.begin(), out.end(), [](const WLEDFound& a, const WLEDFound& b) { return a.IP < b.IP; });
  return out;
}

}  // namespace lw
