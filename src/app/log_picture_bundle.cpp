#include "app/log_picture_bundle.h"

#include <fnmatch.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/base64.h"
#include "base/checked_cast.h"
#include "media/picture_codec.h"
#include "calibration/support/reach_captures.h"

namespace lw {
namespace {

constexpr std::uintmax_t kMaxPictureFileBytes = 64ull << 20;
constexpr std::int64_t kMaxPicturePixels = 50'000'000;

Result<std::string> readPictureFile(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return fail(path.string() + ": " + ec.message());
  if (size > kMaxPictureFileBytes) return fail(path.string() + ": file too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("open " + path.string() + ": cannot read");
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() > kMaxPictureFileBytes) return fail(path.string() + ": file too large");
  return data;
}

}  // namespace

bool fileOK(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

std::pair<std::filesystem::path, bool> newestByName(const std::filesystem::path& pattern) {
  namespace fs = std::filesystem;
  const fs::path dir = pattern.has_parent_path() ? pattern.parent_path() : fs::path(".");
  const std::string pat = pattern.filename().string();
  std::vector<std::string> hits;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const int rc = fnmatch(pat.c_str(), name.c_str(), 0);
    if (rc == 0) {
      hits.push_back(it->path().string());
    } else if (rc != FNM_NOMATCH) {
      return {{}, false};  // malformed pattern
    }
  }
  if (hits.empty()) return {{}, false};
  return {fs::path(*std::max_element(hits.begin(), hits.end())), true};
}

std::vector<std::filesystem::path> logImageCandidates(const std::filesystem::path& dataDir) {
  std::vector<std::filesystem::path> out;
  for (const auto& p : newestReachCapturePair(dataDir)) out.push_back(p);
  const auto maps = dataDir / "native-maps";
  auto newest = [&](const std::filesystem::path& pattern) {
    if (auto [p, ok] = newestByName(pattern); ok) out.push_back(p);
  };
  newest(maps / "diags" / "*-white.png");
  newest(maps / "diags" / "*-black.png");
  newest(dataDir / "camera-snapshot-*.png");
  for (const char* name : {"detected-preview.png", "depth-preview.png"}) {
    if (fileOK(dataDir / name)) out.push_back(dataDir / name);
  }
  newest(dataDir / "projects" / "*.overlay.png");
  newest(maps / "*-check.png");
  return out;
}

Result<ShrunkJPEG> logShrinkJPEG(const std::filesystem::path& path, int side, int quality) {
  auto bytes = readPictureFile(path);
  if (!bytes) return fail(bytes.error());
  auto hdr = readPictureHeader(*bytes);
  if (!hdr) return fail(hdr.error());
  if (hdr->width < 1 || hdr->height < 1) return fail("image has no dimensions");
  auto pic = decodePicture(*bytes, kMaxPicturePixels);
  if (!pic) return fail(pic.error());
  const int w = pic->width, h = pic->height;
  const double scale = std::min(1.0, static_cast<double>(side) / std::max(w, h));
  const int nw = static_cast<int>(std::max<std::int64_t>(1, truncToI64(w * scale)));
  const int nh = static_cast<int>(std::max<std::int64_t>(1, truncToI64(h * scale)));
  StraightPicture out;
  if (scale == 1.0) {
    out = std::move(*pic);
  } else {
    out.width = nw;
    out.height = nh;
    out.px.resize(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * 4);
    for (int y = 0; y < nh; ++y) {
      const int sy = static_cast<int>(std::min<std::int64_t>(h - 1, truncToI64(y / scale)));
      for (int x = 0; x < nw; ++x) {
        const int sx = static_cast<int>(std::min<std::int64_t>(w - 1, truncToI64(x / scale)));
        const std::size_t from = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(sx)) * 4;
        const std::size_t to = (static_cast<std::size_t>(y) * static_cast<std::size_t>(nw) + static_cast<std::size_t>(x)) * 4;
        std::copy_n(pic->px.begin() + static_cast<std::ptrdiff_t>(from), 4, out.px.begin() + static_cast<std::ptrdiff_t>(to));
      }
    }
  }
  auto jpeg = encodeJPEG(out, quality);
  if (!jpeg) return fail(jpeg.error());
  return ShrunkJPEG{std::move(*jpeg), nw, nh};
}

std::pair<std::vector<logImage>, std::size_t> logImageBundle(const std::filesystem::path& dataDir) {
  std::vector<logImage> recs;
  std::size_t total = 0;
  for (const auto& path : logImageCandidates(dataDir)) {
    if (recs.size() >= static_cast<std::size_t>(kLogImageMax)) break;
    auto shrunk = logShrinkJPEG(path, kLogImageSide, kLogImageQuality);
    if (!shrunk) continue;
    std::string b64 = base64Encode(shrunk->jpeg);
    if (total + b64.size() > kLogImageBudget && !recs.empty()) break;
    if (b64.size() > kLogImageBudget) continue;
    total += b64.size();
    recs.push_back({path.filename().string(), shrunk->width, shrunk->height, std::move(b64)});
  }
  return {std::move(recs), total};
}

}  // namespace lw
