// The offline vision diagnostic: runs the feature engine on one local picture (and optionally a reference
// picture) and reports counts and a proposed homography as one JSON line. It never touches a project,
// calibration, camera, projector or the network. Two entry points: the window-less `--vision-analyze`
// mode and a card on the "Local AI" page.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calibration/vision/feature_match.h"
#include "calibration/vision/vision_engine.h"
#include "base/error.h"
#include "base/task.h"

namespace lw {

struct visionDiagnostic {
  std::string Kind = "offline-feature-diagnostic";
  int Width = 0;
  int Height = 0;
  int Keypoints = 0;
  int Descriptors = 0;
  int ReferenceKeypoints = 0;                       // left out when 0
  int MatchInliers = 0;                             // left out when 0
  std::optional<PlainHomography> ProposedHomography;  // left out when absent
  std::string MatchError;                           // left out when empty
  std::vector<std::string> Limits;
};

inline constexpr std::int64_t kVisionMaxFileBytes = 33'554'432;  // 32 MiB

// The four fixed limit sentences, in order.
const std::vector<std::string>& visionDiagnosticLimits();

// One compact JSON line with a trailing newline.
Result<std::string> encodeVisionDiagnostic(const visionDiagnostic& d);
Result<visionDiagnostic> decodeVisionDiagnostic(std::string_view text);

// Reads a local PNG or JPEG into an 8-bit grey picture (luma of premultiplied colours).
Result<GrayImage> visionReadLocal(const std::string& path);

// Strongest first (stable), cut to 2048.
std::vector<Keypoint> nov10RankFeatures(std::vector<Keypoint> kps);

Status runVisionDiagnosticContext(const CancelToken& ctx, const std::vector<std::string>& args, std::ostream& out);
Status runVisionDiagnostic(const std::vector<std::string>& args, std::ostream& out);

// The command-line mode. args are the arguments after the program name. Returns nullopt when the first
// argument is not exactly "--vision-analyze" (start-up goes on); otherwise runs it, writes the report to
// out or "Offline vision diagnostic failed: <message>" to err, and returns the process exit code: 0 on
// success, 1 on failure.
std::optional<int> runVisionAnalyze(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// Same run; true when the mode was recognised and handled.
bool handleVisionDiagnostic(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The page card's process-wide state.
std::pair<std::string, bool> visionDiagnosticUIStatus();
void visionDiagnosticCancel();
// (run number, context); run 0 means refused because a run still exists.
std::pair<std::uint64_t, CancelToken> visionDiagnosticBegin();
bool visionDiagnosticPublish(std::uint64_t run, const std::string& text);
std::string visionDiagnosticSummary(const visionDiagnostic& d);
// Starts a run on a background thread; wake is called (to repaint the control window) when its text
// became the card's status. Returns the run's task (invalid when refused).
Task visionDiagnosticStart(const std::string& path, std::function<void()> wake);
// Opens the file dialog through pickFile (title, filter name, filter pattern) and starts a run with the
// chosen path; an empty answer does nothing.
void visionDiagnosticPick(
    const std::function<std::string(const std::string& title, const std::string& filterName,
                                    const std::string& pattern)>& pickFile,
    std::function<void()> wake);

// Splits the status text into the card's lines: at every "\n", then pieces of at most 76 bytes.
std::vector<std::string> visionDiagnosticStatusLines(const std::string& status);

// One element the card adds to its page (the control window's widget record, reduced to what the card
// sets): kind 0 button, 2 label, 7 panel.
struct VisionCardWidget {
  int kind = 0;
  int id = 0;
  int l = 0, t = 0, r = 0, b = 0;
  std::string text;
  bool enabled = false;
  bool small = false;
  bool on = false;
};
// Lays the card out at (x, y) with width w; sc scales a 100 % length. Returns y + sc(252).
int visionDiagnosticLayout(int x, int y, int w, const std::function<int(int)>& sc,
                           const std::function<void(const VisionCardWidget&)>& add);

inline constexpr int kVisionPickButton = 7315;
inline constexpr int kVisionCancelButton = 7316;

// Test support: the card back to its first state (no run may be in flight).
void visionDiagnosticResetForTesting();

}  // namespace lw
