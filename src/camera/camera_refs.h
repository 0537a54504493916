// Camera knowledge: the published technical data of the few camera models whose name or USB ids prove
// them, and the measured projector-to-camera delay with the freshness margin every reader of "fresh"
// frames waits after a pattern change.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace lw {

// "vvvv:pppp" in lower case from the first vid_/pid_ pair in a device path, or "".
std::string camRefVidPid(std::string_view path);

struct CamRefMatch {
  int row = -1;       // -1: not identified
  std::string proof;  // "name" or "USB id"
};
CamRefMatch camRefFor(std::string_view label, std::string_view usbIDs);

struct CamRefRow {
  std::string Head, Sub, URL;
};
struct CamRefRows {
  std::vector<CamRefRow> rows;
  bool sawC920 = false;
};
CamRefRows camRefRows(const std::vector<std::string>& labels, const std::vector<std::string>& paths);

// The measured delay (milliseconds); 0 means not measured. Out-of-range values store 0.
void setCamLatency(double ms);
double camLatencyMs();

std::chrono::nanoseconds freshMarginFor(std::chrono::nanoseconds frameInterval, double delayMs);
std::chrono::nanoseconds freshMargin(std::chrono::nanoseconds frameInterval);
std::string latencyReport(std::chrono::nanoseconds frameInterval, double delayMs);

}  // namespace lw
