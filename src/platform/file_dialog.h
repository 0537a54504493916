// The program's one file dialog, for every page: `zenity --file-selection` run as a child process with an
// argument vector (never a shell), with a title and a filter, `--save` to pick a file to write. The
// headless backend answers from a script. Without zenity the caller is told no dialog is available.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace lw {

struct FileDialogRequest {
  std::string title;
  std::string filterName;                // e.g. "Phone scans"
  std::vector<std::string> patterns;     // e.g. {"*.glb"}; empty: any file
  bool save = false;
};

enum class FileDialogOutcome { Chosen, Cancelled, Unavailable, Failed };

struct FileDialogAnswer {
  FileDialogOutcome outcome = FileDialogOutcome::Cancelled;
  std::string path;  // when Chosen
  std::string why;   // when Unavailable or Failed: one line for the user
};

inline constexpr const char* kNoFileDialogMsg =
    "No file dialog is available on this computer: install the zenity package, or copy the file into the "
    "program's data folder.";

// The argument vector the dialog runs (without the program path).
std::vector<std::string> fileDialogArgs(const FileDialogRequest& req);

// Blocks the calling thread until the user answers.
FileDialogAnswer fileDialog(const FileDialogRequest& req);

// Headless backend: the answers the next dialogs give, in order (an empty script cancels), until
// stopScriptingFileDialogs; without a script even the headless backend runs the real dialog.
void scriptFileDialogs(std::deque<FileDialogAnswer> answers);
void stopScriptingFileDialogs();

}  // namespace lw
