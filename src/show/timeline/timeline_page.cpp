#include "show/timeline/timeline_page.h"

#include <mutex>

#include "base/checked_cast.h"
#include "base/format.h"
#include "base/log.h"
#include "show/timeline/titles.h"

namespace lw {

namespace {

std::string minSec(double t) {
  const std::int64_t s = truncToI64(t);
  return format("%d:%02d", s / 60, s % 60);
}

// The player's current scene, or null; the caller holds pl.mu.
Scene* currentLocked(Player& pl) {
  const std::size_t i = pl.idx;
  if (!pl.P || i >= pl.P->sceneCount()) return nullptr;
  return &(*pl.P->scenes)[i];
}

void saved(const SaveScenes& save) {
  if (save) (void)save();
}

struct Option {
  std::string_view text;  // the stored text (text fields)
  double number;          // the stored number (number fields)
  std::string_view label;
};

// The options of each chooser, value and label.
std::vector<Option> optionsOf(TimelineChooser c) {
  auto fromChoices = [](std::span<const TimelineChoice> list) {
    std::vector<Option> out;
    for (const TimelineChoice& ch : list) out.push_back({ch.value, 0, ch.label});
    return out;
  };
  switch (c) {
    case TimelineChooser::Trans: return fromChoices(transChoices);
    case TimelineChooser::Ease: return fromChoices(easeChoices);
    case TimelineChooser::TitleAnim: return fromChoices(titleAnimChoices);
    case TimelineChooser::TitlePos: return fromChoices(titlePosChoices);
    case TimelineChooser::TitleColor: return fromChoices(titleColorChoices);
    case TimelineChooser::TransDur:
      return {{"", 0, "Show default"}, {"", 0.5, "Half a second"}, {"", 1, "1 second"}, {"", 1.5, "1.5 seconds"},
              {"", 2, "2 seconds"},    {"", 3, "3 seconds"},       {"", 4, "4 seconds"}};
    case TimelineChooser::Look:
      return {{"", 0, "No color look (default)"}, {"bw", 0, "Black & white"},   {"sepia", 0, "Old-photo sepia"},
              {"warm", 0, "Candlelight warm"},     {"cool", 0, "Moonlight cool"}, {"green", 0, "Haunted green"},
              {"ember", 0, "Firelight ember"}};
    case TimelineChooser::Dim:
      return {{"", 0, "Scene brightness: normal"}, {"", 0.3, "Scene brightness: 30%"},
              {"", 0.5, "Scene brightness: 50%"},   {"", 0.7, "Scene brightness: 70%"},
              {"", 1.3, "Scene brightness: 130%"},  {"", 1.6, "Scene brightness: 160%"}};
    case TimelineChooser::BeatLink:
      return {{"", 0, "Beats: use the show setting"}, {"", 8, "Change after 8 beats"},
              {"", 16, "Change after 16 beats"},      {"", 32, "Change after 32 beats"},
              {"", 64, "Change after 64 beats"}};
  }
  return {};
}

// The scene's text field of a chooser, or null for a number field.
std::string* textField(Scene& s, TimelineChooser c) {
  switch (c) {
    case TimelineChooser::Trans: return &s.trans;
    case TimelineChooser::Ease: return &s.ease;
    case TimelineChooser::Look: return &s.look;
    case TimelineChooser::TitleAnim: return &s.title_anim;
    case TimelineChooser::TitlePos: return &s.title_pos;
    case TimelineChooser::TitleColor: return &s.title_color;
    default: return nullptr;
  }
}

bool matches(Scene& s, TimelineChooser c, const Option& o) {
  if (c == TimelineChooser::Trans) return transKind(s.trans) == o.text;
  if (std::string* f = textField(s, c)) return *f == o.text;
  if (c == TimelineChooser::TransDur) return s.trans_dur == o.number;
  if (c == TimelineChooser::Dim) return s.dim == o.number;
  return static_cast<double>(s.beats_every) == o.number;
}

void store(Scene& s, TimelineChooser c, const Option& o) {
  if (c == TimelineChooser::Trans) {
    s.trans = o.text == "xfade" ? "" : std::string(o.text);
  } else if (std::string* f = textField(s, c)) {
    *f = std::string(o.text);
  } else if (c == TimelineChooser::TransDur) {
    s.trans_dur = o.number;
  } else if (c == TimelineChooser::Dim) {
    s.dim = o.number;
  } else {
    s.beats_every = truncToI64(o.number);
  }
}

void logChoice(const Scene& s, TimelineChooser c, const Option& o) {
  switch (c) {
    case TimelineChooser::Trans:
      return logf("Scene \"%s\" now hands over to the next scene with: %s.", s.name, std::string(o.label));
    case TimelineChooser::TransDur:
      if (o.number > 0) return logf("The hand-over out of \"%s\" now lasts %s.", s.name, std::string(o.label));
      return logf("The hand-over out of \"%s\" uses the show default length.", s.name);
    case TimelineChooser::Ease: return logf("Scene \"%s\" fade feel: %s.", s.name, std::string(o.label));
    case TimelineChooser::Look: return logf("Scene \"%s\" color look: %s.", s.name, std::string(o.label));
    case TimelineChooser::Dim:
    case TimelineChooser::TitleColor: return logf("Scene \"%s\": %s.", s.name, std::string(o.label));
    case TimelineChooser::TitleAnim: return logf("Scene \"%s\" title style: %s.", s.name, std::string(o.label));
    case TimelineChooser::TitlePos: return logf("Scene \"%s\" title position: %s.", s.name, std::string(o.label));
    case TimelineChooser::BeatLink:
      if (s.beats_every > 0) {
        return logf("Scene \"%s\" now changes after %d beats (needs the microphone on).", s.name, s.beats_every);
      }
      return logf("Scene \"%s\" uses the show-wide beat setting.", s.name);
  }
}

}  // namespace

std::vector<std::string> tlRows(Player& pl) {
  std::lock_guard lk(pl.mu);
  std::vector<std::string> rows;
  if (!pl.P || !pl.P->scenes) return rows;
  double total = 0;
  std::int64_t n = 0;
  for (const Scene& s : *pl.P->scenes) {
    std::string pos = "skip";
    if (!s.skip) {
      pos = minSec(total);
      total += s.duration;
    }
    std::string row = format("%d. %s  (%d s)  %s", ++n, s.name, truncToI64(s.duration), pos);
    if (!s.trans.empty() || s.trans_dur > 0) row += "  -> " + std::string(transName(s.trans));
    if (s.trans_dur > 0) row += format(" %.1fs", s.trans_dur);
    if (s.beats_every > 0) row += format("  beats:%d", s.beats_every);
    if (s.hold) row += "  [hold until GO]";
    rows.push_back(std::move(row));
  }
  if (n > 0) rows.push_back("Total show length: " + minSec(total));
  return rows;
}

std::pair<std::int64_t, std::int64_t> tlStripWindow(std::int64_t n, std::int64_t c, std::int64_t size) {
  if (size >= n) return {0, n};
  if (c < 0) c = 0;
  std::int64_t start = c - c % size;
  if (start + size > n) start = n - size;
  return {start, start + size};
}

std::string stripCaption(std::int64_t index, const std::string& name, bool skip, bool hold) {
  std::string s = format("%d. %s", index + 1, name);
  if (hold) s = "(hold) " + s;
  if (skip) s = "(skip) " + s;
  return s;
}

std::vector<std::string> tlChooserLabels(TimelineChooser c) {
  std::vector<std::string> out;
  for (const Option& o : optionsOf(c)) out.emplace_back(o.label);
  return out;
}

std::size_t tlChooserPos(Player& pl, TimelineChooser c) {
  const std::vector<Option> opts = optionsOf(c);
  std::lock_guard lk(pl.mu);
  Scene* s = currentLocked(pl);
  for (std::size_t i = 0; s != nullptr && i < opts.size(); ++i) {
    if (matches(*s, c, opts[i])) return i;
  }
  return 0;
}

void tlChoose(Player& pl, TimelineChooser c, std::int64_t k, const SaveScenes& save) {
  const std::vector<Option> opts = optionsOf(c);
  const auto n = static_cast<std::int64_t>(opts.size());
  const Option& o = opts[static_cast<std::size_t>(((k % n) + n) % n)];
  {
    std::lock_guard lk(pl.mu);
    if (Scene* s = currentLocked(pl)) {
      store(*s, c, o);
      pl.projectEditedLocked();
      logChoice(*s, c, o);
    }
  }
  saved(save);
}

void tlMove(Player& pl, std::int64_t step, const SaveScenes& save) {
  std::int64_t q = 0;
  {
    std::lock_guard lk(pl.mu);
    const auto n = static_cast<std::int64_t>(pl.P ? pl.P->sceneCount() : 0);
    const auto p = static_cast<std::int64_t>(pl.idx);
    q = p + step;
    if (p < 0 || p >= n || q < 0 || q >= n) return;
    std::swap((*pl.P->scenes)[static_cast<std::size_t>(p)], (*pl.P->scenes)[static_cast<std::size_t>(q)]);
    pl.idx = static_cast<std::size_t>(q);
    pl.projectEditedLocked();
  }
  saved(save);
  logf("Moved the scene to position %d.", q + 1);
}

void tlSkip(Player& pl, const SaveScenes& save) {
  {
    std::lock_guard lk(pl.mu);
    if (Scene* s = currentLocked(pl)) {
      s->skip = !s->skip;
      pl.projectEditedLocked();
      logf("Scene \"%s\" is now %s the automatic show.", s->name, s->skip ? "LEFT OUT of" : "IN");
    }
  }
  saved(save);
}

void tlHold(Player& pl, const SaveScenes& save) {
  {
    std::lock_guard lk(pl.mu);
    if (Scene* s = currentLocked(pl)) {
      s->hold = !s->hold;
      pl.projectEditedLocked();
      if (s->hold && pl.P->playlist.auto_ && !pl.pinned) {
        pl.pinned = pl.pinnedByCue = true;
      } else if (!s->hold && pl.pinnedByCue) {
        pl.pinned = pl.pinnedByCue = false;
      }
      logf("Scene \"%s\" %s.", s->name,
           s->hold ? "now HOLDS the automatic show until you press GO"
                   : "no longer holds - the show runs right through it");
    }
  }
  saved(save);
}

void tlOnce(Player& pl) {
  bool on = false;
  {
    std::lock_guard lk(pl.mu);
    on = pl.Once = !pl.Once;
  }
  logf("Run once: %s", on ? "ON. The show plays every enabled scene one time, then the lights go dark."
                          : "off. The show loops.");
}

void tlLookAll(Player& pl, const SaveScenes& save) {
  {
    std::lock_guard lk(pl.mu);
    if (Scene* cur = currentLocked(pl)) {
      const std::string look = cur->look;
      std::int64_t changed = 0;
      for (Scene& s : *pl.P->scenes) {
        if (s.look == look) continue;
        s.look = look;
        ++changed;
      }
      pl.projectEditedLocked();
      if (!look.empty()) logf("Color look %q now on every scene (%d updated).", look, changed);
      else logf("Color look cleared from every scene (%d updated).", changed);
    }
  }
  saved(save);
}

void tlTitleEditToggle(TitleTyping& ty, const SaveScenes& save) {
  const bool was = ty.editing;
  ty.editing = !was;
  if (was) {
    saved(save);
    logf("Scene title saved.");
  } else {
    logf("Type the title now - Enter or Esc finishes, Backspace deletes.");
  }
}

void tlTitleKey(Player& pl, TitleTyping& ty, int c, const SaveScenes& save) {
  {
    std::lock_guard lk(pl.mu);
    Scene* s = currentLocked(pl);
    if (c == 8) {
      if (s != nullptr && !s->title.empty()) s->title.pop_back();
    } else if (c == 27 || c == 13) {
      ty.editing = false;
    } else if (c >= 32 && c <= 126 && s != nullptr) {
      s->title = titleClean(s->title + static_cast<char>(c));
    }
    if (s != nullptr) pl.projectEditedLocked();
  }
  if (!ty.editing) {
    saved(save);
    logf("Scene title saved.");
  }
}

void tlTitleClear(Player& pl, TitleTyping& ty, const SaveScenes& save) {
  {
    std::lock_guard lk(pl.mu);
    if (Scene* s = currentLocked(pl)) {
      s->title.clear();
      pl.projectEditedLocked();
    }
  }
  ty.editing = false;
  saved(save);
  logf("Scene title removed.");
}

}  // namespace lw
