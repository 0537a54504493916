#include "wled/wled_sync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "base/format.h"
#include "wled/wled_ddp.h"
#include "wled/wled_udp.h"

namespace lw {

using namespace std::chrono_literals;

std::string hostOnly(std::string_view address) {
  const std::size_t cut = address.find_first_of(":/");
  return std::string(cut == std::string_view::npos ? address : address.substr(0, cut));
}

WLEDRGBf wledRegion(int w, int h, std::span<const std::uint8_t> rgba, int x0, int y0, int x1, int y1) {
  x0 = clampI(x0, 0, w - 1);
  y0 = clampI(y0, 0, h - 1);
  x1 = clampI(x1, x0 + 1, w);
  y1 = clampI(y1, y0 + 1, h);
  const int step = static_cast<std::int64_t>(x1 - x0) * (y1 - y0) > 4096 ? 2 : 1;
  double r = 0, g = 0, b = 0;
  std::int64_t n = 0;
  for (int y = y0; y < y1; y += step) {
    for (int x = x0; x < x1; x += step) {
      const std::int64_t i = (static_cast<std::int64_t>(y) * w + x) * 4;
      if (i < 0 || i + 2 >= static_cast<std::int64_t>(rgba.size())) continue;
      r += rgba[static_cast<std::size_t>(i)];
      g += rgba[static_cast<std::size_t>(i) + 1];
      b += rgba[static_cast<std::size_t>(i) + 2];
      ++n;
    }
  }
  if (n == 0) return {};
  return {r / static_cast<double>(n), g / static_cast<double>(n), b / static_cast<double>(n)};
}

WLEDRGBf wledSat(double factor, double r, double g, double b) {
  const double l = 0.3 * r + 0.59 * g + 0.11 * b;
  auto one = [&](double c) { return std::clamp(l + (c - l) * factor, 0.0, 255.0); };
  return {one(r), one(g), one(b)};
}

double WLEDEnergy(int w1, int h1, std::span<const std::uint8_t> a, int w2, int h2, std::span<const std::uint8_t> b) {
  if (w1 != w2 || h1 != h2 || a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  std::int64_t channels = 0;
  for (std::size_t i = 0; i + 2 < a.size(); i += 16) {
    for (std::size_t c = 0; c < 3; ++c) sum += std::abs(static_cast<int>(a[i + c]) - static_cast<int>(b[i + c]));
    channels += 3;
  }
  if (channels == 0) return 0;
  return std::min(1.0, sum / static_cast<double>(channels) / 64.0);
}

void WLEDSync::defaults() {
  if (Opts.Anim.empty()) Opts.Anim = "aurora";
  if (Opts.Brightness == 0) Opts.Brightness = 0.6;
  if (Opts.Attack == 0) Opts.Attack = 0.5;
  if (Opts.Decay == 0) Opts.Decay = 0.25;
  if (Opts.Saturate == 0) Opts.Saturate = 1.25;
  if (P && (Opts.FPS == 0 || Opts.FPS > P->RealtimeFPS)) Opts.FPS = P->RealtimeFPS;
  if (Opts.Protocol.empty()) Opts.Protocol = "auto";
}

std::vector<double> WLEDSync::Map(int w, int h, std::span<const std::uint8_t> rgba, int n) const {
  std::vector<double> out(static_cast<std::size_t>(std::max(n, 0)) * 3);
  const WLEDRGBf whole = Opts.Mode == 1 || Opts.Mode == 2 ? WLEDRGBf{} : wledRegion(w, h, rgba, 0, 0, w, h);
  for (int i = 0; i < n; ++i) {
    WLEDRGBf c = whole;
    if (Opts.Mode == 1) {
      const int x0 = static_cast<int>(static_cast<std::int64_t>(w) * i / n);
      const int x1 = static_cast<int>(static_cast<std::int64_t>(w) * (i + 1) / n) + 1;
      c = wledRegion(w, h, rgba, x0, 0, x1, h);
    } else if (Opts.Mode == 2) {
      const int bw = std::max(2, w / 8), bh = std::max(2, h / 8);
      const std::int64_t per = 2 * (static_cast<std::int64_t>(w) + h) - 4;
      const std::int64_t p = static_cast<std::int64_t>(i) * per / std::max(n, 1);
      std::int64_t x = 0, y = 0;
      if (p < w) {
        x = p;
      } else if (p < w + h - 1) {
        x = w - 1;
        y = p - w + 1;
      } else if (p < 2 * static_cast<std::int64_t>(w) + h - 2) {
        x = 2 * static_cast<std::int64_t>(w) + h - 3 - p;
        y = h - 1;
      } else {
        y = 2 * static_cast<std::int64_t>(w) + 2 * static_cast<std::int64_t>(h) - 4 - p;
      }
      c = wledRegion(w, h, rgba, static_cast<int>(x - bw / 2), static_cast<int>(y - bh / 2),
                     static_cast<int>(x + bw / 2 + 1), static_cast<int>(y + bh / 2 + 1));
    }
    const std::size_t at = static_cast<std::size_t>(Opts.Reverse ? n - 1 - i : i) * 3;
    out[at] = c.r;
    out[at + 1] = c.g;
    out[at + 2] = c.b;
  }
  return out;
}

std::vector<std::uint8_t> WLEDSync::Frame(int w, int h, std::span<const std::uint8_t> rgba, double, double) {
  defaults();
  const int n = P ? P->Count : 0;
  std::vector<double> vals = Map(w, h, rgba, n);
  for (std::size_t i = 0; i + 2 < vals.size(); i += 3) {
    const WLEDRGBf s = wledSat(Opts.Saturate, vals[i], vals[i + 1], vals[i + 2]);
    vals[i] = s.r;
    vals[i + 1] = s.g;
    vals[i + 2] = s.b;
  }
  if (vals.size() != prev_.size()) prev_ = vals;
  const double scale = (P ? P->BrightnessCap() : 90) * Opts.Brightness / 255.0;
  std::vector<std::uint8_t> bytes(vals.size());
  for (std::size_t i = 0; i < vals.size(); ++i) {
    const double factor = vals[i] < prev_[i] ? Opts.Decay : Opts.Attack;
    prev_[i] += (vals[i] - prev_[i]) * factor;
    bytes[i] = static_cast<std::uint8_t>(std::clamp(prev_[i] * scale, 0.0, 255.0));
  }
  const bool white = P && P->HasWhite, rgb = P && P->HasRGB;
  if (white && rgb) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() / 3 * 4);
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) out.insert(out.end(), {bytes[i], bytes[i + 1], bytes[i + 2], 0});
    return out;
  }
  if (!rgb) {
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
      const auto grey = static_cast<std::uint8_t>((30 * bytes[i] + 59 * bytes[i + 1] + 11 * bytes[i + 2]) / 100);
      bytes[i] = bytes[i + 1] = bytes[i + 2] = grey;
    }
  }
  return bytes;
}

std::string WLEDSync::Notice() const {
  std::lock_guard g(nmu_);
  return notice_;
}

void WLEDSync::setNotice(std::string s) {
  std::lock_guard g(nmu_);
  notice_ = std::move(s);
}

std::pair<std::vector<std::uint8_t>, Clock::TimePoint> WLEDSync::LastFrame() const {
  std::lock_guard g(lmu_);
  return {lastRGB_, lastAt_};
}

void WLEDSync::noteFrame(std::span<const std::uint8_t> out) {
  const std::size_t per = P && P->HasWhite && P->HasRGB ? 4 : 3;
  std::vector<std::uint8_t> rgb;
  rgb.reserve(out.size() / per * 3);
  for (std::size_t i = 0; i + per <= out.size(); i += per) rgb.insert(rgb.end(), out.begin() + i, out.begin() + i + 3);
  std::lock_guard g(lmu_);
  lastRGB_ = std::move(rgb);
  lastAt_ = clock->now();
}

namespace {

// The run's transports: DDP with the one-time live check and its UDP fallback, or UDP realtime.
struct Senders {
  std::unique_ptr<WLEDDDP> ddp;
  std::unique_ptr<WLEDUDP> udp, fallback;
  int ddpOK = 0;
  ~Senders() {
    if (ddp) (void)ddp->Close();
    if (udp) (void)udp->Close();
    if (fallback) (void)fallback->Close();
  }
};

}  // namespace

Status WLEDSync::Run(const CancelToken& ctx) {
  if (!NoRestore && !Send) {
    return fail("standalone sync bypasses the manager's arm, preflight and write guards; run it through WLEDManager");
  }
  defaults();
  if (Opts.Custom || Opts.Mode == 3) return fail("PC animations are not available in this build yet");
  if (!P || Opts.FPS <= 0) return fail("no realtime frame rate for this controller");
  Senders tx;
  const int channels = P->HasWhite && P->HasRGB ? 4 : 3;
  const std::string host = hostOnly(P->Host);
  std::function<Status(std::span<const std::uint8_t>)> send = Send;
  if (!send) {
    proto_ = Opts.Protocol.empty() ? "auto" : Opts.Protocol;
    if (proto_ == "udp") {
      auto u = NewWLEDUDP(host, P->UDPPort, channels);
      if (!u) return fail(u.error());
      tx.udp = std::move(*u);
      if (OnLocalIP) {
        if (auto st = OnLocalIP(tx.udp->localAddress()); !st) return st;
      }
      setNotice("streaming over UDP realtime");
      send = [&](std::span<const std::uint8_t> f) { return tx.udp->Send(f); };
    } else {
      auto d = NewWLEDDDP(host, channels);
      if (!d) return fail(d.error());
      tx.ddp = std::move(*d);
      if (OnLocalIP) {
        if (auto st = OnLocalIP(tx.ddp->localAddress()); !st) return st;
      }
      setNotice("streaming over DDP");
      send = [&, channels, host](std::span<const std::uint8_t> f) -> Status {
        if (tx.fallback) return tx.fallback->Send(f);
        if (auto st = tx.ddp->Send(f); !st) return st;
        if (++tx.ddpOK != 12 || proto_ != "auto" || !C) return {};
        auto info = C->Info(ctx.withDeadline(clock->now() + 2s, *clock));
        if (!info) return {};
        if (info->Live) {
          setNotice("streaming over DDP, controller reports live data from " + info->LM);
          return {};
        }
        auto u = NewWLEDUDP(host, info->Port, channels);
        if (!u) return {};
        tx.fallback = std::move(*u);
        setNotice("the controller did not report live data over DDP, switched to UDP realtime");
        return tx.fallback->Send(f);
      };
    }
  }

  const auto interval = std::chrono::nanoseconds(1'000'000'000LL / Opts.FPS);
  const Clock::TimePoint start = clock->now();
  Clock::TimePoint next = start;
  WLEDFrame prevSample;
  bool havePrev = false;
  int failures = 0;
  for (;;) {
    next += interval;
    const Clock::TimePoint now = clock->now();
    if (next > now) {
      if (ctx.sleepFor(next - now, *clock)) return {};
    } else {
      next = now;  // a late tick does not cause a burst
      if (ctx.canceled()) return {};
    }
    auto [sample, ok] = Sample ? Sample() : std::pair<WLEDFrame, bool>{};
    if (!ok || sample.W == 0 || !sample.RGBA) continue;
    const std::span<const std::uint8_t> pix(*sample.RGBA);
    const double level = havePrev && prevSample.RGBA
                             ? WLEDEnergy(prevSample.W, prevSample.H, *prevSample.RGBA, sample.W, sample.H, pix)
                             : 0;
    prevSample = sample;
    havePrev = true;
    const double t = std::chrono::duration<double>(clock->now() - start).count();
    const std::vector<std::uint8_t> out = Frame(sample.W, sample.H, pix, t, level);
    if (BeforeSend) {
      if (auto st = BeforeSend(ctx); !st) return st;
    }
    if (auto st = send(out); st) {
      noteFrame(out);
      failures = 0;
    } else if (++failures >= 30) {
      return fail(errorf("stream failed %d frames in a row: %w", failures, st.error()));
    }
  }
}

}  // namespace lw
