// Test support of the export tests (header only, included by tests): fake FFmpeg scripts, ffprobe
// readings and frames decoded back from an MP4 file.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
#include "render/frame.h"
#include "testing/temp_dir.h"

namespace lw::testing {

// Writes an executable shell script standing in for FFmpeg.
inline std::filesystem::path fakeFFmpeg(const std::filesystem::path& dir, const std::string& body) {
  const auto p = dir / "ffmpeg";
  writeFile(p, "#!/bin/sh\n" + body + "\n");
  std::filesystem::permissions(p, std::filesystem::perms(0755), std::filesystem::perm_options::replace);
  return p;
}

// ffprobe's reading of the first video stream: codec_name, profile, pix_fmt, width, height, level,
// nb_read_frames, r_frame_rate. Empty when ffprobe failed.
inline std::map<std::string, std::string> probeVideo(const std::filesystem::path& file) {
  ProcessSpec spec;
  spec.argv = {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
               "stream=codec_name,profile,pix_fmt,width,height,level,nb_read_frames,r_frame_rate", "-of",
               "default=noprint_wrappers=1", file.string()};
  auto r = runProcess(spec, std::chrono::seconds(60));
  std::map<std::string, std::string> out;
  if (!r || !r->ok()) return out;
  std::size_t at = 0;
  while (at < r->out.size()) {
    std::size_t nl = r->out.find('\n', at);
    if (nl == std::string::npos) nl = r->out.size();
    const std::string line = r->out.substr(at, nl - at);
    if (auto eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    at = nl + 1;
  }
  return out;
}

// The frames of an MP4 file decoded back to BGRA w x h.
inline std::vector<Frame> decodeFrames(const std::filesystem::path& file, int w, int h) {
  std::vector<Frame> frames;
  ProcessSpec spec;
  spec.argv = {"ffmpeg", "-v", "error", "-i", file.string(), "-f", "rawvideo", "-pix_fmt", "bgra", "-"};
  auto r = runProcess(spec, std::chrono::seconds(60));
  if (!r || !r->ok()) return frames;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  for (std::size_t at = 0; at + n <= r->out.size(); at += n) {
    Frame f = newFrame(w, h);
    std::copy_n(r->out.data() + at, n, f.Pix.begin());
    frames.push_back(std::move(f));
  }
  return frames;
}

// Peak signal-to-noise ratio in dB over the colour bytes (the fourth byte is left out); 99 for equal frames.
inline double psnr(const Frame& a, const Frame& b) {
  if (a.Pix.size() != b.Pix.size() || a.Pix.empty()) return 0;
  double se = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.Pix.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = static_cast<double>(a.Pix[i]) - static_cast<double>(b.Pix[i]);
    se += d * d;
    ++n;
  }
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (se / static_cast<double>(n)));
}

}  // namespace lw::testing
