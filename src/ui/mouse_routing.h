// The control window's left-button, move and wheel routing over the widget list, and the page body's
// eased wheel scrolling. GUI thread; the widget list's fields are read under uiState::mu.
#pragma once

#include <functional>
#include <string>

#include "ui/ui_state.h"

namespace lw {

// What the routing asks of the window.
struct MouseHost {
  std::function<void()> repaint;
  std::function<void()> relayout;
  std::function<void(bool)> capture;
  std::function<void(bool)> scrollTimer;  // start (true) or stop the 16 ms page-scroll animation timer
};

void mouseDown(uiState& s, int x, int y, const MouseHost& h);
void mouseUp(uiState& s, int x, int y, const MouseHost& h);
void mouseMove(uiState& s, int x, int y, const MouseHost& h);
// delta: +120 per notch turned away from the user.
void mouseWheel(uiState& s, int x, int y, int delta, bool shift, const MouseHost& h);
void mouseLeave(uiState& s, const MouseHost& h);

// The hover hint of a widget, "" for none.
std::string hintFor(const widget& w);

// The page body's wheel animation: each 16 ms step covers 28 % of the way to the target.
void queuePanelScroll(uiState& s, int delta, const MouseHost& h);
void advancePanelScroll(uiState& s, const MouseHost& h);
void cancelPanelScroll(const MouseHost& h);
bool panelScrollActive();

// Reorders the scene list by a drag: saves the project and logs the move. True when the order changed.
bool dragScene(long long from, long long to);

}  // namespace lw
