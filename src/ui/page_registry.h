// The process-wide page registry: page names (a page's index is its place in the list), the full and the
// simple navigation order with the section headings that travel with it, the workflow groups the
// navigation column sorts the pages into, the column's labels, and the layout function of each page.
// Registration runs once at start-up before the window exists; afterwards everything is read on the GUI
// thread only, so nothing here takes a lock.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lw {

// The built-in pages, by index.
inline constexpr int kPageGuidedSetup = 0, kPageShow = 1, kPageCalibrate = 2, kPageDetect = 3, kPageEffects = 7,
                     kPageAIStudio = 8, kPageOutline = 9, kPageTimeline = 10, kPageAutomation = 15,
                     kPageDepth = 18, kPageScan = 19, kPageHouseScan = 20, kPageCameraTest = 21,
                     kPageSettings = 22, kPageModelView = 23, kPagePhysics = 24, kBuiltinPages = 25;

std::vector<std::string>& pageNames();
// The page's name, or "" for an index outside pageNames.
std::string pageName(int index);
// The index of the page with that exact name, or -1.
int pageIndex(const std::string& name);

std::vector<int>& navOrder();
std::map<int, std::string>& navHeadings();
const std::vector<int>& simpleNavOrder();

void insertNavPage(int position, int page);
void navRemovePage(int page);
int navPosAfter(const std::string& name);
bool navInOrder(int page);
void placeHalloNav(int page, const std::string& a, const std::string& b);
void placeCxNav(int page, int companion, const std::string& name);
// The label the navigation column shows for the page.
std::string navText(int page);

// Registers a feature page: finds or appends its name and returns its index (no navigation entry).
int registerPage(const std::string& name);

// Workflow groups of the navigation column.
inline constexpr int kWorkflowGroups = 5;
extern const std::array<const char*, kWorkflowGroups> workflowTitles;
int workflowGroup(const std::string& pageName);
bool workflowHidden(const std::string& pageName);
// Navigation entries: page indices, and -100 - g for the header of group g.
std::vector<int> workflowNav(const std::vector<int>& order, const std::array<bool, kWorkflowGroups>& open);

// What a page's body sees of the layout pass, and the helpers it adds widgets with.
struct widget;
struct PageLayoutKit {
  int contentLeft = 0, contentWidth = 0, row = 0, buttonHeight = 0, gap = 0;
  std::function<void(const widget&)> addWidget;
  int contentRight() const { return contentLeft + contentWidth; }
  // A panel titled title from contentLeft to contentRight, row to row + height; row does not move.
  void addPanel(const std::string& title, int height) const;
  void addButton(long long id, const std::string& text, int x, int y, int width, int height, int style) const;
};
using PageLayoutFn = std::function<void(PageLayoutKit&)>;

// A page's body; a registered page without one shows its frame and a note that it is not available yet.
void registerPageLayout(int page, PageLayoutFn fn);
const PageLayoutFn* pageLayout(int page);

// Pages laid out over the whole width, without the preview column.
void markWidePage(int page);
bool widePage(int page);

// Opens the graphics catalogue browser. Stand-in until the browser exists: opens nothing.
void openGraphicsCatalog();

// Back to the built-in registry (tests).
void resetPageRegistryForTesting();

}  // namespace lw
