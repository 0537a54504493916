#include "render/picture_cache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <system_error>

#include "base/format.h"
#include "base/json.h"
#include "base/log.h"
#include "project/copy_pictures.h"
#include "render/content_names.h"

namespace lw {

namespace {

constexpr std::uintmax_t kMaxPictureFileBytes = 256u << 20;

std::mutex hooksMu;
std::shared_ptr<const PictureHooks> hooksPtr;

std::shared_ptr<const PictureHooks> hooks() {
  std::lock_guard lock(hooksMu);
  return hooksPtr;
}

std::string sha256Hex(const std::vector<std::uint8_t>& b) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(b.data(), b.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) out += {hex[md[i] >> 4], hex[md[i] & 15]};
  return out;
}

// The bytes of a pinned pack picture whose digest matches, in the content folder and then the shared one,
// under its own name and under the pack's prefixed name.
std::optional<std::vector<std::uint8_t>> readPinned(const std::filesystem::path& contentDir, const std::string& name,
                                                    const std::string& digest) {
  std::string want = digest;
  std::transform(want.begin(), want.end(), want.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& dir : {contentDir, sharedContentDir()}) {
    if (dir.empty()) continue;
    for (const std::string& file : {name, "zovo-312-elements-" + name}) {
      const auto p = resolveContent(dir, file, ContentKind::File);
      if (p.empty()) continue;
      auto bytes = readFileCapped(p, kMaxPictureFileBytes);
      if (!bytes) continue;
      if (sha256Hex(*bytes) == want) return std::move(*bytes);
      logf("Zovo content %s: hash mismatch; ignoring", file);
    }
  }
  return std::nullopt;
}

float bilinear(const RGBAPicture& p, int ch, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
               float w00, float w10, float w01, float w11) {
  float s = w00 * p.at(x0, y0)[ch];
  s += w10 * p.at(x1, y0)[ch];
  s += w01 * p.at(x0, y1)[ch];
  s += w11 * p.at(x1, y1)[ch];
  return s * 0.003921569f;
}

struct Taps {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float w00 = 1, w10 = 0, w01 = 0, w11 = 0;
};

Taps tapsOf(std::int64_t w, std::int64_t h, double u, double v) {
  auto clamp01 = [](double a) { return a > 0 ? (a < 1 ? a : 1.0) : 0.0; };  // NaN -> 0
  const double px = clamp01(u) * static_cast<double>(w - 1), py = clamp01(v) * static_cast<double>(h - 1);
  Taps t;
  t.x0 = static_cast<std::int64_t>(px);
  t.y0 = static_cast<std::int64_t>(py);
  const float fx = static_cast<float>(px - static_cast<double>(t.x0)), fy = static_cast<float>(py - static_cast<double>(t.y0));
  t.x1 = std::min(t.x0 + 1, w - 1);
  t.y1 = std::min(t.y0 + 1, h - 1);
  t.w00 = (1 - fx) * (1 - fy);
  t.w10 = fx * (1 - fy);
  t.w01 = (1 - fx) * fy;
  t.w11 = fx * fy;
  return t;
}

}  // namespace

void setPictureHooks(PictureHooks h) {
  auto p = std::make_shared<const PictureHooks>(std::move(h));
  std::lock_guard lock(hooksMu);
  hooksPtr = std::move(p);
}

RGB3 sampleImg(const RGBAPicture& p, double u, double v) {
  if (p.w <= 0 || p.h <= 0) return {};
  const Taps t = tapsOf(p.w, p.h, u, v);
  return {bilinear(p, 0, t.x0, t.y0, t.x1, t.y1, t.w00, t.w10, t.w01, t.w11),
          bilinear(p, 1, t.x0, t.y0, t.x1, t.y1, t.w00, t.w10, t.w01, t.w11),
          bilinear(p, 2, t.x0, t.y0, t.x1, t.y1, t.w00, t.w10, t.w01, t.w11)};
}

RGBA4 samplePremultA(const RGBAPicture& p, const std::uint8_t* alpha, double u, double v) {
  const RGB3 c = sampleImg(p, u, v);
  RGBA4 out{c.r, c.g, c.b, 1};
  if (alpha && p.w > 0 && p.h > 0) {
    const Taps t = tapsOf(p.w, p.h, u, v);
    auto a = [&](std::int64_t x, std::int64_t y) { return static_cast<float>(alpha[y * p.w + x]); };
    float s = t.w00 * a(t.x0, t.y0);
    s += t.w10 * a(t.x1, t.y0);
    s += t.w01 * a(t.x0, t.y1);
    s += t.w11 * a(t.x1, t.y1);
    out.a = s * 0.003921569f;
  }
  return out;
}

bool mediaFitCached(std::string_view fit) {
  return fit.empty() || fit == "cover" || fit == "photo" || fit == "stretch" || fit == "beatloop";
}

// ---- frame sequences ----

bool isFramesName(std::string_view media) {
  if (media.size() < 7) return false;
  std::string tail(media.substr(media.size() - 7));
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".frames";
}

Result<std::shared_ptr<seqSrc>> openSeq(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return fail(format("open %s: %s", dir.string(), ec.message()));
  auto s = std::make_shared<seqSrc>();
  s->dir = dir.string();
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return fail(format("read %s: %s", dir.string(), ec.message()));
    std::error_code e2;
    if (it->is_directory(e2)) continue;
    std::string name = it->path().filename().string();
    std::string low = name;
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
    if (low.size() >= 4 && low.ends_with(".png")) s->names.push_back(std::move(name));
  }
  if (s->names.empty()) return fail(format("no PNG frames in %s", dir.filename().string()));
  std::sort(s->names.begin(), s->names.end());
  if (s->names.size() > kSeqMaxFrames) s->names.resize(kSeqMaxFrames);
  if (auto bytes = readFileCapped(dir / "loop.json", 1u << 20)) {
    const std::string text(bytes->begin(), bytes->end());
    // A member of the wrong kind makes the whole file unusable, like any other parse failure.
    if (auto v = json::parse(text); v && v->isObject()) {
      const json::Value* f = v->find("fps");
      const json::Value* l = v->find("loop");
      const bool fpsOK = !f || f->isNull() || f->isNumber();
      const bool loopOK = !l || l->isNull() || l->isBool();
      if (fpsOK && loopOK) {
        if (f && f->isNumber()) {
          if (auto d = f->toDouble(); d && *d >= 1 && *d <= 60) s->fps = *d;
        }
        if (l && l->isBool()) s->loop = l->asBool();
      }
    }
  }
  return s;
}

std::size_t seqSrc::index(double t) const {
  const std::size_t n = names.size();
  if (n == 0) return 0;
  const double x = std::max(t, 0.0) * fps;  // NaN -> 0
  // Far beyond any show length the frame number saturates instead of overflowing.
  const double f = std::floor(std::isfinite(x) ? std::min(x, 9.0e15) : 9.0e15);
  const auto fi = static_cast<std::uint64_t>(f);
  if (loop) return static_cast<std::size_t>(fi % n);
  return static_cast<std::size_t>(std::min<std::uint64_t>(fi, n - 1));
}

std::shared_ptr<const seqFrame> seqSrc::frame(double t) {
  if (names.empty()) return nullptr;
  const std::size_t i = index(t);
  std::lock_guard lock(mu_);
  if (auto it = cache_.find(i); it != cache_.end()) return it->second;
  auto png = decodePngFile(std::filesystem::path(dir) / names[i]);
  if (!png) return nullptr;
  ++decodes_;
  RGBAPicture pic = rgbaFromPng(*png);
  png->samples = {};
  const std::int64_t m = std::max(pic.w, pic.h);
  if (m > kSeqMaxSide) {
    const std::int64_t w = std::max<std::int64_t>(1, pic.w * kSeqMaxSide / m);
    const std::int64_t h = std::max<std::int64_t>(1, pic.h * kSeqMaxSide / m);
    pic = downscaleRGBA(pic, w, h);
  }
  auto f = std::make_shared<seqFrame>();
  f->Alpha = alphaPlane(pic);
  f->AW = pic.w;
  f->AH = pic.h;
  f->Img = std::make_shared<const RGBAPicture>(std::move(pic));
  cache_[i] = f;
  order_.push_back(i);
  if (order_.size() > kSeqCacheFrames) {
    cache_.erase(order_.front());
    order_.erase(order_.begin());
  }
  return f;
}

std::uint64_t seqSrc::decodesForTesting() const {
  std::lock_guard lock(mu_);
  return decodes_;
}

// ---- the cache ----

std::shared_ptr<const RGBAPicture> PictureCache::image(std::string_view media) {
  const auto name = contentBaseName(media);
  if (!name) return nullptr;
  std::lock_guard lock(imgMu_);
  if (auto it = imgs_.find(*name); it != imgs_.end()) return it->second;
  const auto h = hooks();
  std::optional<std::string> digest;
  if (h && h->pinnedDigest) digest = h->pinnedDigest(*name);
  std::optional<std::vector<std::uint8_t>> bytes;
  std::filesystem::path file;
  std::optional<Error> failure;
  if (digest) {
    bytes = readPinned(contentDir_, *name, *digest);
  } else {
    file = resolveContent(contentDir_, *name, ContentKind::File);
    if (!file.empty()) {
      if (auto b = readFileCapped(file, kMaxPictureFileBytes)) {
        bytes = std::move(*b);
      } else {
        failure = b.error();
      }
    }
  }
  std::shared_ptr<const RGBAPicture> pic;
  if (bytes) {
    if (auto d = decodePicture(*bytes)) {
      pic = std::make_shared<const RGBAPicture>(std::move(*d));
    } else {
      failure = d.error();
    }
  }
  if (!pic && h) {
    for (const auto& plate : h->plates) {
      if (plate && (pic = plate(*name))) break;
    }
  }
  if (!pic && failure && !file.empty()) noteUnusable(*name, file, *failure);
  if (pic || !digest) imgs_[*name] = pic;
  return pic;
}

void PictureCache::noteUnusable(const std::string& name, const std::filesystem::path& file, const Error& why) {
  // Once per state of the file: the same broken file found again after a retry stays quiet, a replaced
  // one that is still broken is reported again.
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  const auto mtime = std::filesystem::last_write_time(file, ec).time_since_epoch().count();
  std::string state = format("%d|%d", ec ? 0 : size, ec ? 0 : mtime);
  auto [it, fresh] = failed_.try_emplace(name, state);
  if (!fresh) {
    if (it->second == state) return;
    it->second = state;
  }
  logf("Picture %s could not be loaded (%v) - surfaces showing it stay dark until the file is replaced.", name, why);
}

void PictureCache::forgetFailures() {
  std::lock_guard lock(imgMu_);
  std::erase_if(imgs_, [](const auto& e) { return e.second == nullptr; });
}

std::shared_ptr<const seqFrame> PictureCache::seq(std::string_view media, double t) {
  std::shared_ptr<seqSrc> s;
  {
    std::lock_guard lock(imgMu_);
    const std::string key(media);
    if (auto it = seqs_.find(key); it != seqs_.end()) {
      s = it->second;
    } else {
      const auto dir = resolveContent(contentDir_, media, ContentKind::Folder);
      if (!dir.empty()) {
        auto opened = openSeq(dir);
        if (opened) {
          s = *opened;
        } else if (warnMissingFirst(key)) {
          logf("Frame loop %s: cannot play (%v)", key, opened.error());
        }
      } else if (warnMissingFirst(key)) {
        logf("Frame loop %s is used by a scene but the folder is not in your content folders. Import the pack again "
             "(Living objects page).",
             key);
      }
      seqs_[key] = s;
    }
  }
  return s ? s->frame(t) : nullptr;
}

}  // namespace lw
