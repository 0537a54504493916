// Camera identity, profiles and capture modes: turns device paths into a stable camera identity, decides
// which listed camera is the remembered one, finds the same camera on a new USB port, moves its profile
// when the user confirms the move, answers whether a saved identity stands for the live camera, and
// ranks the capture modes a driver offers. Pure logic on texts, numbers and the settings' tables.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"

namespace lw {

// One listed camera: the display label (which may begin with its list number and ": ") and the device path.
struct camInfo {
  std::string Label;
  std::string SymLink;
};

// The display name of a camera entry: the part after the first ": ", or the whole entry.
std::string camName(const std::string& entry);

// The lower-case stable identity of a device path, or "" when the path carries none.
std::string parseCameraID(std::string_view path);

// 2 bound by identity, 1 by name, 0 not at all.
int cameraBind(const std::string& name, const std::string& id, const std::string& label, const std::string& path);

struct CameraRecall {
  int index = -1;
  int kind = 0;  // 2 identity, 1 name, 0 not found
  bool unverified = false;
  bool ambiguous = false;
  bool stampIdentity = false;
  std::string identity;
};
CameraRecall resolveCameraRecall(const std::string& name, const std::string& id, const std::vector<camInfo>& cams);

// The index of the one camera that looks like the remembered one on a new port; -1 none, -2 several.
int portMoveCandidate(const std::string& name, const std::string& id, const std::vector<camInfo>& cams,
                      const std::vector<std::string>& rejected);

struct ProfileMove {
  bool moved = false, written = false;
};
ProfileMove moveProfileOnRebind(std::map<std::string, camProfile>& table, const std::string& oldID,
                                const std::string& newID);
bool profileSeenNewer(const camProfile& a, const camProfile& b);
bool camIDAccepted(const std::string& saved, const std::string& live,
                   const std::map<std::string, std::string>& aliases);

struct LiveProfile {
  camProfile profile;
  bool found = false;
};
LiveProfile camProfileForLive(const std::string& live, const std::string& remembered,
                              const std::vector<std::string>& rejected,
                              const std::map<std::string, camProfile>& table);

// "", "flat-to-adopted" or "adopted-to-flat".
std::string lensConsistency(bool adopted, double savedK1, double savedK2, double newK1, double newK2);

// One capture mode the driver offers.
struct camModeOffer {
  int w = 0;
  int fps = 0;
  std::string sub;
};

bool camModeUsable(int width, int fps, std::string_view sub);
int camModeAnchor(const std::vector<int>& widths);
int camModeAnchorUsable(const std::vector<camModeOffer>& offers);
struct ProfileAnchor {
  int width = 0;
  bool saved = false;
};
ProfileAnchor camProfileAnchor(const std::vector<camModeOffer>& offers, int savedWidth);
long long camModeScore(int width, int anchor, int fps, int rank);

}  // namespace lw
