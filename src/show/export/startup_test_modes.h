// Start-up test hooks for automated runs without a person at the control window, read from the
// environment at the very end of start-up: LW_SEED_DEMO_SURFACE seeds the live player with a synthetic
// one-wall project; LW_EXPORT_TEST exports a synthetic show to MP4 and ends the process with a result code.
// Rendering and export inspection only: nothing is saved into a project file.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace lw {

class Player;
struct Project;

// Result codes of the export test.
inline constexpr int kExportTestOK = 0;
inline constexpr int kExportTestSetup = 2;     // FFmpeg setup failed, or the output folder cannot be made
inline constexpr int kExportTestRender = 3;    // rendering failed
inline constexpr int kExportTestNoFrames = 4;  // no frame was rendered
inline constexpr int kExportTestEncode = 5;    // encoding failed

// The synthetic one-wall project at w x h: a manual full-frame map, one wall surface and two scenes (embers,
// then fog) of the given ids, names and seconds.
struct SyntheticScene {
  std::string id, name;
  double seconds = 0;
};
std::shared_ptr<Project> syntheticOneWallProject(int w, int h, const SyntheticScene& first,
                                                 const SyntheticScene& second);

// Gives the live player the 640x360 synthetic project (not saved) and sets it to play once.
void seedDemoSurface(Player& live, const std::filesystem::path& contentDir);

// Exports the 128x72 synthetic show at 5 fps to export-test.mp4 in outDir and answers the result code.
int exportBootTest(const std::filesystem::path& outDir, const std::filesystem::path& contentDir);
// The same, then ends the process with the code (no shutdown of the control window runs).
[[noreturn]] void runExportBootTest(const std::string& outDir, const std::filesystem::path& contentDir);

// STAND-IN until the Day-of-the-Dead scene builder and its content pack exist: returns without rendering,
// writing or ending the process.
void runDDMVisualTest(const std::string& outDir);

}  // namespace lw
