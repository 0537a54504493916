// Beat loops and the renderer's video helpers for the browser: the beat-advanced frame lookup, the video
// entries of the effect browser and their thumbnails.
#include "render/beat_loop.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "base/log.h"
#include "effects/core/audio_reactive.h"
#include "media/video/video_source.h"
#include "project/copy_pictures.h"
#include "render/content_names.h"
#include "render/renderer.h"

namespace lw {

bool isBeatLoopName(std::string_view name) {
  const auto cut = name.find_last_of("/\\");
  const std::string_view base = cut == std::string_view::npos ? name : name.substr(cut + 1);
  return base.size() > 12 && base.substr(0, 12) == "immerground-";
}

double beatState::beatAdvance(double now, double bpm) {
  if (!started) {
    started = true;
    lastT = now;
    pos = 0;
    return 0;
  }
  double dt = now - lastT;
  lastT = now;
  dt = std::clamp(dt, 0.0, 0.25);
  if (!(dt >= 0)) dt = 0;
  const double tempo = bpm >= 60 && bpm <= 200 ? bpm : 120;
  beats += dt * tempo / 60;
  const double q = beats * 0.03125;
  pos = (q - std::trunc(q)) * 16;
  return pos;
}

VideoFrame Renderer::beatVideo(std::string_view ref, double t) {
  VidSrcPtr src;
  double pos = 0;
  {
    std::lock_guard lk(imgMu_);
    auto [it, fresh] = vids_.try_emplace(std::string(ref));
    VideoEntry& e = it->second;
    if (fresh) {
      const std::filesystem::path path = resolveContent(contentDir_, ref, ContentKind::File);
      if (!path.empty()) {
        auto opened = openVideoFn ? openVideoFn(path.string()) : openVideo(path.string());
        if (opened && *opened) {
          e.src = std::move(*opened);
        } else {
          logf("Beat loop %s: cannot play (%v)", ref, opened ? Error("no video source") : opened.error());
        }
      } else if (warnMissingFirst(std::string(ref))) {
        logf("Beat loop %s is used by a scene but the file is not in your content folders yet. Press Get all new "
             "content on the Content page. This message shows once per run.",
             ref);
      }
      e.retryAt = Clock::TimePoint::max();  // a failed beat loop is not tried again while the entry lives
    }
    if (!e.src) return {};
    src = e.src;
    pos = beatClocks_[std::string(ref)].beatAdvance(t, currentBPM());
  }
  return src->frameAt(static_cast<std::int64_t>(std::llround(pos * 1e9)));
}

std::vector<fxInfo> Renderer::fxVideoChoices(std::string_view search) const {
  std::vector<std::string> words;
  {
    std::string lowered(search);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::istringstream in(lowered);
    for (std::string w; in >> w;) words.push_back(w);
  }
  std::vector<fxInfo> out;
  std::set<std::string> seen;
  for (const std::filesystem::path& dir : {contentDir_, sharedContentDir()}) {
    if (dir.empty()) continue;
    std::error_code ec;
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& ent : entries) {
      const std::string name = ent.path().filename().string();
      if (ent.is_directory(ec) || !isVideoName(name) || !seen.insert(name).second) continue;
      const std::string label =
          (isBeatLoopName(name) ? "Beat loop (plays in time with the music): " : "Video: ") + name;
      std::string hay = label + " video";
      std::transform(hay.begin(), hay.end(), hay.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return hay.find(w) != std::string::npos; })) {
        out.push_back({"video:" + name, label, "video"});
      }
    }
  }
  return out;
}

namespace {
std::mutex thumbPanicMu;  // guards thumbPanicNames
std::set<std::string>& thumbPanicNames() {
  static auto* s = new std::set<std::string>();
  return *s;
}
}  // namespace

std::optional<Frame> Renderer::vidThumb(std::string_view name, std::int64_t w, std::int64_t h) {
  try {
    const std::filesystem::path path = resolveContent(contentDir_, name, ContentKind::File);
    if (path.empty() || w < 1 || h < 1) return std::nullopt;
    auto opened = openVideoFn ? openVideoFn(path.string()) : openVideo(path.string());
    if (!opened || !*opened) return std::nullopt;
    VidSrcPtr src = *opened;
    struct Closer {
      VidSrcPtr s;
      ~Closer() { closeVideo(s); }
    } closer{src};
    // The source decodes in the background: a usable frame is taken once it stops changing, i.e. once the
    // decoder has reached 8 s.
    VideoFrame vf;
    std::int64_t prev = -1;
    for (int i = 0; i < 40; ++i) {
      vf = src->frameAt(8'000'000'000);
      if (vf && vf.pic->w > 0 && vf.serial == prev) break;
      prev = vf ? vf.serial : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!vf || vf.pic->w <= 0) return std::nullopt;
    const RGBAPicture& p = *vf.pic;
    Frame f = newFrame(w, h);
    for (std::int64_t y = 0; y < h; ++y) {
      for (std::int64_t x = 0; x < w; ++x) {
        const std::uint8_t* s = p.at(p.w * x / w, p.h * y / h);
        std::uint8_t* d = f.Pix.data() + static_cast<std::size_t>((y * w + x) * 4);
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = 255;
      }
    }
    return f;
  } catch (const std::exception& e) {
    std::lock_guard lk(thumbPanicMu);
    if (thumbPanicNames().insert(std::string(name)).second) {
      logf("Beat loops: thumbnail panic for %s: %v (tile falls back to label)", name, e.what());
    }
    return std::nullopt;
  }
}

}  // namespace lw
