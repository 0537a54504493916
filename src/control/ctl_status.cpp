#include "control/ctl_status.h"

#include <algorithm>
#include <map>

#include "base/json.h"

namespace lw {

std::string ctlStatusJSON(const ctlStatus& s) {
  using json::Value;
  Value o = Value::object();
  o.add("calibration_active", Value::boolean(s.CalibrationActive));
  o.add("ok", Value::boolean(s.Ok));
  o.add("scene", Value::integer(s.Scene));
  o.add("scenes", Value::integer(s.Scenes));
  o.add("name", Value::string(s.Name));
  o.add("paused", Value::boolean(s.Paused));
  o.add("blackout", Value::boolean(s.Black));
  o.add("version", Value::string(s.Version));
  if (s.ProjOpen) o.add("projector_open", Value::boolean(true));
  if (s.CamOpen) o.add("camera_open", Value::boolean(true));
  if (s.Calibrated) o.add("calibrated", Value::boolean(true));
  if (s.CalibRMS != 0) o.add("calib_rms", Value::number(s.CalibRMS));
  if (!s.CalibStatus.empty()) o.add("calib_status", Value::string(s.CalibStatus));
  if (s.EstFPSRenderWork != 0) o.add("est_fps_render_work", Value::number(s.EstFPSRenderWork));
  if (s.FrameMs != 0) o.add("frame_ms", Value::number(s.FrameMs));
  if (!s.Message.empty()) o.add("message", Value::string(s.Message));
  if (!s.Error.empty()) o.add("error", Value::string(s.Error));
  auto text = json::write(o);
  if (!text) {
    // Only a non-finite measurement can fail; report the record without the measurements.
    ctlStatus c = s;
    c.CalibRMS = c.EstFPSRenderWork = c.FrameMs = 0;
    return ctlStatusJSON(c);
  }
  return *text + "\n";
}

ctlStatus ctlMessage(std::string message, std::string version) {
  ctlStatus s;
  s.Message = std::move(message);
  s.Version = std::move(version);
  return s;
}

namespace {

const std::map<std::string, std::string, std::less<>>& commandTable() {
  static const std::map<std::string, std::string, std::less<>> t = [] {
    std::map<std::string, std::string, std::less<>> m;
    auto add = [&](const char* canon, std::initializer_list<const char*> aliases) {
      m[canon] = canon;
      for (auto a : aliases) m[a] = canon;
    };
    add("next", {"skip", "forward"});
    add("prev", {"back", "previous"});
    add("play", {"resume", "unpause"});
    add("pause", {"hold"});
    add("black", {"blackout", "lightsout", "lights-out"});
    add("white", {"unblack", "lightson", "lights-on"});
    add("status", {"info", "state"});
    add("calibrate", {"calib", "quickcalib", "calib_start"});
    add("calibrate_super", {"supercalib", "super_calib"});
    add("calib_stop", {"stop_calib", "abort_calib"});
    add("calib_reset", {"reset_calib"});
    add("exposure_lock", {"cam_lock", "lock_exposure"});
    add("exposure_unlock", {"cam_unlock", "unlock_exposure"});
    add("projector_open", {"projector", "proj_open", "open_projector"});
    add("projector_close", {"proj_close", "close_projector"});
    return m;
  }();
  return t;
}

}  // namespace

const std::initializer_list<const char*>& ctlCommands() {
  static const std::initializer_list<const char*> list = {
      "status", "next", "prev", "play", "pause", "black", "white", "scene", "projector_open", "projector_close",
      "calibrate", "calibrate_super", "calib_stop", "calib_reset", "exposure_lock", "exposure_unlock"};
  return list;
}

std::string ctlNormalize(std::string_view command) {
  const char* ws = " \t\r\n\v\f";
  auto b = command.find_first_not_of(ws);
  if (b == std::string_view::npos) return "";
  auto e = command.find_last_not_of(ws);
  std::string s(command.substr(b, e - b + 1));
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  auto it = commandTable().find(s);
  return it == commandTable().end() ? "" : it->second;
}

Status ctlJSONUnique(std::string_view data) {
  json::ParseOptions opt;
  opt.strict = true;  // duplicate keys at any depth and trailing data are refused
  if (auto v = json::parse(data, opt); !v) return fail(v.error());
  return {};
}

Status ctlJSONExactFields(std::string_view data, std::initializer_list<std::string_view> names) {
  json::ParseOptions opt;
  opt.strict = true;
  auto v = json::parse(data, opt);
  if (!v) return fail(v.error());
  if (!v->isObject()) return fail("expected object");
  for (const auto& [k, _] : v->members()) {
    if (std::find(names.begin(), names.end(), k) == names.end()) return fail("unknown or case-aliased field");
  }
  return {};
}

Status ctlDecodeCommandBody(std::string_view data, ctlCommandBody& out) {
  json::ParseOptions opt;
  opt.strict = true;
  auto v = json::parse(data, opt);
  if (!v) return fail(v.error());
  if (!v->isObject()) return fail("expected object");
  for (const auto& [k, val] : v->members()) {
    if (val.isNull()) continue;  // null leaves the member as it is
    if (k == "command" || k == "mode") {
      if (!val.isString()) return fail("json: cannot unmarshal " + k + " of the wrong type");
      (k == "command" ? out.Command : out.Mode) = val.asString();
    } else if (k == "scene") {
      if (!val.isNumber()) return fail("json: cannot unmarshal scene of the wrong type");
      auto n = val.toInt();
      if (!n) return fail(n.error());
      out.Scene = *n;
    } else {
      return fail("json: unknown field");
    }
  }
  return {};
}

}  // namespace lw
