#include "ui/keyboard.h"

#include <cstdint>

#include "ai/api_key_entry.h"
#include "base/log.h"
#include "base/protected_keys.h"
#include "platform/window_system.h"
#include "render/player.h"
#include "render/renderer.h"
#include "ui/page_registry.h"
#include "ui/ui_services.h"

namespace lw {

namespace {

constexpr int kEsc = 27, kBackspace = 8, kCtrlV = 22;

void call(const std::function<void()>& f) {
  if (f) f();
}

template <class F, class D>
auto slot(const F& f, D dflt) -> decltype(f()) {
  return f ? f() : dflt;
}

bool printable(int ch) { return ch >= 32 && ch <= 126; }

// A "HH:MM" start time: Backspace drops the last character, else Esc clears, else a digit or ':' is
// appended while shorter than 5.
void typeTime(std::string& t, int ch) {
  if (ch == kBackspace && !t.empty()) {
    t.pop_back();
  } else if (ch == kEsc) {
    t.clear();
  } else if (((ch >= '0' && ch <= '9') || ch == ':') && t.size() < 5) {
    t += static_cast<char>(ch);
  }
}

// Free words up to limit bytes of printable ASCII.
void typeWords(std::string& t, int ch, std::size_t limit) {
  if (ch == kBackspace) {
    if (!t.empty()) t.pop_back();
  } else if (ch == kEsc) {
    t.clear();
  } else if (printable(ch) && t.size() < limit) {
    t += static_cast<char>(ch);
  }
}

std::string clipboard() {
  const auto& f = uiServices().keys.clipboard;
  return f ? f() : windowSystem().clipboardText();
}

Status saveKey(std::string_view name, std::string_view text) { return dpapiSaveKey(name, text); }

// What the Space key ends on the projector: 1 a physics effect preview, 2 a scene preview, 0 nothing.
int spacePreview() {
  const auto& pf = uiServices().show.player;
  std::shared_ptr<Player> pl = pf ? pf() : nullptr;
  if (!pl) return 0;
  std::shared_ptr<Renderer> r;
  {
    std::lock_guard lock(pl->mu);
    r = pl->R;
  }
  if (!r) return 0;
  int what = 0;
  {
    std::lock_guard lock(r->spatialOutputMu);
    if (!r->physPreview.id.empty()) {
      what = 1;
    } else if (!r->scenePreview.assigns.empty()) {
      what = 2;
    }
  }
  if (what == 1) {
    r->SetPhysPreview(Assign{});
  } else if (what == 2) {
    std::string owner;
    {
      std::lock_guard lock(r->spatialOutputMu);
      owner = r->scenePreview.owner;
    }
    r->SetScenePreviewLeased(owner, {});
  }
  return what;
}

// A character typed on the AI Studio page; true when it went to a field (always).
bool aiStudioChar(int ch) {
  const UiServices::Keys& k = uiServices().keys;
  const int video = slot(k.aiVideoTyping, 0);
  if (video != 0) {
    if (k.aiVideoKey) {
      k.aiVideoKey(video, ch);
    } else {
      logNotAvailable("AI video");
    }
    return true;
  }
  if (keyMode() == 9) {
    if (!k.typeCity) {
      logNotAvailable("Location");
      keyMode() = 0;
      return true;
    }
    auto [text, finished] = k.typeCity(ch);
    if (finished) {
      keyMode() = 0;
      if (!text.empty()) {
        logf("Location: looking up %q...", text);
        if (k.geocodeCity) k.geocodeCity(text);
      }
    }
    return true;
  }
  if (keyMode() != 0) {
    typeAPIKey(ch, saveKey, clipboard);
    return true;
  }
  TypedFields& f = typedFields();
  if (f.studioTyping) {
    if (ch == kBackspace) {
      if (!f.studioSearch.empty()) f.studioSearch.pop_back();
    } else if (ch == kEsc) {
      f.studioSearch.clear();
      f.studioTyping = false;
    } else if (printable(ch) && f.studioSearch.size() < 40) {
      f.studioSearch += static_cast<char>(ch);
      f.studioPage = 0;
    }
    return true;
  }
  StudioStyleWords& st = studioStyleWords();
  std::lock_guard lock(st.mu);
  typeWords(st.words, ch, 160);
  return true;
}

}  // namespace

TypedFields& typedFields() {
  static TypedFields f;
  return f;
}

StudioStyleWords& studioStyleWords() {
  static StudioStyleWords w;
  return w;
}

void resetTypedFieldsForTesting() {
  typedFields() = TypedFields{};
  std::lock_guard lock(studioStyleWords().mu);
  studioStyleWords().words.clear();
}

bool effectBrowserArrowSafe(uiState& s) {
  const UiServices::Keys& k = uiServices().keys;
  if (keyMode() != 0 || typedFields().effectsTyping) return false;
  if (slot(k.timelineTitleEditing, false) || slot(k.aiVideoTyping, 0) != 0) return false;
  if (slot(k.outlineDrawMode, false) || slot(k.outlineGesture, false)) return false;
  std::int64_t drop = 0;
  {
    std::lock_guard g(s.mu);
    drop = s.dropOpen;
  }
  return drop == 0;
}

bool controlKeyDown(uiState& s, int vk, unsigned mods, bool repeat, const MouseHost& h) {
  const UiServices::Keys& k = uiServices().keys;
  const bool ctrlAlt = (mods & (mods::Control | mods::Alt)) != 0, shift = (mods & mods::Shift) != 0;
  const bool arrow = vk == key::Left || vk == key::Right;
  if (arrow && !ctrlAlt && k.libraryCycle && effectBrowserArrowSafe(s) && k.libraryCycle(vk, repeat)) return true;
  if (s.page == kPageEffects && !ctrlAlt && effectBrowserArrowSafe(s) &&
      (vk == key::Space || arrow || vk == 'X' || vk == key::Slash)) {
    if (vk == key::Slash) {
      typedFields().effectsTyping = true;
      typedFields().swallowSlash = true;
    } else if (repeat) {
      // An auto-repeated key is taken but neither marks nor steps.
    } else if (k.effectBrowserKey) {
      k.effectBrowserKey(vk);
    } else {
      logNotAvailable("Effect browser");
    }
    call(h.repaint);
    return true;
  }
  if (vk == key::Escape && previewFullScreen().exchange(false)) {
    call(h.relayout);
    call(h.repaint);
    return true;
  }
  if (vk >= key::Left && vk <= key::Down && s.page == kPageOutline && !slot(k.outlineDrawMode, false) &&
      !slot(k.outlineGesture, false) && keyMode() == 0 && !slot(k.timelineTitleEditing, false)) {
    static constexpr int kDx[4] = {-1, 0, 1, 0}, kDy[4] = {0, -1, 0, 1};
    if (k.outlineNudge) {
      k.outlineNudge(kDx[vk - key::Left], kDy[vk - key::Left], shift);
    } else {
      logNotAvailable("Outline editor");
    }
    call(h.repaint);
    return true;
  }
  if (arrow && effectBrowserArrowSafe(s) && k.previewStepper) {
    if (std::function<void(int)> step = k.previewStepper(s.page)) {
      step(vk == key::Left ? -1 : 1);
      call(h.repaint);
      return true;
    }
  }
  if (vk == key::Space && effectBrowserArrowSafe(s) && spacePreview() != 0) {
    call(h.repaint);
    return true;
  }
  if (vk == key::Insert && keyMode() >= 1 && keyMode() <= 3 && shift) {
    pasteKeyFromClipboard(clipboard);
    call(h.repaint);
    return true;
  }
  return false;
}

void controlChar(uiState& s, int ch, const MouseHost& h) {
  const UiServices::Keys& k = uiServices().keys;
  TypedFields& f = typedFields();
  if (slot(uiServices().notices.setupNaming, false)) {
    if (k.setupNameKey) {
      k.setupNameKey(ch);
    } else {
      logNotAvailable("Named setups");
    }
    call(h.repaint);
    return;
  }
  switch (s.page) {
    case kPageTimeline:
      if (slot(k.timelineTitleEditing, false)) {
        if (k.timelineTitleKey) k.timelineTitleKey(ch);
      } else {
        typeTime(f.showStart, ch);
      }
      call(h.repaint);
      return;
    case kPageAutomation:
      typeTime(f.extraStart, ch);
      call(h.repaint);
      return;
    case kPageDetect:
      typeWords(f.facadeWords, ch, 200);
      call(h.repaint);
      return;
    case kPageAIStudio:
      if (aiStudioChar(ch)) call(h.repaint);
      return;
    default: break;
  }
  // The settings page's key rows share the key field with the AI Studio page.
  if (s.page == kPageSettings && keyMode() >= 1 && keyMode() <= 3) {
    typeAPIKey(ch, saveKey, clipboard);
    call(h.repaint);
    return;
  }
  if (s.page != kPageEffects || !f.effectsTyping) return;
  if (f.swallowSlash) {
    f.swallowSlash = false;
    if (ch == '/') return;
  }
  if (ch == kEsc) {
    f.effectsTyping = false;
    return;
  }
  if (ch == kBackspace && !f.effectsSearch.empty()) {
    f.effectsSearch.pop_back();
  } else if (ch != kBackspace && printable(ch) && f.effectsSearch.size() < 30) {
    f.effectsSearch += static_cast<char>(ch);
  } else {
    return;
  }
  f.effectsPage = 0;
  call(h.repaint);
}

int keyCharCode(int vk, unsigned mods) {
  if (vk == key::Backspace || vk == key::Enter || vk == key::Escape) return vk;
  if (vk == 'V' && (mods & mods::Control) != 0) return kCtrlV;
  return 0;
}

void controlText(uiState& s, const std::string& text, const MouseHost& h) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > text.size()) len = 1;
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int j = 1; j < len; ++j) cp = (cp << 6) | (static_cast<unsigned char>(text[i + j]) & 0x3F);
    controlChar(s, static_cast<int>(cp), h);
    i += static_cast<std::size_t>(len);
  }
}

}  // namespace lw
