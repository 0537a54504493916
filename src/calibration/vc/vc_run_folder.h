// The calibration pipeline's run folder of a project, its advanced settings, and the calibration page's
// current run. The least form the project layer needs; the pipeline builds on it.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "base/error.h"
#include "base/json.h"

namespace lw {

// The project path without its extension, followed by ".vespercal".
std::filesystem::path vcVespercalDir(const std::filesystem::path& projectPath);

// The pipeline's advanced settings: a JSON object ("printed_board", "wall_distance_m" and the rest).
struct VcAdvanced {
  json::Value fields = json::Value::object();
  // Removes a member.
  void clear(std::string_view key);
};

// The project's advanced settings from its run folder; defaults (an empty object) when absent.
Result<VcAdvanced> vcLoadAdvanced(const std::filesystem::path& projectPath);
// Writes them into the project's run folder, creating it.
Status vcSaveAdvanced(const std::filesystem::path& projectPath, const VcAdvanced& adv);

// The calibration page's state: its lock and its current run (a run folder path; empty when none).
struct VcPageState {
  std::mutex mu;
  std::string run;
};
VcPageState& vcTabGet();

}  // namespace lw
