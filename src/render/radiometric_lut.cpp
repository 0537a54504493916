#include "render/radiometric_lut.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <mutex>
#include <optional>

#include "base/format.h"

namespace lw {

namespace {

constexpr std::size_t kMaxCubeLine = 1'048'576;

float clamp01f(float v) {
  if (!(v > 0)) return 0;  // NaN too
  return v > 1 ? 1 : v;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !isSpace(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// A whole-field decimal integer with an optional sign.
bool parseInt(std::string_view f, long long* out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < f.size() && (f[i] == '+' || f[i] == '-')) neg = f[i++] == '-';
  if (i == f.size()) return false;
  long long v = 0;
  for (; i < f.size(); ++i) {
    if (f[i] < '0' || f[i] > '9') return false;
    if (v > 1'000'000'000'000LL) return false;
    v = v * 10 + (f[i] - '0');
  }
  *out = neg ? -v : v;
  return true;
}

// A whole-field finite number; float32 rounds it to single precision and refuses what lies beyond that range.
bool parseFinite(std::string_view f, bool float32, double* out) {
  const std::string s(f);
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = 0;
  if (float32) {
    v = std::strtof(s.c_str(), &end);
  } else {
    v = std::strtod(s.c_str(), &end);
  }
  if (end != s.c_str() + s.size()) return false;
  if (!std::isfinite(v)) return false;
  if (errno == ERANGE && std::fabs(v) > 1) return false;  // overflow
  *out = v;
  return true;
}

}  // namespace

std::array<float, 3> lookupTetrahedral(const LutTable& t, int n, float r, float g, float b) {
  r = clamp01f(r);
  g = clamp01f(g);
  b = clamp01f(b);
  const float s = static_cast<float>(n - 1);
  const float pr = r * s, pg = g * s, pb = b * s;
  int ri = static_cast<int>(pr), gi = static_cast<int>(pg), bi = static_cast<int>(pb);
  if (ri >= n - 1) ri = n - 2;
  if (gi >= n - 1) gi = n - 2;
  if (bi >= n - 1) bi = n - 2;
  const float dr = pr - static_cast<float>(ri), dg = pg - static_cast<float>(gi), db = pb - static_cast<float>(bi);
  const std::size_t N = static_cast<std::size_t>(n);
  auto cell = [&](int x, int y, int z) {
    return t.data() + 3 * (static_cast<std::size_t>(ri + x) + N * (static_cast<std::size_t>(gi + y) +
                                                                    N * static_cast<std::size_t>(bi + z)));
  };
  const float* c000 = cell(0, 0, 0);
  const float* c111 = cell(1, 1, 1);
  const float* ca = nullptr;
  const float* cb = nullptr;
  float w0 = 0, wa = 0, wb = 0, w1 = 0;
  if (dr >= dg && dg >= db) {
    ca = cell(1, 0, 0), cb = cell(1, 1, 0);
    w0 = 1 - dr, wa = dr - dg, wb = dg - db, w1 = db;
  } else if (dr >= dg && dr >= db) {  // dg < db
    ca = cell(1, 0, 0), cb = cell(1, 0, 1);
    w0 = 1 - dr, wa = dr - db, wb = db - dg, w1 = dg;
  } else if (dr >= dg) {  // db > dr
    ca = cell(0, 0, 1), cb = cell(1, 0, 1);
    w0 = 1 - db, wa = db - dr, wb = dr - dg, w1 = dg;
  } else if (db >= dg) {  // dg > dr
    ca = cell(0, 0, 1), cb = cell(0, 1, 1);
    w0 = 1 - db, wa = db - dg, wb = dg - dr, w1 = dr;
  } else if (db >= dr) {
    ca = cell(0, 1, 0), cb = cell(0, 1, 1);
    w0 = 1 - dg, wa = dg - db, wb = db - dr, w1 = dr;
  } else {
    ca = cell(0, 1, 0), cb = cell(1, 1, 0);
    w0 = 1 - dg, wa = dg - dr, wb = dr - db, w1 = db;
  }
  std::array<float, 3> out{};
  for (int c = 0; c < 3; ++c) out[c] = w0 * c000[c] + wa * ca[c] + wb * cb[c] + w1 * c111[c];
  return out;
}

void Radiometric3DLUT::CalibrateSurface(std::array<float, 3> ambient, std::array<float, 3> white, double gamma) {
  std::unique_lock lock(mu_);
  ambient_ = ambient;
  gamma_ = gamma > 0 ? gamma : 2.2;
  for (int c = 0; c < 3; ++c) {
    float gain = white[c] - ambient[c];
    gain_[c] = gain < 0.05f ? 0.05f : gain;
    float alb = white[c];
    albedo_[c] = alb < 0.1f ? 0.1f : (alb > 1 ? 1.0f : alb);
  }
  const int n = gridDim_;
  auto t = std::make_shared<LutTable>();
  if (n >= 2) {
    const std::size_t N = static_cast<std::size_t>(n);
    t->resize(3 * N * N * N);
    const float s = static_cast<float>(n - 1);
    std::size_t at = 0;
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          const float x[3] = {static_cast<float>(i) / s, static_cast<float>(j) / s, static_cast<float>(k) / s};
          for (int c = 0; c < 3; ++c) {
            double v = (std::pow(static_cast<double>(x[c]), gamma_) - std::pow(static_cast<double>(ambient_[c]), gamma_)) /
                       static_cast<double>(gain_[c]);
            if (!(v > 0)) v = 0;  // a NaN from a negative response counts as dark
            if (v > 1) v = 1;
            (*t)[at++] = static_cast<float>(std::pow(v, 1 / gamma_));
          }
        }
      }
    }
  }
  table_ = std::move(t);
}

void Radiometric3DLUT::SetGridDim(int n) {
  std::unique_lock lock(mu_);
  if (n == gridDim_) return;
  gridDim_ = n < 0 ? 0 : (n > 128 ? 128 : n);
  table_.reset();
}

std::array<float, 3> Radiometric3DLUT::LookupTetrahedral(float r, float g, float b) const {
  std::shared_lock lock(mu_);
  const std::size_t N = static_cast<std::size_t>(gridDim_);
  if (gridDim_ < 2 || !table_ || table_->size() != 3 * N * N * N) return {r, g, b};
  return lookupTetrahedral(*table_, gridDim_, r, g, b);
}

LutSnapshot Radiometric3DLUT::snapshot() const {
  std::shared_lock lock(mu_);
  const std::size_t N = static_cast<std::size_t>(gridDim_);
  if (gridDim_ < 2 || !table_ || table_->size() != 3 * N * N * N) return {};
  return {table_, gridDim_};
}

std::string Radiometric3DLUT::ExportCubeLUT() const {
  std::shared_lock lock(mu_);
  std::string out = "# Lumaweave Native Radiometric 3D LUT\n";
  out += format("LUT_3D_SIZE %d\n", gridDim_);
  out += "DOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n\n";
  if (table_) {
    char buf[128];
    for (std::size_t i = 0; i + 2 < table_->size(); i += 3) {
      std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f\n", static_cast<double>((*table_)[i]),
                    static_cast<double>((*table_)[i + 1]), static_cast<double>((*table_)[i + 2]));
      out += buf;
    }
  }
  return out;
}

// Errors name the line and what it should have held, never the text found there: the file may be any
// file the user picked, and error texts end up in the log.
Status Radiometric3DLUT::ImportCubeLUT(std::string_view text) {
  long long size = 0;
  std::array<double, 3> dmin{}, dmax{};
  bool sawMin = false, sawMax = false;
  std::size_t minLine = 0, maxLine = 0;
  std::vector<float> entries;
  std::optional<Error> readErr;
  std::size_t pos = 0;
  std::size_t lineNo = 0;
  auto bad = [&lineNo](const std::string& what) { return fail(format("invalid cube LUT: line %d: %s", lineNo, what)); };
  while (pos < text.size()) {
    ++lineNo;
    std::size_t nl = text.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view line = text.substr(pos, end - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (line.size() > kMaxCubeLine) {
      readErr = Error(format("line %d longer than %d bytes", lineNo, kMaxCubeLine));
      break;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.starts_with("LUT_3D_SIZE")) {
      const auto f = fields(line);
      if (f.size() < 2) continue;
      long long v = 0;
      if (!parseInt(f[1], &v) || v < 2 || v > 128) return bad("LUT_3D_SIZE must be a whole number from 2 to 128");
      size = v;
    } else if (line.starts_with("DOMAIN_MIN") || line.starts_with("DOMAIN_MAX")) {
      const bool isMin = line.starts_with("DOMAIN_MIN");
      const char* key = isMin ? "DOMAIN_MIN" : "DOMAIN_MAX";
      const auto f = fields(line);
      if (f.size() < 4) return bad(format("%s needs three numbers", key));
      std::array<double, 3> v{};
      for (int i = 0; i < 3; ++i) {
        if (!parseFinite(f[1 + i], false, &v[i])) return bad(format("%s value %d is not a finite number", key, i + 1));
      }
      if (isMin) {
        dmin = v, sawMin = true, minLine = lineNo;
      } else {
        dmax = v, sawMax = true, maxLine = lineNo;
      }
    } else if (line.starts_with("TITLE")) {
      continue;
    } else if (line.starts_with("LUT_1D_SIZE")) {
      return fail("invalid cube LUT: LUT_1D_SIZE shaper LUTs are unsupported");
    } else {
      const auto f = fields(line);
      if (f.size() != 3) return bad("expected a keyword or a data row of three numbers");
      for (std::size_t i = 0; i < f.size(); ++i) {
        double v = 0;
        if (!parseFinite(f[i], true, &v)) return bad(format("value %d is not a finite number", i + 1));
        entries.push_back(static_cast<float>(v));
      }
    }
  }
  if (readErr) return fail(wrapError(format("invalid cube LUT: read error: %v", *readErr), *readErr));
  if (sawMin) {
    for (double v : dmin) {
      if (std::fabs(v) > 0.000001)
        return fail(format("invalid cube LUT: line %d: DOMAIN_MIN other than 0 0 0 is unsupported", minLine));
    }
  }
  if (sawMax) {
    for (double v : dmax) {
      if (std::fabs(v - 1) > 0.000001)
        return fail(format("invalid cube LUT: line %d: DOMAIN_MAX other than 1 1 1 is unsupported", maxLine));
    }
  }
  const std::size_t count = entries.size() / 3;
  if (size == 0 || count != static_cast<std::size_t>(size * size * size))
    return fail(format("invalid cube LUT data: size %d with %d entries", size, count));
  auto t = std::make_shared<const LutTable>(std::move(entries));
  std::unique_lock lock(mu_);
  gridDim_ = static_cast<int>(size);
  table_ = std::move(t);
  return {};
}

int Radiometric3DLUT::GridDim() const {
  std::shared_lock lock(mu_);
  return gridDim_;
}
std::array<float, 3> Radiometric3DLUT::AmbientRGB() const {
  std::shared_lock lock(mu_);
  return ambient_;
}
std::array<float, 3> Radiometric3DLUT::SurfaceAlbedo() const {
  std::shared_lock lock(mu_);
  return albedo_;
}
std::array<float, 3> Radiometric3DLUT::ProjectorGain() const {
  std::shared_lock lock(mu_);
  return gain_;
}
double Radiometric3DLUT::Gamma() const {
  std::shared_lock lock(mu_);
  return gamma_;
}

}  // namespace lw
