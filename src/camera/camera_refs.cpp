#include "camera/camera_refs.h"

#include <atomic>
#include <cctype>
#include <cmath>

#include "base/format.h"

namespace lw {

namespace {

struct RefModel {
  const char* model;
  const char* spec;
  const char* url;
};

constexpr RefModel kRefs[] = {
    {"Microsoft LifeCam Cinema",
     "720p HD up to 30 fps - 73 deg diagonal field of view - autofocus 6 in to infinity - CMOS sensor - 4x "
     "digital zoom",
     "https://www.microsoft.com/en-us/accessories/products/webcams/lifecam-cinema"},
    {"Logitech HD Pro Webcam C920",
     "1080p up to 30 fps - 78 deg diagonal FOV (70.42 horiz, 43.3 vert) - 3.67 mm glass lens, autofocus - true 3 "
     "MP sensor",
     "https://www.logitech.com/en-us/products/webcams/c920-pro-hd-webcam.960-000764.html"},
    {"Logitech C920s HD Pro Webcam",
     "1080p up to 30 fps - 78 deg diagonal FOV (70.42 horiz, 43.3 vert) - 3.67 mm focal length - true 3 MP sensor "
     "- privacy shutter",
     "https://www.logitech.com/en-us/products/webcams/c920s-pro-hd-webcam.960-001257.html"},
    {"Logitech C920-C Webcam",
     "1080p up to 30 fps - 78 deg diagonal FOV (70.42 horiz, 43.3 vert) - 3.67 mm focal length - true 3 MP sensor "
     "- native UVC, no Logitech drivers",
     "https://www.logitech.com/en-us/products/webcams/c920-c-webcam.html"},
};

std::atomic<std::int64_t> camLatencyMicros{0};

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void eraseAll(std::string& s, std::string_view what) {
  for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool hex4(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return false;
  for (std::size_t i = at; i < at + 4; ++i)
    if (!isHex(s[i])) return false;
  return true;
}

}  // namespace

std::string camRefVidPid(std::string_view path) {
  const std::string p = lowerAscii(path);
  for (auto at = p.find("vid_"); at != std::string::npos; at = p.find("vid_", at + 1)) {
    if (hex4(p, at + 4) && p.compare(at + 8, 5, "&pid_") == 0 && hex4(p, at + 13)) {
      return p.substr(at + 4, 4) + ":" + p.substr(at + 13, 4);
    }
  }
  return "";
}

CamRefMatch camRefFor(std::string_view label, std::string_view usbIDs) {
  std::string n = lowerAscii(label);
  eraseAll(n, "\xC2\xAE");      // ®
  eraseAll(n, "\xE2\x84\xA2");  // ™
  eraseAll(n, "(tm)");
  if (n.find("lifecam cinema") != std::string::npos) return {0, "name"};
  if (n.find("c920s") != std::string::npos) return {2, "name"};
  if (n.find("c920-c") != std::string::npos || n.find("c920c") != std::string::npos) return {3, "name"};
  if (n.find("c920") != std::string::npos) return {1, "name"};
  std::string_view ids = usbIDs;
  while (!ids.empty() && std::isspace(static_cast<unsigned char>(ids.front()))) ids.remove_prefix(1);
  while (!ids.empty() && std::isspace(static_cast<unsigned char>(ids.back()))) ids.remove_suffix(1);
  const std::string id = lowerAscii(ids);
  if (id == "046d:082d") return {1, "USB id"};
  if (id == "046d:0841") return {3, "USB id"};
  return {};
}

CamRefRows camRefRows(const std::vector<std::string>& labels, const std::vector<std::string>& paths) {
  CamRefRows out;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const std::string ids = i < paths.size() ? camRefVidPid(paths[i]) : "";
    CamRefMatch m = camRefFor(labels[i], ids);
    CamRefRow row;
    if (m.row >= 0) {
      const RefModel& r = kRefs[m.row];
      row.Head = labels[i] + "  =  " + r.model + "  (proven by " + m.proof + ")";
      row.Sub = r.spec;
      row.URL = r.url;
      if (m.row == 1) out.sawC920 = true;
    } else {
      row.Head = labels[i] + ": model not identified yet (the system gives a generic name)";
      row.Sub = "Reference specs appear here once the camera's USB id or real name proves the model - no guessing.";
    }
    out.rows.push_back(std::move(row));
  }
  return out;
}

void setCamLatency(double ms) {
  std::int64_t us = 0;
  if (std::isfinite(ms) && ms > 0 && ms <= 1500) us = static_cast<std::int64_t>(ms * 1000.0);
  camLatencyMicros.store(us, std::memory_order_relaxed);
}

double camLatencyMs() { return double(camLatencyMicros.load(std::memory_order_relaxed)) / 1000.0; }

std::chrono::nanoseconds freshMarginFor(std::chrono::nanoseconds f, double d) {
  using namespace std::chrono;
  const nanoseconds fixed = 2 * f + milliseconds(120);
  if (!(d > 0)) return fixed;
  // The delay is at most 1500 ms when it comes from the store; clamp what a caller passes directly.
  const double dNs = std::min(d, 1e9) * 1e6;
  const nanoseconds measured = f + nanoseconds(static_cast<std::int64_t>(dNs)) + milliseconds(30);
  return std::max(fixed, measured);
}

std::chrono::nanoseconds freshMargin(std::chrono::nanoseconds frameInterval) {
  return freshMarginFor(frameInterval, camLatencyMs());
}

std::string latencyReport(std::chrono::nanoseconds f, double d) {
  using namespace std::chrono;
  const nanoseconds fixed = 2 * f + milliseconds(120);
  if (!(d > 0)) {
    return format("Camera delay: could not be measured - using the fixed safety wait (%d ms after each pattern).",
                   duration_cast<milliseconds>(fixed).count());
  }
  const nanoseconds margin = freshMarginFor(f, d);
  if (margin > fixed) {
    return format(
        "Camera delay: measured %.0f ms from projector paint to camera frame - LONGER than the old fixed wait, so "
        "every capture now waits %d ms after each pattern (stale frames were being measured before).",
        d, duration_cast<milliseconds>(margin).count());
  }
  return format(
      "Camera delay: measured %.0f ms from projector paint to camera frame - inside the fixed %d ms safety wait. "
      "Good.",
      d, duration_cast<milliseconds>(margin).count());
}

}  // namespace lw
