// The control socket's status record, the command table and the strict JSON checks of control requests.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/error.h"

namespace lw {

// Written as one JSON object in this member order; the members after `version` are left out when empty.
struct ctlStatus {
  bool CalibrationActive = false;
  bool Ok = false;
  long long Scene = 0;
  long long Scenes = 0;
  std::string Name;
  bool Paused = false;
  bool Black = false;
  std::string Version;
  bool ProjOpen = false;
  bool CamOpen = false;
  bool Calibrated = false;
  double CalibRMS = 0;
  std::string CalibStatus;
  double EstFPSRenderWork = 0;
  double FrameMs = 0;
  std::string Message;
  std::string Error;
};

// The record as compact JSON followed by a line feed.
std::string ctlStatusJSON(const ctlStatus& s);
// A record with only the message (and the version when given).
ctlStatus ctlMessage(std::string message, std::string version = "");

// The canonical command for a command text (trimmed, lower-cased, aliases resolved), or "".
std::string ctlNormalize(std::string_view command);
// The 16 canonical commands in the table's order.
const std::initializer_list<const char*>& ctlCommands();

// Exactly one JSON value with no repeated key in any object.
Status ctlJSONUnique(std::string_view data);
// ctlJSONUnique, then the value must be an object whose every key is exactly one of names.
Status ctlJSONExactFields(std::string_view data, std::initializer_list<std::string_view> names);

// The body of a command request.
struct ctlCommandBody {
  std::string Command;
  long long Scene = 0;
  std::string Mode;
};
// Decodes an already shape-checked body; a member of the wrong type fails.
Status ctlDecodeCommandBody(std::string_view data, ctlCommandBody& out);

}  // namespace lw
