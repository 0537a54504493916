#include "app/vision/vision_diagnostic.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <ostream>
#include <sstream>
#include <sys/stat.h>

#include "base/format.h"
#include "base/json.h"
#include "media/picture_codec.h"
#include "media/picture_decode.h"

namespace lw {
namespace {

constexpr const char* kDefaultStatus =
    "No image analyzed. Feature counts do not identify objects or prove room geometry.";

// Reads a regular file of at most kVisionMaxFileBytes.
Result<std::string> readLimited(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return fail(format("open %s: %s", path, std::strerror(errno)));
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  struct stat st {};
  if (fstat(fileno(f), &st) != 0) return fail(format("stat %s: %s", path, std::strerror(errno)));
  if (!S_ISREG(st.st_mode) || st.st_size > kVisionMaxFileBytes) {
    return fail("image must be a local regular file at most 32 MiB");
  }
  std::string data;
  data.resize(static_cast<std::size_t>(kVisionMaxFileBytes) + 1);
  std::size_t got = 0;
  while (got < data.size()) {
    const std::size_t n = std::fread(data.data() + got, 1, data.size() - got, f);
    if (n == 0) {
      if (std::ferror(f)) return fail(format("read %s: %s", path, std::strerror(errno)));
      break;
    }
    got += n;
  }
  if (got > static_cast<std::size_t>(kVisionMaxFileBytes)) return fail("image exceeds 32 MiB");
  data.resize(got);
  return data;
}

Result<int> detectAndDescribe(const DefaultVisionEngine& e, const CancelToken& ctx, const GrayImage& g,
                              ORBResult& out) {
  std::vector<Keypoint> kps = nov10RankFeatures(DetectFAST(&e, g, 20));
  if (auto st = ctx.check(); !st) return fail(st.error());
  out = ComputeORB(&e, g, kps);
  return static_cast<int>(out.keypoints.size());
}

// The card's state.
struct CardState {
  std::mutex mu;
  std::uint64_t gen = 0;
  std::uint64_t runID = 0;
  bool busy = false;
  bool running = false;
  std::function<void()> cancelFn;
  std::string status;
};

CardState& card() {
  static CardState s;
  return s;
}

}  // namespace

const std::vector<std::string>& visionDiagnosticLimits() {
  static const std::vector<std::string> limits = {
      "Feature matching is a software diagnostic, not measured calibration or room understanding.",
      "At most 2048 strongest features per image are analyzed; matching is bounded to two passes of 2048 x 2048 "
      "comparisons.",
      "Proposed homography maps reference-image pixels to input-image pixels. It is not applied to any project or "
      "projector.",
      "No material, real depth, sidecar AI, hardware health or frame-rate conclusion is produced.",
  };
  return limits;
}

Result<std::string> encodeVisionDiagnostic(const visionDiagnostic& d) {
  json::Value o = json::Value::object();
  o.add("kind", json::Value::string(d.Kind));
  o.add("width", json::Value::integer(d.Width));
  o.add("height", json::Value::integer(d.Height));
  o.add("keypoints", json::Value::integer(d.Keypoints));
  o.add("descriptors", json::Value::integer(d.Descriptors));
  if (d.ReferenceKeypoints != 0) o.add("reference_keypoints", json::Value::integer(d.ReferenceKeypoints));
  if (d.MatchInliers != 0) o.add("match_inliers", json::Value::integer(d.MatchInliers));
  if (d.ProposedHomography) {
    json::Value a = json::Value::array();
    for (double v : *d.ProposedHomography) a.push(json::Value::number(v));
    o.add("proposed_homography", std::move(a));
  }
  if (!d.MatchError.empty()) o.add("match_error", json::Value::string(d.MatchError));
  json::Value lim = json::Value::array();
  for (const auto& s : d.Limits) lim.push(json::Value::string(s));
  o.add("limits", std::move(lim));
  auto text = json::write(o);
  if (!text) return fail(text.error());
  return *text + "\n";
}

Result<visionDiagnostic> decodeVisionDiagnostic(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return fail(v.error());
  if (!v->isObject()) return fail("report is not an object");
  visionDiagnostic d;
  auto intOf = [&](const char* key, int& out) -> Status {
    const json::Value* f = v->findExact(key);
    if (!f) return {};
    auto n = f->toInt();
    if (!n || *n < 0 || *n > kVisionMaxPixels) return fail(format("bad %s", key));
    out = static_cast<int>(*n);
    return {};
  };
  for (auto [key, field] : {std::pair{"width", &d.Width}, std::pair{"height", &d.Height},
                            std::pair{"keypoints", &d.Keypoints}, std::pair{"descriptors", &d.Descriptors},
                            std::pair{"reference_keypoints", &d.ReferenceKeypoints},
                            std::pair{"match_inliers", &d.MatchInliers}}) {
    if (auto st = intOf(key, *field); !st) return fail(st.error());
  }
  if (const json::Value* k = v->findExact("kind"); k && k->isString()) d.Kind = k->asString();
  if (const json::Value* m = v->findExact("match_error"); m && m->isString()) d.MatchError = m->asString();
  if (const json::Value* h = v->findExact("proposed_homography"); h && h->isArray() && h->items().size() == 9) {
    PlainHomography H{};
    for (int i = 0; i < 9; ++i) {
      auto x = h->items()[static_cast<std::size_t>(i)].toDouble();
      if (!x) return fail(x.error());
      H[static_cast<std::size_t>(i)] = *x;
    }
    d.ProposedHomography = H;
  }
  if (const json::Value* l = v->findExact("limits"); l && l->isArray()) {
    for (const auto& s : l->items()) d.Limits.push_back(s.asString());
  }
  return d;
}

namespace {

bool isGifOrWebP(const std::string& b) {
  return b.rfind("GIF87a", 0) == 0 || b.rfind("GIF89a", 0) == 0 ||
         (b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WEBP") == 0);
}

// GIF and WebP go through the renderer's content decoder, which checks the pixel cap from the header before
// it allocates; its premultiplied bytes widen to the same 16-bit values the luma step uses below.
Result<GrayImage> readGifOrWebP(const std::string& bytes) {
  auto pic = decodePicture(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                         bytes.size()),
                           kVisionMaxPixels);
  if (!pic) {
    if (pic.error().message().find("-pixel cap") != std::string::npos) {
      return fail("diagnostic image exceeds four million pixels");
    }
    return fail(pic.error());
  }
  GrayImage g;
  g.width = static_cast<int>(pic->w);
  g.height = static_cast<int>(pic->h);
  g.stride = g.width;
  g.pix.resize(static_cast<std::size_t>(pic->w * pic->h));
  for (std::int64_t y = 0; y < pic->h; ++y) {
    for (std::int64_t x = 0; x < pic->w; ++x) {
      const std::uint8_t* p = pic->at(x, y);
      const std::uint32_t r = p[0] * 257u, gg = p[1] * 257u, b = p[2] * 257u;
      g.pix[static_cast<std::size_t>(y * pic->w + x)] =
          static_cast<std::uint8_t>((19595u * r + 38470u * gg + 7471u * b + (1u << 15)) >> 24);
    }
  }
  return g;
}

}  // namespace

Result<GrayImage> visionReadLocal(const std::string& path) {
  auto bytes = readLimited(path);
  if (!bytes) return fail(bytes.error());
  if (isGifOrWebP(*bytes)) return readGifOrWebP(*bytes);
  auto hdr = readPictureHeader(*bytes);
  if (!hdr) return fail(hdr.error());
  const std::int64_t w = hdr->width, h = hdr->height;
  if (w <= 0 || h <= 0 || w > kVisionMaxPixels || h > kVisionMaxPixels / w) {
    return fail("diagnostic image exceeds four million pixels");
  }
  auto pic = decodePicture(*bytes, kVisionMaxPixels);
  if (!pic) return fail(pic.error());
  if (pic->width != w || pic->height != h) return fail("image dimensions changed while reading");
  GrayImage g;
  g.width = pic->width;
  g.height = pic->height;
  g.stride = pic->width;
  g.pix.resize(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < g.pix.size(); ++i) {
    const std::uint8_t* p = &pic->px[i * 4];
    // 16-bit premultiplied channels, then the usual integer luma weights.
    const std::uint32_t a = p[3] * 257u;
    const std::uint32_t r = p[0] * 257u * a / 65535u, gg = p[1] * 257u * a / 65535u, b = p[2] * 257u * a / 65535u;
    const std::uint32_t y = (19595u * r + 38470u * gg + 7471u * b + (1u << 15)) >> 24;
    g.pix[i] = static_cast<std::uint8_t>(y);
  }
  return g;
}

std::vector<Keypoint> nov10RankFeatures(std::vector<Keypoint> kps) {
  std::stable_sort(kps.begin(), kps.end(), [](const Keypoint& a, const Keypoint& b) { return a.Response > b.Response; });
  if (kps.size() > kVisionMaxFeatures) kps.resize(kVisionMaxFeatures);
  return kps;
}

Status runVisionDiagnosticContext(const CancelToken& ctx, const std::vector<std::string>& args, std::ostream& out) {
  if (auto st = ctx.check(); !st) return st;
  if (args.empty() || args.size() > 2) return fail("usage: --vision-analyze image.png [reference.png]");
  auto img = visionReadLocal(args[0]);
  if (!img) return fail(img.error());
  auto engine = NewVisionEngine();
  engine->cancel = [ctx] { return ctx.canceled(); };
  ORBResult mine;
  if (auto n = detectAndDescribe(*engine, ctx, *img, mine); !n) return fail(n.error());
  visionDiagnostic rep;
  rep.Width = img->width;
  rep.Height = img->height;
  rep.Keypoints = static_cast<int>(mine.keypoints.size());
  rep.Descriptors = static_cast<int>(mine.descriptors.size());
  rep.Limits = visionDiagnosticLimits();
  if (args.size() == 2) {
    auto ref = visionReadLocal(args[1]);
    if (!ref) return fail(ref.error());
    ORBResult theirs;
    if (auto n = detectAndDescribe(*engine, ctx, *ref, theirs); !n) return fail(n.error());
    rep.ReferenceKeypoints = static_cast<int>(theirs.keypoints.size());
    const MatchSolve m =
        MatchAndSolveHomography(engine.get(), theirs.keypoints, mine.keypoints, theirs.descriptors, mine.descriptors);
    if (!m.err.empty()) {
      rep.MatchError = m.err;
    } else {
      rep.ProposedHomography = m.H;
      rep.MatchInliers = m.inliers;
    }
  }
  if (auto st = ctx.check(); !st) return st;
  auto text = encodeVisionDiagnostic(rep);
  if (!text) return fail(text.error());
  out << *text;
  out.flush();
  if (!out) return fail("writing the report failed");
  return {};
}

Status runVisionDiagnostic(const std::vector<std::string>& args, std::ostream& out) {
  return runVisionDiagnosticContext(CancelToken(), args, out);
}

std::optional<int> runVisionAnalyze(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || args[0] != "--vision-analyze") return std::nullopt;
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (auto st = runVisionDiagnostic(rest, out); !st) {
    err << format("Offline vision diagnostic failed: %v\n", st.error());
    err.flush();
    return 1;
  }
  return 0;
}

bool handleVisionDiagnostic(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return runVisionAnalyze(args, out, err).has_value();
}

std::pair<std::string, bool> visionDiagnosticUIStatus() {
  CardState& c = card();
  std::lock_guard g(c.mu);
  return {c.status.empty() ? std::string(kDefaultStatus) : c.status, c.busy};
}

void visionDiagnosticCancel() {
  CardState& c = card();
  std::lock_guard g(c.mu);
  ++c.gen;
  if (c.cancelFn) c.cancelFn();
  c.busy = false;
  c.status = "Analysis canceled. No project or calibration was changed.";
}

std::pair<std::uint64_t, CancelToken> visionDiagnosticBegin() {
  CardState& c = card();
  std::lock_guard g(c.mu);
  if (c.running) return {0, CancelToken()};
  ++c.gen;
  c.runID = c.gen;
  c.running = true;
  c.busy = true;
  CancelSource src;
  c.cancelFn = [src]() mutable { src.cancel(); };
  c.status = "Analyzing the chosen local image.\nUp to 2048 strongest features; nothing is applied.";
  return {c.gen, src.token()};
}

bool visionDiagnosticPublish(std::uint64_t run, const std::string& text) {
  CardState& c = card();
  std::lock_guard g(c.mu);
  if (run != c.runID) return false;
  c.running = false;
  if (c.cancelFn) {
    c.cancelFn();
    c.cancelFn = nullptr;
  }
  if (run != c.gen || !c.busy) return false;
  c.busy = false;
  c.status = text;
  return true;
}

std::string visionDiagnosticSummary(const visionDiagnostic& d) {
  return format(
      "%d x %d image. %d feature points, %d descriptors.\nUp to 2048 strongest features. Nothing applied.\nNot "
      "object recognition, measured depth or calibration.",
      d.Width, d.Height, d.Keypoints, d.Descriptors);
}

Task visionDiagnosticStart(const std::string& path, std::function<void()> wake) {
  auto [run, ctx] = visionDiagnosticBegin();
  if (run == 0) return Task();
  return goTask("vision diagnostic", [run, ctx, path, wake = std::move(wake)] {
    std::ostringstream buf;
    std::string text;
    if (auto st = runVisionDiagnosticContext(ctx, {path}, buf); !st) {
      text = "Image analysis failed: " + st.error().message();
    } else if (auto rep = decodeVisionDiagnostic(buf.str()); !rep) {
      text = "Image analysis could not be read.";
    } else {
      text = visionDiagnosticSummary(*rep);
    }
    if (visionDiagnosticPublish(run, text) && wake) wake();
  });
}

void visionDiagnosticPick(
    const std::function<std::string(const std::string&, const std::string&, const std::string&)>& pickFile,
    std::function<void()> wake) {
  if (!pickFile) return;
  const std::string path =
      pickFile("Choose a local image for offline feature analysis", "PNG or JPEG", "*.png;*.jpg;*.jpeg");
  if (path.empty()) return;
  visionDiagnosticStart(path, std::move(wake));
}

std::vector<std::string> visionDiagnosticStatusLines(const std::string& status) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = status.find('\n', start);
    std::string piece = status.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    while (piece.size() > 76) {
      std::size_t cut = piece.rfind(' ', 75);
      if (cut == std::string::npos || cut == 0) cut = 76;
      lines.push_back(piece.substr(0, cut));
      std::string rest = piece.substr(cut);
      const std::size_t a = rest.find_first_not_of(" \t\r\n\v\f");
      const std::size_t b = rest.find_last_not_of(" \t\r\n\v\f");
      piece = a == std::string::npos ? std::string() : rest.substr(a, b - a + 1);
    }
    lines.push_back(piece);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

int visionDiagnosticLayout(int x, int y, int w, const std::function<int(int)>& sc,
                           const std::function<void(const VisionCardWidget&)>& add) {
  auto [status, busy] = visionDiagnosticUIStatus();
  add({7, 0, x, y, x + w, y + sc(240), "Local image analysis (proposal only)", false, false, false});
  add({0, kVisionPickButton, x + sc(16), y + sc(40), x + w - sc(16), y + sc(40) + sc(34),
       "Analyze a local image (no setup)", true, false, false});
  int r = y + sc(40) + sc(42);
  add({2, 0, x + sc(16), r, x + w - sc(16), r + sc(20), "Pick an existing PNG/JPEG. No camera or downloads.", false,
       true, false});
  r += sc(20);
  add({2, 0, x + sc(16), r, x + w - sc(16), r + sc(20), "No network, project edits or calibration changes.", false,
       true, false});
  r += sc(20);
  for (const std::string& line : visionDiagnosticStatusLines(status)) {
    add({2, 0, x + sc(16), r, x + w - sc(16), r + sc(18), line, false, true, true});
    r += sc(18);
  }
  if (busy) {
    add({0, kVisionCancelButton, x + sc(16), r + sc(5), x + w - sc(16), r + sc(36), "Cancel image analysis", true,
         false, false});
  }
  return y + sc(252);
}

void visionDiagnosticResetForTesting() {
  CardState& c = card();
  std::lock_guard g(c.mu);
  c.gen = 0;
  c.runID = 0;
  c.busy = false;
  c.running = false;
  c.cancelFn = nullptr;
  c.status.clear();
}

}  // namespace lw
