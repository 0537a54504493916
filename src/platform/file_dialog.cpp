#include "platform/file_dialog.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>

#include <unistd.h>

#include "platform/process.h"
#include "platform/window_system.h"

namespace lw {

namespace {

std::mutex gScriptMu;
std::deque<FileDialogAnswer> gScript;  // guarded by gScriptMu
bool gScripted = false;                // guarded by gScriptMu

// The zenity program on PATH, or "" when there is none.
std::string findZenity() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::path(dir) / "zenity";
    if (std::filesystem::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return "";
}

}  // namespace

std::vector<std::string> fileDialogArgs(const FileDialogRequest& req) {
  std::vector<std::string> a{"--file-selection", "--title=" + req.title};
  if (req.save) {
    a.push_back("--save");
    a.push_back("--confirm-overwrite");
  }
  if (!req.patterns.empty()) {
    std::string f = req.filterName.empty() ? std::string("Files") : req.filterName;
    f += " |";
    for (const std::string& p : req.patterns) f += " " + p;
    a.push_back("--file-filter=" + f);
    a.push_back("--file-filter=All files | *");
  }
  return a;
}

FileDialogAnswer fileDialog(const FileDialogRequest& req) {
  if (windowSystem().backendName() == "headless") {
    std::lock_guard g(gScriptMu);
    if (gScripted) {
      if (gScript.empty()) return {};
      FileDialogAnswer a = gScript.front();
      gScript.pop_front();
      return a;
    }
  }
  const std::string zenity = findZenity();
  if (zenity.empty()) return {FileDialogOutcome::Unavailable, "", kNoFileDialogMsg};
  ProcessSpec spec;
  spec.argv = fileDialogArgs(req);
  spec.argv.insert(spec.argv.begin(), zenity);
  spec.captureStderr = true;
  auto r = runProcess(spec, std::chrono::hours(24));
  if (!r) return {FileDialogOutcome::Failed, "", "The file dialog could not start: " + r.error().message()};
  if (r->exitCode == 1 && r->signal == 0) return {};  // the user cancelled
  if (!r->ok()) return {FileDialogOutcome::Failed, "", "The file dialog failed (exit " + std::to_string(r->exitCode) + ")."};
  std::string path = r->out;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  if (path.empty()) return {};
  return {FileDialogOutcome::Chosen, path, ""};
}

void scriptFileDialogs(std::deque<FileDialogAnswer> answers) {
  std::lock_guard g(gScriptMu);
  gScript = std::move(answers);
  gScripted = true;
}

void stopScriptingFileDialogs() {
  std::lock_guard g(gScriptMu);
  gScript.clear();
  gScripted = false;
}

}  // namespace lw
