#include "platform/file_dialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/headless_window_system.h"
#include "testing/log_capture.h"

namespace lw {
namespace {

// Runs with a fake zenity first on PATH (or none), on the real backend path of the dialog.
class FileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testing::makeTempDir("lwzenity");
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }
  // A fake that records its arguments one a line, prints out and exits with code.
  void fake(const std::string& out, int code) {
    const std::string p = dir + "/zenity";
    std::ofstream f(p);
    f << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << dir << "/args'; done\nprintf '%s' '" << out
      << "'\nexit " << code << "\n";
    f.close();
    chmod(p.c_str(), 0755);
    setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
  }
  std::vector<std::string> args() {
    std::ifstream f(dir + "/args");
    std::vector<std::string> v;
    for (std::string l; std::getline(f, l);) v.push_back(l);
    return v;
  }
  std::string dir, oldPath;
};

TEST_F(FileDialog, TheFakeGetsTheExactArgumentsAndItsPathComesBack) {
  fake("/home/me/scan one.glb\n", 0);
  FileDialogRequest req;
  req.title = "Import \"the\" scan; now";
  req.filterName = "Phone scans";
  req.patterns = {"*.glb", "*.gltf"};
  const FileDialogAnswer a = fileDialog(req);
  EXPECT_EQ(a.outcome, FileDialogOutcome::Chosen);
  EXPECT_EQ(a.path, "/home/me/scan one.glb");
  EXPECT_EQ(args(), (std::vector<std::string>{"--file-selection", "--title=Import \"the\" scan; now",
                                              "--file-filter=Phone scans | *.glb *.gltf",
                                              "--file-filter=All files | *"}));
}

TEST_F(FileDialog, SaveCancelAndNoDialog) {
  fake("", 1);
  FileDialogRequest req;
  req.title = "Save";
  req.save = true;
  EXPECT_EQ(fileDialog(req).outcome, FileDialogOutcome::Cancelled);
  EXPECT_EQ(args(), (std::vector<std::string>{"--file-selection", "--title=Save", "--save", "--confirm-overwrite"}));

  fake("", 5);
  EXPECT_EQ(fileDialog(req).outcome, FileDialogOutcome::Failed);

  setenv("PATH", (dir + "/nothing-here").c_str(), 1);
  const FileDialogAnswer none = fileDialog(req);
  EXPECT_EQ(none.outcome, FileDialogOutcome::Unavailable);
  EXPECT_EQ(none.why, kNoFileDialogMsg);
}

TEST_F(FileDialog, HeadlessAnswersFromItsScript) {
  auto prev = setWindowSystem(std::unique_ptr<WindowSystem>(new HeadlessWindowSystem()));
  scriptFileDialogs({{FileDialogOutcome::Chosen, "/tmp/a.png", ""}});
  EXPECT_EQ(fileDialog({}).path, "/tmp/a.png");
  EXPECT_EQ(fileDialog({}).outcome, FileDialogOutcome::Cancelled);
  stopScriptingFileDialogs();
  setWindowSystem(std::move(prev));
}

}  // namespace
}  // namespace lw
