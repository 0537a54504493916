#include "audio/beat_factor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace lw {
namespace {
std::atomic<double> factor{1.45};
std::mutex clapMu;
std::string& clapValue() {
  static std::string v;
  return v;
}
}  // namespace

double beatSensFactor(std::string_view sens) {
  if (sens == "hot") return 1.1;
  if (sens == "calm") return 2.2;
  return 1.45;
}

int beatSensIdx(std::string_view sens) {
  if (sens == "calm") return 1;
  if (sens == "hot") return 2;
  return 0;
}

namespace {
constexpr std::string_view kSensValues[] = {"", "calm", "hot"};
constexpr std::string_view kSensLabels[] = {"Normal", "Calm (only big hits)", "Hot (catches most hits)"};
std::size_t sensRow(int item) { return item >= 0 && item <= 2 ? static_cast<std::size_t>(item) : 0; }
}  // namespace

std::string_view beatSensValue(int item) { return kSensValues[sensRow(item)]; }
std::string_view beatSensLabel(int item) { return kSensLabels[sensRow(item)]; }

void setBeatFactor(double f) {
  if (!std::isfinite(f)) f = 1.45;
  factor.store(std::clamp(f, 1.05, 2.6));
}

double beatFactor() { return factor.load(); }

void clapSetMode(std::string_view mode) {
  std::lock_guard lock(clapMu);
  clapValue() = std::string(mode);
}

std::string clapMode() {
  std::lock_guard lock(clapMu);
  return clapValue();
}

}  // namespace lw
