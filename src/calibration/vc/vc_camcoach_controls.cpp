// Mode choice, single control locks with read-back, and the snapshot and restore of a camera's controls.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/format.h"
#include "calibration/vc/vc_camcoach.h"

namespace lw {

namespace {

std::size_t uz(std::int64_t i) { return static_cast<std::size_t>(i); }

int formatRank(const std::string& f) {
  std::string u = f;
  for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (u == "MJPG") return 0;
  if (u == "NV12") return 1;
  if (u == "YUY2") return 2;
  return -1;
}

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n\v\f");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n\v\f");
  return s.substr(b, e - b + 1);
}

}  // namespace

vcModePick vcPickModes(const std::vector<vcCamMode>& modes) {
  vcModePick p;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const vcCamMode& m = modes[i];
    p.Log.push_back(format("mode %d: %dx%d @ %.0f fps %s%s", i, m.W, m.H, m.FPS, m.Format,
                           m.Emulated ? " (emulated: reported and delivered disagree; never chosen)" : ""));
  }
  auto better = [&](std::int64_t cand, std::int64_t best) {
    if (best < 0) return true;
    const vcCamMode& a = modes[uz(cand)];
    const vcCamMode& b = modes[uz(best)];
    const std::int64_t pa = a.W * a.H, pb = b.W * b.H;
    if (pa != pb) return pa > pb;
    return formatRank(a.Format) > formatRank(b.Format);
  };
  for (std::size_t i = 0; i < modes.size(); ++i) {
    const vcCamMode& m = modes[i];
    if (m.Emulated || formatRank(m.Format) < 0) continue;
    const auto k = static_cast<std::int64_t>(i);
    if (m.FPS >= 4.999999 && better(k, p.Meas)) p.Meas = k;
    if (m.FPS >= 29.999999 && m.H <= 1080 && better(k, p.Live)) p.Live = k;
  }
  if (p.Live < 0) p.Live = p.Meas;
  if (p.Meas >= 0) p.Log.push_back(format("measurement mode: %d", p.Meas));
  if (p.Live >= 0) p.Log.push_back(format("live mode: %d", p.Live));
  return p;
}

vcCtlLog vcLockControl(vcRig& rig, vcCtl c, std::int64_t want, const std::string& note) {
  vcCtlLog line;
  line.Ctl = std::string(vcCtlString(c));
  line.Want = want;
  line.Note = note;
  const Status st = rig.SetControl(c, want, true);
  const vcCtlInfo e = rig.Cam().Ctl[uz(c)];
  line.Read = e.Value;
  line.Auto = e.Auto;
  if ((!st && errorIs(st.error(), vcErrNotOffered)) || !e.Offered) {
    line.Status = "not offered";
  } else if (!st && errorIs(st.error(), vcErrRefused)) {
    line.Status = "refused";
  } else if (!st) {
    line.Status = "refused";
    line.Note = trimmed(note + " " + st.error().message());
  } else if (e.Auto) {
    line.Status = "refused";
    line.Note = trimmed(note + " (read back as auto)");
  } else {
    line.Status = "locked";
    if (e.Value != want && (e.Step < 2 || std::llabs(e.Value - want) > e.Step)) {
      line.Note = trimmed(format("%s (read back %d)", note, e.Value));
    }
  }
  return line;
}

vcRestoreBlock vcSnapshotControls(vcRig& rig) {
  const vcCamCaps caps = rig.Cam();
  vcRestoreBlock b;
  b.Mode = caps.Mode;
  b.Ctl = caps.Ctl;
  if (vcRawSnapshot* raw = vcAsRawSnapshot(rig)) {
    b.Raw = raw->RawControls();
    b.Identity = raw->RestoreIdentity();
  }
  return b;
}

std::vector<Error> vcRestoreControls(vcRig& rig, const vcRestoreBlock& block) {
  if (std::none_of(block.Ctl.begin(), block.Ctl.end(), [](const vcCtlInfo& c) { return c.Offered; })) return {};
  vcRawSnapshot* snap = vcAsRawSnapshot(rig);
  if (snap && (!block.Raw || block.Identity.empty() || snap->RestoreIdentity() != block.Identity)) {
    return {Error("raw camera recovery is missing or belongs to a different/anonymous camera; original record retained")};
  }
  vcRawRig* rawRig = vcAsRawRig(rig);
  std::vector<Error> errs;
  for (int i = 0; i < vcCtlCount; ++i) {
    const auto c = static_cast<vcCtl>(i);
    const vcCtlInfo& e = block.Ctl[uz(i)];
    if (!e.Offered) continue;
    const std::string name(vcCtlString(c));
    const bool haveRaw = block.Raw && (*block.Raw)[uz(i)].Offered;
    if (snap && !haveRaw) {
      errs.push_back(Error(format("%s: original raw control state missing; normalized fallback refused", name)));
      continue;
    }
    Status st;
    if (haveRaw && rawRig) {
      const vcRawCtl& r = (*block.Raw)[uz(i)];
      st = rawRig->SetControlRaw(c, r.Value, r.Flags);
    } else if (e.Auto && e.AutoCapable) {
      st = rig.SetControl(c, e.Value, false);
    } else if (e.ManualCapable) {
      st = rig.SetControl(c, e.Value, true);
    }
    if (!st) errs.push_back(errorf("%s: %w", name, st.error()));
  }
  return errs;
}

}  // namespace lw
