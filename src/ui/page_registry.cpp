#include "ui/page_registry.h"

#include <algorithm>
#include <set>

#include "ui/widget.h"

namespace lw {

namespace {

const std::vector<std::string> kBuiltinNames{
    "Guided setup", "Show", "Calibrate projector image", "Detect & AI create", "Scene look", "Content & system",
    "Local AI", "Effects", "AI Studio", "Outline editor", "Timeline & beat", "Auto Show", "Zadidu rodidezus",
    "Updates and logs", "Magic show", "Automation", "Tune & AI", "Photos", "Depth", "Scan", "House scan",
    "Camera test", "Settings", "3D model view", "Physics"};

struct Registry {
  std::vector<std::string> names = kBuiltinNames;
  std::vector<int> order{0, 2, 9, 3, 18, 20, 19, 11, 4, 7, kPagePhysics, 8, 12, 14, 10, 16, 1, 15, 17, 5, 6, 22, 13};
  std::map<int, std::string> headings{
      {0, "1  SET UP"}, {2, "2  MAP & SCAN"}, {7, "3  BUILD THE SHOW"}, {16, "4  RUN IT"}, {19, "5  SYSTEM"}};
  std::map<int, PageLayoutFn> layouts;
  std::set<int> wide;
};

Registry& reg() {
  static Registry r;
  return r;
}

const std::array<std::vector<std::string>, kWorkflowGroups> kGroups{{
    {"Guided setup", "Calibrate projector image", "Dual webcam", "Outline editor", "Detect & AI create", "Depth",
     "Scan", "3D model view"},
    {"Anti-Gravity Effects", "Botanical Motion", "Zodiru Engine", "Dedorud Engine", "Rodurev Effects", "RaruZO",
     "Effects", "Room Filters", "Restyle Room", "Auto Themes", "Fish Tank", "Christmas & Holiday", "Zozud Zever",
     "Demo Showcase", "Zadeduro", "Anti Effects", "AI Effects", "Zovo 2.0 — Go", "Zovo 2.0 — Godot",
     "Zovo 2.0 — Vulkan", "Zovo 2.0 — wgpu", "Zezi Effects", "Antigravity Razido", "Zovo", "Zovo Ideas",
     "Vesper Excitement", "Corvana Extreme", "Physics", "Vadovi VI", "Living objects", "3d characters", "Pixel",
     "Interactive", "AI Studio", "Scenes", "Halloween Loops", "Talking pumpkins", "Gloamhall", "Dia de Muertos",
     "Zadidu rodidezus", "Door capture", "Parkland", "Grillhouse", "Bug and Rat Snake Simulator", "Clipstream",
     "VaviZI Studio", "Experimental Engines"},
    {"Show", "Auto Show", "Timeline & beat", "Scene look", "Sound", "Tune & AI", "Automation", "Sensing",
     "GPU experiment"},
    {"WLED lights"},
    {"Local AI", "Photos", "Content & system", "Settings", "What's new", "Updates and logs"},
}};

const std::set<std::string> kHidden{"AntiWGSL",        "AntiCUDA",          "AntiGLSL",       "AntiJulia",
                                    "Rere Zozezirar",  "Vesper Calibrate",  "Compare detectors",
                                    "Radovivizer Ava", "Camera test",       "House scan",     "Human",
                                    "Quillmap"};

std::string lower(const std::string& s) {
  std::string o = s;
  for (char& c : o) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return o;
}

}  // namespace

const std::array<const char*, kWorkflowGroups> workflowTitles{"Setup & Calibration", "Effects & Scenes", "Show",
                                                              "WLED", "System"};

std::vector<std::string>& pageNames() { return reg().names; }

std::string pageName(int index) {
  const auto& n = reg().names;
  return index >= 0 && index < static_cast<int>(n.size()) ? n[static_cast<std::size_t>(index)] : std::string();
}

int pageIndex(const std::string& name) {
  const auto& n = reg().names;
  auto it = std::find(n.begin(), n.end(), name);
  return it == n.end() ? -1 : static_cast<int>(it - n.begin());
}

std::vector<int>& navOrder() { return reg().order; }
std::map<int, std::string>& navHeadings() { return reg().headings; }

const std::vector<int>& simpleNavOrder() {
  static const std::vector<int> o{kPageGuidedSetup, kPageShow, kPageSettings};
  return o;
}

void insertNavPage(int position, int page) {
  auto& o = reg().order;
  position = std::clamp(position, 0, static_cast<int>(o.size()));
  o.insert(o.begin() + position, page);
  std::map<int, std::string> moved;
  for (auto& [pos, text] : reg().headings) moved[pos >= position ? pos + 1 : pos] = text;
  reg().headings = std::move(moved);
}

void navRemovePage(int page) {
  auto& o = reg().order;
  auto it = std::find(o.begin(), o.end(), page);
  if (it == o.end()) return;
  const int i = static_cast<int>(it - o.begin());
  o.erase(it);
  std::map<int, std::string> moved;
  for (auto& [pos, text] : reg().headings) moved[pos > i ? pos - 1 : pos] = text;
  reg().headings = std::move(moved);
}

int navPosAfter(const std::string& name) {
  const auto& o = reg().order;
  for (std::size_t i = 0; i < o.size(); ++i) {
    if (o[i] < 0 || o[i] >= static_cast<int>(reg().names.size())) continue;
    if (reg().names[static_cast<std::size_t>(o[i])] == name) return static_cast<int>(i) + 1;
  }
  return -1;
}

bool navInOrder(int page) {
  const auto& o = reg().order;
  return std::find(o.begin(), o.end(), page) != o.end();
}

namespace {
int firstPos(std::initializer_list<std::string> names) {
  for (const std::string& n : names) {
    if (int p = navPosAfter(n); p >= 0) return p;
  }
  return static_cast<int>(reg().order.size());
}
}  // namespace

void placeHalloNav(int page, const std::string& a, const std::string& b) {
  if (navInOrder(page)) return;
  insertNavPage(firstPos({a, b, "Show"}), page);
}

void placeCxNav(int page, int companion, const std::string& name) {
  if (navInOrder(page)) return;
  insertNavPage(firstPos({name, "Show"}), page);
  if (companion < 0 || !navInOrder(companion)) return;
  auto& o = reg().order;
  const auto at = std::find(o.begin(), o.end(), page) - o.begin();
  if (at + 1 < static_cast<long>(o.size()) && o[static_cast<std::size_t>(at) + 1] == companion) return;
  navRemovePage(companion);
  const auto again = std::find(o.begin(), o.end(), page) - o.begin();
  insertNavPage(static_cast<int>(again) + 1, companion);
}

std::string navText(int page) {
  if (page == kPageEffects) return "All Effects";
  const std::string name = pageName(page);
  if (name == "Rere Zozezirar") return "Calibrate (adaptive)";
  if (name == "Calibrate projector image") return "Calibrate projector";
  if (name == "Updates and logs") return "Updates & logs";
  if (name == "Test Zezi Calibration") return "Calibration test (Zezi)";
  return name;
}

int registerPage(const std::string& name) {
  if (int i = pageIndex(name); i >= 0) return i;
  reg().names.push_back(name);
  return static_cast<int>(reg().names.size()) - 1;
}

int workflowGroup(const std::string& pageName) {
  for (int g = 0; g < kWorkflowGroups; ++g) {
    const auto& list = kGroups[static_cast<std::size_t>(g)];
    if (std::find(list.begin(), list.end(), pageName) != list.end()) return g;
  }
  return 4;
}

bool workflowHidden(const std::string& pageName) { return kHidden.count(pageName) > 0; }

std::vector<int> workflowNav(const std::vector<int>& order, const std::array<bool, kWorkflowGroups>& open) {
  std::array<std::vector<int>, kWorkflowGroups> bucket;
  std::set<int> seen;
  const int n = static_cast<int>(reg().names.size());
  for (int p : order) {
    if (p < 0 || p >= n || seen.count(p)) continue;
    const std::string& name = reg().names[static_cast<std::size_t>(p)];
    if (workflowHidden(name)) continue;
    seen.insert(p);
    bucket[static_cast<std::size_t>(workflowGroup(name))].push_back(p);
  }
  std::vector<int> out;
  for (int g = 0; g < kWorkflowGroups; ++g) {
    out.push_back(-100 - g);
    if (!open[static_cast<std::size_t>(g)]) continue;
    std::vector<int>& b = bucket[static_cast<std::size_t>(g)];
    if (g == 1) {
      std::stable_sort(b.begin(), b.end(), [](int x, int y) { return lower(pageName(x)) < lower(pageName(y)); });
      out.insert(out.end(), b.begin(), b.end());
      continue;
    }
    std::vector<bool> used(b.size(), false);
    for (const std::string& name : kGroups[static_cast<std::size_t>(g)]) {
      for (std::size_t i = 0; i < b.size(); ++i) {
        if (!used[i] && pageName(b[i]) == name) {
          out.push_back(b[i]);
          used[i] = true;
        }
      }
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
      if (!used[i]) out.push_back(b[i]);
    }
  }
  return out;
}

void PageLayoutKit::addPanel(const std::string& title, int height) const {
  widget w = panelTemplate();
  w.text = title;
  w.l = contentLeft;
  w.r = contentRight();
  w.t = row;
  w.b = row + height;
  addWidget(w);
}

void PageLayoutKit::addButton(long long id, const std::string& text, int x, int y, int width, int height,
                              int style) const {
  widget w = buttonTemplate();
  w.id = id;
  w.text = text;
  w.l = x;
  w.t = y;
  w.r = x + width;
  w.b = y + height;
  w.style = style;
  addWidget(w);
}

void registerPageLayout(int page, PageLayoutFn fn) { reg().layouts[page] = std::move(fn); }

const PageLayoutFn* pageLayout(int page) {
  auto it = reg().layouts.find(page);
  return it == reg().layouts.end() || !it->second ? nullptr : &it->second;
}

void markWidePage(int page) { reg().wide.insert(page); }
bool widePage(int page) { return reg().wide.count(page) > 0; }

void openGraphicsCatalog() {}

void resetPageRegistryForTesting() { reg() = Registry{}; }

}  // namespace lw
