// Small shared helpers: clipboard text, file presence, and what the platform offers.
#pragma once

#include <string>
#include <string_view>

namespace lw {

// The clipboard's text, or "" (also for a text over 1 MiB in UTF-16, which is never shortened).
std::string clipboardText();
// Puts the text on the clipboard; true on success.
bool setClipboardText(const std::string& text);

// Number of UTF-16 units the UTF-8 text needs (invalid bytes count as one unit each).
std::size_t utf16Units(std::string_view utf8);

// True when the file system can report on the path.
bool fileExists(const std::string& path);

double absFloat(double x);

// Optional platform facilities; callers ask first and fall back.
enum class Capability {
  PerMonitorDpi,  // the window system reports a DPI per window
  MediaCapture,   // a camera capture interface is present
};
bool platformHas(Capability c);

// Declares the process DPI-aware: per display when the window system offers it, else system-wide.
void setDPIAware();

}  // namespace lw
