#include "ui/drop_choices.h"

#include <map>
#include <memory>

#include "ai/ai_provider.h"
#include "audio/beat_factor.h"
#include "base/format.h"
#include "base/log.h"
#include "base/protected_keys.h"
#include "base/settings.h"
#include "effects/browser/season_keys.h"
#include "render/player.h"
#include "show/show_themes.h"
#include "ui/command_dispatch.h"
#include "ui/small_actions.h"
#include "ui/theme.h"
#include "ui/ui_services.h"

namespace lw {

namespace {

using Table = std::vector<std::pair<std::string, std::string>>;

// The drop-downs whose choice another subsystem carries out, with the name its absence is logged under.
const std::map<long long, const char*>& featureNames() {
  static const std::map<long long, const char*> m{
      {104, "Projector display"}, {836, "Projector display"}, {110, "Projects"},        {529, "Camera choice"},
      {838, "Camera choice"},     {538, "Scene editor"},      {539, "Scene editor"},    {540, "Scene editor"},
      {1958, "Scene editor"},     {1959, "Scene editor"},     {1960, "Scene editor"},   {1961, "Scene editor"},
      {595, "AI Studio"},         {596, "AI Studio"},         {603, "Outline editor"},  {604, "Outline editor"},
      {630, "Microphone"},        {631, "Beats per scene"},   {632, "Timeline"},        {633, "Timeline"},
      {634, "Timeline"},          {665, "Timeline"},          {797, "Timeline"},        {800, "Timeline"},
      {801, "Timeline"},          {802, "Timeline"},          {805, "Timeline"},        {641, "Show designer"},
      {642, "Show designer"},     {646, "Music sync"},        {807, "Picture library"}, {860, "AI video"},
      {861, "AI video"},          {2614, "Outline history"},  {18706, "Show export"},   {18707, "Show export"},
      {18714, "Show export"}};
  return m;
}

void runAction(long long id, int item) {
  const auto& actions = uiServices().choices.actions;
  if (auto it = actions.find(id); it != actions.end() && it->second) {
    it->second(item);
    return;
  }
  auto n = featureNames().find(id);
  logNotAvailable(n == featureNames().end() ? "Drop-down choices" : n->second);
}

int wrap(int a, std::size_t n) {
  const int m = static_cast<int>(n);
  return m <= 0 ? 0 : ((a % m) + m) % m;
}

void save(const std::function<void(nativeSettings&)>& change) { uiSettings().update(change); }

// A season-fitting list's entry a: its index in the full list, or -1 when a is outside the fitting list.
int fitting(int list, int a) {
  const auto& f = uiServices().choices.seasonIndices;
  if (!f) return -1;
  const std::vector<int> idx = f(list);
  return a >= 0 && a < static_cast<int>(idx.size()) ? idx[static_cast<std::size_t>(a)] : -1;
}

Table tableOr(const std::function<Table()>& f, Table dflt) { return f ? f() : std::move(dflt); }

void stopSidecarAndRefresh() {
  const UiServices::Choices& c = uiServices().choices;
  if (c.stopDetectionSidecar) c.stopDetectionSidecar();
  if (c.localStatusRefresh) c.localStatusRefresh(true);
}

void pickSeason(int a) {
  DropChoiceState& st = dropChoices();
  if (a >= 0 && a < kSeasonCount) {
    const std::string key = seasonKeys()[static_cast<std::size_t>(a)];
    save([&](nativeSettings& s) { s.Season = key; });
    logf("Season: %s - effect pickers and show suggestions now favour it. Assigned effects keep running either way.",
         seasonShownNames()[static_cast<std::size_t>(a)]);
    st.browserPage = 0;
    return;
  }
  if (a != kSeasonCount) return;
  const std::string season = uiSettings().read([](const nativeSettings& s) { return s.Season; });
  if (seasonBits(season) == 0) return;
  bool on = false;
  save([&](nativeSettings& s) {
    s.SeasonGeneral = !s.SeasonGeneral;
    on = s.SeasonGeneral;
  });
  logf("All-season effects in %s pickers: %s.", season, on ? "shown" : "hidden");
  st.browserPage = 0;
}

void pickPlaylistLoops(int a) {
  const auto& pf = uiServices().show.player;
  std::shared_ptr<Player> pl = pf ? pf() : nullptr;
  if (!pl || a < 0 || a >= 5) return;
  static constexpr int kLoops[5] = {0, 1, 2, 3, 5};
  static const char* const kText[5] = {"forever", "1 then lights out", "2 then lights out", "3 then lights out",
                                       "5 then lights out"};
  {
    std::lock_guard lock(pl->mu);
    if (!pl->P) return;
    pl->P->playlist.loop_n = kLoops[a];
  }
  logf("Playlist loops: %s.", kText[a]);
}

// The settings rows that take any item (indexed modulo their lists).
bool pickSetting(long long id, int a) {
  const UiServices::Choices& c = uiServices().choices;
  switch (id) {
    case 650: {
      const std::string t = nightStartTimes()[static_cast<std::size_t>(wrap(a, nightStartTimes().size()))];
      save([&](nativeSettings& s) { s.NightStart = t; });
      return true;
    }
    case 651: {
      const std::string t = nightStopTimes()[static_cast<std::size_t>(wrap(a, nightStopTimes().size()))];
      save([&](nativeSettings& s) { s.NightStop = t; });
      return true;
    }
    case 676: {
      const Table dets = tableOr(c.detectors, {});
      if (dets.empty()) {
        logNotAvailable("Detection AI model");
        return true;
      }
      const auto& d = dets[static_cast<std::size_t>(wrap(a, dets.size()))];
      save([&](nativeSettings& s) { s.Detector = d.first; });
      if (c.stopDetectionSidecar) c.stopDetectionSidecar();
      logf("Detection AI model: %s. It downloads on the next setup press if it is not here yet.", d.second);
      if (c.localStatusRefresh) c.localStatusRefresh(true);
      return true;
    }
    case 682: {
      const Table m = tableOr(c.maskers, {{"auto", "Auto (best installed)"},
                                         {"sam", "SAM"},
                                         {"mobile", "MobileSAMv2"},
                                         {"sam2t", "SAM 2 tiny"},
                                         {"sam2l", "SAM 2 large"}});
      const auto& e = m[static_cast<std::size_t>(wrap(a, m.size()))];
      save([&](nativeSettings& s) { s.Masker = e.first; });
      if (c.stopDetectionSidecar) c.stopDetectionSidecar();
      logf("Mask maker: %s. MobileSAMv2 downloads on the next setup press if it is not here yet.", e.second);
      if (c.localStatusRefresh) c.localStatusRefresh(true);
      return true;
    }
    case 683: {
      static const char* const kText[3] = {"Pickiness: lenient (more outlines)", "Pickiness: balanced (default)",
                                           "Pickiness: strict (fewer, surer)"};
      const int v = wrap(a, 3);
      save([&](nativeSettings& s) { s.Pick = v; });
      logf("Detection pickiness: %s.", kText[v]);
      return true;
    }
    case 692: save([&](nativeSettings& s) { s.SchedMin = autoTimeMinutes(a); }); return true;
    case 693: save([&](nativeSettings& s) { s.ThemeMode = wrap(a, 5); }); return true;
    case 694: save([&](nativeSettings& s) { s.CurfewMin = autoCurfewMinutes(a); }); return true;
    case 742: {
      const int v = wrap(a, std::size(kSkinNames));
      save([&](nativeSettings& s) { s.Skin = v; });
      applySkin(v);
      logf("Skin: %s.", std::string(kSkinNames[v]).substr(6));
      return true;
    }
    case 790: {
      static constexpr int kSec[4] = {0, 30, 60, 300};
      static const char* const kText[4] = {"off", "a frame every 30 seconds", "a frame every minute",
                                           "a frame every 5 minutes"};
      const int v = wrap(a, 4);
      save([&](nativeSettings& s) { s.TimelapseSec = kSec[v]; });
      logf("Timelapse: %s.", kText[v]);
      return true;
    }
    case 808: {
      const int v = wrap(a, 3);
      save([&](nativeSettings& s) { s.PersonGate = v; });
      if (v != 0 && c.personGateEnsure) c.personGateEnsure();
      return true;
    }
    default: return false;
  }
}

// The AI and timing settings rows.
bool pickSetting2(long long id, int a) {
  const UiServices::Choices& c = uiServices().choices;
  switch (id) {
    case 857: {
      if (a < 0 || a >= 3) return true;
      static const char* const kKey[3] = {"", "calm", "hot"};
      static const char* const kText[3] = {"Normal", "Calm (only big hits)", "Hot (catches most hits)"};
      save([&](nativeSettings& s) { s.BeatSens = kKey[a]; });
      setBeatFactor(beatSensFactor(kKey[a]));
      logf("Beat sensitivity: %s.", kText[a]);
      return true;
    }
    case 870: {
      static const char* const kKey[3] = {"razido", "local", "openrouter"};
      const std::string p = kKey[wrap(a, 3)];
      save([&](nativeSettings& s) { s.AIProvider = p; });
      logf("AI helper provider: %s. Detection and calibration are unchanged.", aiProviderDisplay(p).first);
      return true;
    }
    case 872: {
      if (a == 0) {
        save([](nativeSettings& s) { s.ORModel.clear(); });
        logf("OpenRouter model: auto-pick the best working free model.");
        return true;
      }
      const std::vector<std::string> names = c.orModelNames ? c.orModelNames() : std::vector<std::string>{};
      if (names.empty()) {
        logNotAvailable("OpenRouter model list");
        return true;
      }
      const std::string m = names[static_cast<std::size_t>(wrap(a - 1, names.size()))];
      save([&](nativeSettings& s) { s.ORModel = m; });
      logf("OpenRouter model: %s (free).", m);
      return true;
    }
    case 885: {
      static const char* const kKey[5] = {"", "dav2", "dav2m", "moge2", "dpro"};
      static const char* const kText[5] = {"DA3 Small", "Depth Anything V2 Small", "Depth Anything V2 Metric Indoor",
                                           "MoGe-2 ViT-L", "Depth Pro"};
      const int v = wrap(a, 5);
      save([&](nativeSettings& s) { s.DepthModel = kKey[v]; });
      if (c.stopDetectionSidecar) c.stopDetectionSidecar();
      logf("Depth model: %s. It downloads and self-tests on the next Detect or detection-setup press.", kText[v]);
      return true;
    }
    case 1955: {
      const int v = autoCurfewMinutes(a);
      save([&](nativeSettings& s) {
        s.BedtimeMin = v;
        s.BedtimeLast.clear();
      });
      return true;
    }
    case 2602: {
      const Table t = tableOr(c.outlineThemes, {{"halloween", "Theme: Halloween"},
                                                {"christmas", "Theme: Christmas"},
                                                {"calm", "Theme: Calm"},
                                                {"party", "Theme: Party"}});
      const auto& e = t[static_cast<std::size_t>(wrap(a, t.size()))];
      save([&](nativeSettings& s) { s.OutlineTheme = e.first; });
      std::string label = e.second;
      if (label.starts_with("Theme: ")) label.erase(0, 7);
      logf("Auto outline theme: %s - the next Auto outline picks each object's look from it (your hand-picked looks "
           "are kept).",
           label);
      return true;
    }
    case 2604: {
      const int v = wrap(a, 5) + 1;
      save([&](nativeSettings& s) { s.OutlineFrames = v; });
      logf("Auto outline frames: %d (more frames = steadier outlines, a few seconds longer).", v);
      return true;
    }
    default: return false;
  }
}

}  // namespace

DropChoiceState& dropChoices() {
  static DropChoiceState s;
  return s;
}

void resetDropChoicesForTesting() { dropChoices() = DropChoiceState{}; }

void pickDrop(long long id, int a) {
  for (const auto& pick : uiServices().choices.pagePicks) {
    if (pick && pick(id, a)) return;
  }
  DropChoiceState& st = dropChoices();
  if (pickSetting(id, a) || pickSetting2(id, a)) return;
  switch (id) {
    case 524:
    case 640:
    case 652: {
      const int list = id == 524 ? 0 : id == 640 ? 2 : 3;
      if (!uiServices().choices.seasonIndices) {
        logNotAvailable("Show suggestions");
        return;
      }
      const int index = fitting(list, a);
      if (index < 0) return;
      (id == 524 ? st.showPreset : id == 640 ? st.showTheme : st.readyShow) = index;
      return;
    }
    case 596: {
      const int index = fitting(1, a);
      if (index >= 0) runAction(596, index);
      return;
    }
    case 574: st.localPictureStyle = a; return;
    case 585: setPlace(a == 1); return;
    case 594:
      st.browserCategory = a;
      st.browserPage = 0;
      return;
    case 609: pickSeason(a); return;
    case 731: pickPlaylistLoops(a); return;
    case 8866:
      if (a >= 0) st.setupSnapshot = a;
      return;
    default: break;
  }
  if (featureNames().contains(id)) runAction(id, a);
}

void registerDropClickCommands() {
  registerCommand(635, "Show-night mode", [] {
    const UiServices::Choices& c = uiServices().choices;
    flipSlot(c.kioskOn, c.kioskSet, "Show-night mode");
  });
  registerCommand(796, "Control socket token",
                  [] { runSlot(uiServices().choices.keepTokenToggle, "Control socket token"); });
  registerCommand(806, "Show photo", [] {
    if (!uiServices().choices.armShowPhoto) {
      logNotAvailable("Show photo");
      return;
    }
    uiServices().choices.armShowPhoto();
    logf("Saving a photo of the show...");
  });
  registerCommand(907, "OpenRouter free for everything", [] {
    const UiServices::Choices& c = uiServices().choices;
    const nativeSettings cur = uiSettings().get();
    const std::string eff = c.effectiveAIProvider ? c.effectiveAIProvider() : cur.AIProvider;
    if (eff == "openrouter" && cur.ORModel.empty()) {
      save([](nativeSettings& s) { s.AIProvider = "local"; });
      logf("OpenRouter free for everything: OFF - the AI helpers run on this PC (free, offline). Depth maps and dense "
           "masks stay local either way.");
      return;
    }
    save([](nativeSettings& s) {
      s.AIProvider = "openrouter";
      s.ORModel.clear();
    });
    logf("OpenRouter free for everything it can cover: ON - chat, vision helpers and Detect's online path use "
         "auto-picked FREE OpenRouter models (hard-coded free-only; anything that could cost money asks first). Depth "
         "maps and dense masks stay local - no free online model returns those.");
    if (orLoadKey().empty()) {
      logf("OpenRouter: no key is saved yet. Press \"Set OpenRouter key\" above (free keys come from the OpenRouter "
           "keys page), then Test connection.");
    }
  });
  registerCommand(798, "Timeline titles");
  registerCommand(799, "Timeline titles");
  registerCommand(803, "Timeline looks");
  registerCommand(865, "AI video");
}

}  // namespace lw
