#include "calibration/carry_file.h"

#include "base/atomic_file.h"
#include "base/format.h"
#include "base/json_record.h"
#include "base/log.h"
#include "calibration/last_good.h"
#include "calibration/side_files.h"
#include "camera/camera_identity.h"
#include "project/project_fields.h"
#include "project/project_json.h"

namespace lw {

namespace fs = std::filesystem;

std::string rigCamName(const std::string& entry) { return camName(entry); }

CarryDecision decideCarry(std::size_t pairs, bool blank, const calibFileV2* f, const std::string& camera,
                          const std::string& activeID, const std::map<std::string, std::string>& aliases,
                          std::int64_t camW, std::int64_t camH, std::int64_t projW, std::int64_t projH) {
  if (blank) return {false, "The previous map's calibration was reset - run Auto align on this new map."};
  if (pairs == 0) return {};
  if (!f) return {true, {}};
  const bool idKnown = !f->CamID.empty() && !activeID.empty();
  const bool accepted = camIDAccepted(f->CamID, activeID, aliases);
  if (idKnown && !accepted) {
    return {false, "The previous map's calibration was measured with a different camera (the device id differs - "
                   "another unit or a different USB port) - calibration needed: run Auto align."};
  }
  const std::string now = rigCamName(camera);
  if (!f->Cam.empty() && !now.empty() && rigCamName(f->Cam) != now && (f->CamID.empty() || !accepted)) {
    return {false, format("The previous map's calibration was measured with a different camera (%q, now %q) - "
                          "calibration needed: run Auto align.",
                          f->Cam, now)};
  }
  if (f->CamRes[0] > 0 && camW > 0 && (f->CamRes[0] != camW || f->CamRes[1] != camH)) {
    return {false, format("The previous map's calibration was measured at camera resolution %dx%d, now %dx%d - "
                          "calibration needed: run Auto align.",
                          f->CamRes[0], f->CamRes[1], camW, camH)};
  }
  if (f->ProjRes[0] > 0 && projW > 0 && (f->ProjRes[0] != projW || f->ProjRes[1] != projH)) {
    return {false, format("The previous map's calibration was measured at %dx%d but the projector is now %dx%d - "
                          "calibration needed: run Auto align.",
                          f->ProjRes[0], f->ProjRes[1], projW, projH)};
  }
  return {true, {}};
}

std::string carryWhy(const calibFileV2* f, bool scanCarried) {
  const std::string scan = scanCarried ? " and the wall scan" : "";
  if (!f) {
    return format("Carried your calibration%s from the previous map as a candidate (saved before tracking details). "
                  "Confirm it when the map loads - or run Auto align to measure fresh.",
                  scan);
  }
  const std::string measured = f->At > 0 ? ", measured " + calibDateText(f->At) : "";
  const std::string hold =
      f->HoldN > 0 ? format(", holdout error %.1f px over %d extra dots", f->HoldRMS, f->HoldN) : "";
  const std::string tracking = f->Cam.empty() ? " (saved before camera tracking)" : "";
  return format("Carried your calibration%s from the previous map as a candidate%s%s%s - confirm it when the map "
                "loads. Same-name hardware is not proof the rig is unchanged; if you moved anything, run Auto align "
                "instead.",
                scan, measured, hold, tracking);
}

bool writeCarryFile(const fs::path& prevProject, const fs::path& newProject, const std::string& camera,
                    const std::string& activeID, const std::map<std::string, std::string>& aliases, std::int64_t camW,
                    std::int64_t camH, std::int64_t projW, std::int64_t projH) {
  if (prevProject.empty() || prevProject == newProject) return false;
  auto bytes = readFileBytes(calibPath(prevProject));
  if (!bytes) return false;
  auto r = readCalibFile(*bytes);
  if (!r) return false;
  const calibFileV2* f = r->record ? &*r->record : nullptr;
  const CarryDecision d = decideCarry(r->pairs.size(), r->blank, f, camera, activeID, aliases, camW, camH, projW, projH);
  if (!d.yes) {
    if (!d.message.empty()) logf("%s", d.message);
    return false;
  }
  if (Status st = writeFileAtomic(carryPath(newProject), *bytes); !st) {
    logf("Could not carry the calibration (%v) - run Auto align on this map.", st.error());
    return false;
  }
  bool scanCarried = false;
  if (auto prev = readFileBytes(prevProject)) {
    if (auto p = decodeProject(*prev); p && p->scan) {
      auto enc = json::marshal(*p->scan);
      scanCarried = enc && writeFileAtomic(carryScanPath(newProject), *enc);
    }
  }
  logf("%s", carryWhy(f, scanCarried));
  return true;
}

}  // namespace lw
