// Sending the program's log to the log-collection service, only with the user's consent: the start-up
// consent question, the "Allow sending logs" and photo switches, manual and crash sends with their
// acknowledgement rules and crash pacing, the preview file and the install id.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/settings.h"

namespace lw {

inline constexpr const char* kLogServiceURL = "https://logs.lumaweave.app";  // build setting
inline constexpr const char* kProgramVersion = "0.98.340-experimental1";
inline constexpr const char* kLogUserAgent = "LumaweaveNative/0.98.340-experimental1";

// What the consent logic needs from the control window and other subsystems. Every hook may be empty
// (then that step does nothing; an empty question counts as a box that could not be shown).
struct LogSyncUI {
  // Runs fn on the GUI thread (the UI queue); returns once it is queued.
  std::function<void(std::function<void()> fn)> ui;
  // The Yes/No box's raw result: 6 Yes, 7 No, anything else closed without an answer. GUI thread.
  std::function<int(const std::string& title, const std::string& text)> yesNoDestructiveRaw;
  // Yes/No box usable from any thread; true for Yes.
  std::function<bool(const std::string& title, const std::string& text)> yesNoDestructive;
  std::function<void()> makeShortcut;   // creates the desktop shortcut (in a background task)
  std::function<void()> sysmonLoop;     // the system monitor's loop (in a background task)
  std::function<void(const std::filesystem::path&)> openTextFile;  // shows a text file, not waited for
};

// The hooks the platform layer fills: the standard dialogs and opening a file with its program. Start-up
// adds ui, makeShortcut and sysmonLoop.
LogSyncUI platformLogSyncUI();

struct LogSyncConfig {
  std::filesystem::path dataDir;
  std::string serviceURL = kLogServiceURL;  // the request goes to serviceURL + "/api/logs"
  SettingsStore* settings = nullptr;        // nullptr: the process-wide store
  Clock* clock = nullptr;                   // nullptr: the real clock (sending time)
};

class LogSync {
 public:
  LogSync(LogSyncConfig cfg, LogSyncUI ui);

  // Start-up task: system monitor, shortcut question, crash hook, photo guard, consent question.
  void logSyncInit();
  void firstRunShortcut();
  // "Allow sending logs" switch (GUI thread).
  void toggleLogSync();
  // Photo switch of the Updates and logs page; the only writer of LogImagesOK.
  void toggleLogImages();
  // Writes what a send would start with to "log-preview.txt" and opens it.
  void showLogPreview();
  // kind "manual" or "crash"; never throws (failures are logged as internal errors).
  void sendLogs(const std::string& kind);
  std::string installID();

  // The consent question's text, with the service's host name.
  std::string consentText() const;

 private:
  void sendLogsBody(const std::string& kind);
  SettingsStore& store() const;
  Clock& clock() const;

  LogSyncConfig cfg_;
  LogSyncUI ui_;
};

// The service's acknowledgement: status 200 or 201 and a JSON object whose "ok" is true.
bool logAckOK(int status, std::string_view body);
// And its "images_stored" (missing: 0) equals the number of photos sent, which is at least 1.
bool logImagesAckOK(int status, std::string_view body, int sent);

// The host name part of an http(s) address ("https://a.b:8/x" -> "a.b").
std::string urlHost(std::string_view url);

}  // namespace lw
