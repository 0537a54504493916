// The renderer's pictures, loaded once by name into premultiplied RGBA and kept for the renderer's life,
// the bilinear samplers the painter and the effect families read them with, and PNG frame sequences
// (".frames" folders) played by scene time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/picture_decode.h"

namespace lw {

// What the effect families add to the picture lookup, filled once at start-up from the registration list.
struct PictureHooks {
  // The SHA-256 (lower-case hex) of a pinned pack picture, none for a name that is not pinned.
  std::function<std::optional<std::string>(const std::string& name)> pinnedDigest;
  // Built-in plates asked in order when no file was found; each returns null for names it does not know.
  std::vector<std::function<std::shared_ptr<const RGBAPicture>(const std::string& name)>> plates;
};
void setPictureHooks(PictureHooks hooks);

// (r, g, b) in 0..1, bilinear with corner-aligned coordinates (u = 0 and 1 are the centres of the first and
// last columns); positions outside 0..1 clamp to the border, NaN counts as 0. Alpha is not read.
struct RGB3 {
  float r = 0, g = 0, b = 0;
};
struct RGBA4 {
  float r = 0, g = 0, b = 0, a = 1;
};
RGB3 sampleImg(const RGBAPicture& pic, double u, double v);
// As sampleImg, with a from the optional alpha plane (w·h bytes), else 1.
RGBA4 samplePremultA(const RGBAPicture& pic, const std::uint8_t* alpha, double u, double v);

// True for the fits whose fitted picture the painter may keep per plan: "", "cover", "photo", "stretch",
// "beatloop".
bool mediaFitCached(std::string_view fit);

// ---- frame sequences ----

struct seqFrame {
  std::shared_ptr<const RGBAPicture> Img;
  std::optional<std::vector<std::uint8_t>> Alpha;  // none when fully opaque
  std::int64_t AW = 0, AH = 0;
};

inline constexpr std::size_t kSeqMaxFrames = 600;
inline constexpr std::size_t kSeqCacheFrames = 24;
inline constexpr std::int64_t kSeqMaxSide = 1280;

bool isFramesName(std::string_view media);

class seqSrc {
 public:
  std::string dir;
  std::vector<std::string> names;
  double fps = 24;
  bool loop = true;

  std::size_t index(double t) const;
  std::shared_ptr<const seqFrame> frame(double t);
  std::uint64_t decodesForTesting() const;

 private:
  mutable std::mutex mu_;
  std::map<std::size_t, std::shared_ptr<const seqFrame>> cache_;
  std::vector<std::size_t> order_;
  std::uint64_t decodes_ = 0;
};

Result<std::shared_ptr<seqSrc>> openSeq(const std::filesystem::path& dir);

// ---- the cache ----

class PictureCache {
 public:
  explicit PictureCache(std::filesystem::path contentDir) : contentDir_(std::move(contentDir)) {}

  // The picture of a media name, or null; failures are remembered except for pinned names.
  std::shared_ptr<const RGBAPicture> image(std::string_view name);
  // The frame of a ".frames" media name at scene time t, or null.
  std::shared_ptr<const seqFrame> seq(std::string_view name, double t);

 private:
  std::filesystem::path contentDir_;
  std::mutex imgMu_;
  std::map<std::string, std::shared_ptr<const RGBAPicture>> imgs_;
  std::map<std::string, std::shared_ptr<seqSrc>> seqs_;
};

}  // namespace lw
