// Carrying a calibration over to a project that a detection run built from a camera photo: the decision
// refuses only what is certainly a different rig (another camera unit or camera, another camera or
// projector resolution), and a carried calibration is written beside the new project as a byte copy,
// with the previous project's wall scan, for the user to confirm when the new project opens.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "calibration/calib_file.h"

namespace lw {

// The camera name of an entry: the text after its first ": ", or the whole entry.
std::string rigCamName(const std::string& entry);

struct CarryDecision {
  bool yes = false;
  std::string message;  // empty when there is nothing to say
};
CarryDecision decideCarry(std::size_t pairs, bool blank, const calibFileV2* f, const std::string& camera,
                          const std::string& activeID, const std::map<std::string, std::string>& aliases,
                          std::int64_t camW, std::int64_t camH, std::int64_t projW, std::int64_t projH);

// The announcement of a carried calibration.
std::string carryWhy(const calibFileV2* f, bool scanCarried);

// True when the carry file was written; logs its own refusals and failures.
bool writeCarryFile(const std::filesystem::path& prevProject, const std::filesystem::path& newProject,
                    const std::string& camera, const std::string& activeID,
                    const std::map<std::string, std::string>& aliases, std::int64_t camW, std::int64_t camH,
                    std::int64_t projW, std::int64_t projH);

}  // namespace lw
