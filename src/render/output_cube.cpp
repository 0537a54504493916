#include "render/output_cube.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include "base/format.h"
#include "base/log.h"
#include "base/row_dispatch.h"
#include "render/frame.h"

namespace lw {

namespace {

bool isIdentity(const LutSnapshot& s) {
  const int n = s.n;
  std::size_t at = 0;
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r)
        for (int v : {r, g, b}) {
          const double want = static_cast<double>(v) / static_cast<double>(n - 1);
          if (std::fabs(static_cast<double>((*s.table)[at++]) - want) > 0.000001) return false;
        }
  return true;
}

std::uint8_t toByte(float v) {
  const float x = v * 255 + 0.5f;
  if (!(x > 0)) return 0;  // NaN too
  if (x >= 255) return 255;
  return static_cast<std::uint8_t>(x);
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

void applyCubeLUT(Frame& f, const Radiometric3DLUT& lut) {
  const LutSnapshot s = lut.snapshot();
  if (s.n < 2 || f.W <= 0 || f.H <= 0 || f.Pix.size() < static_cast<std::size_t>(4 * f.W * f.H)) return;
  const LutTable& t = *s.table;
  const std::int64_t w = f.W;
  std::uint8_t* pix = f.Pix.data();
  // Frame bytes are B, G, R, x.
  cpuComputeRows(static_cast<int>(f.H), f.W * f.H, [&](int row) {
    std::uint8_t* p = pix + 4 * w * row;
    for (std::int64_t x = 0; x < w; ++x, p += 4) {
      const auto o = lookupTetrahedral(t, s.n, p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f);
      p[2] = toByte(o[0]);
      p[1] = toByte(o[1]);
      p[0] = toByte(o[2]);
    }
  });
}

std::shared_ptr<const Radiometric3DLUT> OutputCube::cubeFor(const std::string& path) {
  std::lock_guard lock(mu_);
  if (path != path_) {
    path_ = path;
    checked_ = false;
    key_.clear();
    cube_.reset();
  }
  if (path.empty()) return nullptr;
  const auto now = clock_.now();
  if (checked_ && now - lastCheck_ < std::chrono::seconds(1)) return cube_;
  checked_ = true;
  lastCheck_ = now;

  auto once = [&](const std::string& state, const std::string& line) {
    if (said_ == state) return;
    said_ = state;
    logf("%s", line);
  };
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st)) {
    const std::string why = ec ? ec.message() : "file does not exist";
    key_.clear(), cube_.reset();
    once(path + "|missing|" + why, format("Output color LUT %q unreadable (%s) - passthrough, show unaffected.", path, why));
    return nullptr;
  }
  if (!std::filesystem::is_regular_file(st)) {
    key_.clear(), cube_.reset();
    once(path + "|notfile", format("Output color LUT %q is not a regular file - passthrough, show unaffected.", path));
    return nullptr;
  }
  const auto size = std::filesystem::file_size(path, ec);
  const auto mtime = std::filesystem::last_write_time(path, ec);
  const std::string key = format("%s|%d|%d", path, static_cast<std::int64_t>(mtime.time_since_epoch().count()),
                                 static_cast<std::uint64_t>(size));
  if (key == key_) return cube_;
  key_ = key;
  cube_.reset();
  if (size > kCubeFileCap) {
    once(key, format("Output color LUT %q is %d bytes (cap 8 MB) - passthrough, show unaffected.", path,
                     static_cast<std::uint64_t>(size)));
    return nullptr;
  }
  auto bytes = readCubeFileCapped(path);
  if (!bytes) {
    once(key, format("Output color LUT %q read failed (%v) - passthrough, show unaffected.", path, bytes.error()));
    return nullptr;
  }
  auto lut = std::make_shared<Radiometric3DLUT>();
  if (Status imp = lut->ImportCubeLUT(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())); !imp) {
    once(key, format("Output color LUT %q unparsable (%v) - passthrough, show unaffected.", path, imp.error()));
    return nullptr;
  }
  const LutSnapshot s = lut->snapshot();
  if (isIdentity(s)) {
    once(key, format("Output color LUT %q loaded (%dx%dx%d) - identity, passthrough.", path, s.n, s.n, s.n));
    return nullptr;
  }
  once(key, format("Output color LUT %q loaded (%dx%dx%d, tetrahedral) - active on final output.", path, s.n, s.n, s.n));
  cube_ = std::move(lut);
  return cube_;
}

}  // namespace lw
