#include "render/output_cube.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>

#include "base/format.h"
#include "base/log.h"
#include "base/row_dispatch.h"
#include "project/project.h"
#include "render/frame.h"

namespace lw {

namespace {

std::uint8_t toByte(float v) {
  const float x = v * 255 + 0.5f;
  if (!(x > 0)) return 0;  // NaN too
  if (x >= 255) return 255;
  return static_cast<std::uint8_t>(x);
}

// A brightness or gamma the table can use: a finite positive number, else 1 (said once per value).
double usable(const char* what, double v) {
  if (std::isfinite(v) && v > 0) return v;
  static std::mutex mu;
  static std::set<std::string> said;
  const std::string line = format("Output %s %v is not a positive number - using 1.", what, v);
  {
    std::lock_guard lk(mu);
    if (!said.insert(line).second) return 1;
  }
  logf("%s", line);
  return 1;
}

}  // namespace

Result<std::vector<std::uint8_t>> readCubeFileCapped(const std::filesystem::path& path, std::uintmax_t cap) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(format("open %s: %s", path.string(), std::strerror(errno)));
  std::vector<std::uint8_t> out;
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    out.insert(out.end(), buf, buf + got);
    if (out.size() > cap) return fail(format("file exceeds %d bytes", cap));
  }
  if (in.bad()) return fail(format("read %s: %s", path.string(), std::strerror(errno)));
  return out;
}

bool cubeLUTIsIdentity(const LutSnapshot& s) {
  const int n = s.n;
  if (n < 2 || !s.table || s.table->size() != static_cast<std::size_t>(3 * n * n * n)) return false;
  const float d = static_cast<float>(n - 1);
  const LutTable& t = *s.table;
  for (int i = 0; i < n; ++i)      // red
    for (int j = 0; j < n; ++j)    // green
      for (int k = 0; k < n; ++k) {  // blue
        const std::size_t at = 3 * static_cast<std::size_t>((k * n + j) * n + i);
        if (std::fabs(t[at] - static_cast<float>(i) / d) > 1e-6f) return false;
        if (std::fabs(t[at + 1] - static_cast<float>(j) / d) > 1e-6f) return false;
        if (std::fabs(t[at + 2] - static_cast<float>(k) / d) > 1e-6f) return false;
      }
  return true;
}

void applyCubeLUT(Frame& f, const Radiometric3DLUT& lut) {
  const LutSnapshot s = lut.snapshot();
  if (s.n < 2 || f.W <= 0 || f.H <= 0 || f.Pix.size() < static_cast<std::size_t>(4 * f.W * f.H)) return;
  const LutTable& t = *s.table;
  const std::int64_t w = f.W;
  std::uint8_t* pix = f.Pix.data();
  // Frame bytes are B, G, R, x.
  cpuComputeRows(static_cast<int>(f.H), f.W * f.H < 65536 ? 1 : f.W * f.H, [&](int row) {
    std::uint8_t* p = pix + 4 * w * row;
    for (std::int64_t x = 0; x < w; ++x, p += 4) {
      const auto o = lookupTetrahedral(t, s.n, p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f);
      p[2] = toByte(o[0]);
      p[1] = toByte(o[1]);
      p[0] = toByte(o[2]);
    }
  });
}

void applyByteTable(Frame& f, const std::array<std::uint8_t, 256>& table) {
  // Bands of whole pixels on the row workers; the bytes of a pixel never straddle two bands.
  constexpr std::int64_t kBandPixels = 8192;
  std::uint8_t* pix = f.Pix.data();
  const std::int64_t pixels = static_cast<std::int64_t>(f.Pix.size() / 4);
  const std::int64_t bands = (pixels + kBandPixels - 1) / kBandPixels;
  cpuComputeRows(static_cast<int>(bands), pixels, [&](int band) {
    const std::int64_t start = band * kBandPixels, stop = std::min(pixels, start + kBandPixels);
    for (std::uint8_t *p = pix + 4 * start, *end = pix + 4 * stop; p != end; p += 4) {
      p[0] = table[p[0]];
      p[1] = table[p[1]];
      p[2] = table[p[2]];
    }
  });
}

std::array<std::uint8_t, 256> gammaTable(double b, double g) {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    double v = b * std::pow(i / 255.0, 1 / g) * 255;
    if (!(v > 0)) v = 0;
    if (v > 255) v = 255;
    t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
  }
  return t;
}

// The cube state. The render thread and the examination task share it under mu; the task holds its own
// reference, so a stage that goes away while a file is read leaves nothing dangling.
struct OutputStage::State {
  mutable std::mutex mu;
  std::condition_variable idle;
  std::string cubePath;
  std::uint64_t pathGen = 0;
  std::string cubeKey;  // version of the loaded file (identity cubes too); empty after a failure
  std::shared_ptr<const Radiometric3DLUT> cubeLUT;
  std::string cubeBadKey;  // the failure last logged
  bool failed = false;     // the latest examination of this path failed
  bool statAtSet = false;
  Clock::TimePoint cubeStatAt{};
  bool busy = false;
  bool unsaved = false;
  std::uint64_t gen = 0;  // advanced whenever cubeLUT changes

  void setCube(std::shared_ptr<const Radiometric3DLUT> c) {
    if (c == cubeLUT) return;
    cubeLUT = std::move(c);
    ++gen;
  }

  void logOnce(const std::string& key, const std::string& line) {
    if (key == cubeBadKey) return;
    cubeBadKey = key;
    logf("%s", line);
  }
};

OutputStage::OutputStage(Clock& clock) : clock_(clock), st_(std::make_shared<State>()) {}

OutputStage::~OutputStage() = default;

void OutputStage::setCubeUnsaved(bool on) {
  std::lock_guard lk(st_->mu);
  st_->unsaved = on;
}

void OutputStage::waitIdleForTesting() {
  std::unique_lock lk(st_->mu);
  st_->idle.wait(lk, [&] { return !st_->busy; });
}

std::shared_ptr<const Radiometric3DLUT> OutputStage::outputCubeLUT(const std::string& path) {
  State& s = *st_;
  std::uint64_t gen;
  {
    std::lock_guard lk(s.mu);
    if (path != s.cubePath) {
      s.cubePath = path;
      ++s.pathGen;
      s.cubeKey.clear();
      s.setCube(nullptr);
      s.statAtSet = false;
      s.failed = false;
    }
    const Clock::TimePoint now = clock_.now();
    if (s.busy || (s.statAtSet && now - s.cubeStatAt < std::chrono::seconds(1))) return s.cubeLUT;
    s.cubeStatAt = now;
    s.statAtSet = true;
    s.busy = true;
    gen = s.pathGen;
  }
  goTask("output colour cube", [st = st_, gen, path] {
    struct Done {
      State& s;
      ~Done() {
        std::lock_guard lk(s.mu);
        s.busy = false;
        s.idle.notify_all();
      }
    } done{*st};
    OutputStage::examineIn(*st, gen, path);
  });
  std::lock_guard lk(s.mu);
  return s.cubeLUT;
}

void OutputStage::examineIn(State& s, std::uint64_t gen, const std::string& p) {
  // Everything below is for path generation gen; a result for a path the user has since left is dropped.
  auto failWith = [&](const std::string& key, const std::string& line) {
    std::lock_guard lk(s.mu);
    if (s.pathGen != gen) return;
    s.logOnce(key, line);
    s.cubeKey.clear();
    s.setCube(nullptr);
    s.failed = true;
  };
  struct ::stat sb {};
  if (::stat(p.c_str(), &sb) != 0) {
    const std::string why = format("stat %s: %s", p, std::strerror(errno));
    failWith(p + "|stat", format("Output color LUT %q unreadable (%v) - passthrough, show unaffected.", p, why));
    return;
  }
  if (!S_ISREG(sb.st_mode)) {
    failWith(p + "|notregular", format("Output color LUT %q is not a regular file - passthrough, show unaffected.", p));
    return;
  }
  const auto size = static_cast<std::int64_t>(sb.st_size);
  if (static_cast<std::uintmax_t>(size) > kCubeFileCap) {
    failWith(p + "|toobig",
             format("Output color LUT %q is %d bytes (cap 8 MB) - passthrough, show unaffected.", p, size));
    return;
  }
  const std::int64_t mtimeNs =
      static_cast<std::int64_t>(sb.st_mtim.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(sb.st_mtim.tv_nsec);
  const std::string k = format("%s|%d|%d", p, mtimeNs, size);
  {
    std::lock_guard lk(s.mu);
    if (s.pathGen != gen || k == s.cubeKey) return;
  }
  auto bytes = readCubeFileCapped(p);
  if (!bytes) {
    failWith(k + "|read", format("Output color LUT %q read failed (%v) - passthrough, show unaffected.", p, bytes.error()));
    return;
  }
  auto lut = std::make_shared<Radiometric3DLUT>();
  if (Status imp = lut->ImportCubeLUT(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      !imp) {
    failWith(k + "|parse", format("Output color LUT %q unparsable (%v) - passthrough, show unaffected.", p, imp.error()));
    return;
  }
  const LutSnapshot snap = lut->snapshot();
  const bool identity = cubeLUTIsIdentity(snap);
  std::lock_guard lk(s.mu);
  if (s.pathGen != gen) return;
  s.cubeKey = k;
  s.failed = false;
  if (identity) {
    logf("Output color LUT %q loaded (%dx%dx%d) - identity, passthrough.", p, snap.n, snap.n, snap.n);
    s.setCube(nullptr);
  } else {
    logf("Output color LUT %q loaded (%dx%dx%d, tetrahedral) - active on final output.", p, snap.n, snap.n, snap.n);
    s.setCube(std::move(lut));
  }
}

void OutputStage::applyOutputAt(Frame& f, const Output& out) {
  const double b = usable("brightness", out.brightness);
  const double g = usable("gamma", out.gamma);
  if (!(b == 1 && g == 1)) {
    if (!(b == lutKey_[0]) || !(g == lutKey_[1])) {
      gammaLUT_ = gammaTable(b, g);
      lutKey_ = {b, g};
    }
    applyByteTable(f, gammaLUT_);
  }
  if (out.colorcube.empty()) return;
  if (auto cube = outputCubeLUT(out.colorcube)) applyCubeLUT(f, *cube);
}

std::uint64_t OutputStage::cubeGeneration() const {
  std::lock_guard lk(st_->mu);
  return st_->gen;
}

std::string OutputStage::cubeLUTStatus(const std::string& colorCube) const {
  std::lock_guard lk(st_->mu);
  const State& s = *st_;
  if (colorCube.empty()) {
    return s.unsaved ? "cleared for this session - NOT SAVED: the saved LUT returns on restart"
                     : "not set - brightness/gamma only";
  }
  const std::string tail = s.unsaved ? " - NOT SAVED: session only" : "";
  if (s.cubePath == colorCube && s.cubeLUT) {
    const int n = s.cubeLUT->GridDim();
    return format("active: %s (%dx%dx%d)", std::filesystem::path(colorCube).filename().string(), n, n, n) + tail;
  }
  if (s.cubePath == colorCube && s.failed) {
    return "UNREADABLE OR INVALID - no LUT applied, brightness/gamma only (details in the log)" + tail;
  }
  if (s.cubePath == colorCube && !s.cubeKey.empty()) return "loaded but it is an identity LUT - brightness/gamma only" + tail;
  return "selected; waiting for next rendered frame" + tail;
}

}  // namespace lw
