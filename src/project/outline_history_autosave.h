// Automatic outline history versions after every successful project save, the last recording error per
// folder, and the one-entry cache of thumbnail frames the control window shows while a row is hovered.
//
// The save hook only copies the saved outlines; the snapshot, photo decoding, thumbnail drawing, PNG
// encoding and the history writes run on the pump's own worker thread, in the order of the saves, so a
// save made under the player's mutex never holds the show up for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "project/project.h"
#include "project/custom_objects.h"

namespace lw {

class outlineHistoryPump {
 public:
  // Queues one recording of the outlines of `saved` (its surfaces and scene size); the worker takes the
  // snapshot and records. The worker starts on first use.
  void enqueue(std::filesystem::path folder, Project saved, std::string photoPath,
               std::chrono::system_clock::time_point t);
  // Records one version on the calling thread (photo, thumbnail, store); never throws.
  void record(const std::filesystem::path& folder, const customObjectSet& set, const std::string& photoPath,
              std::chrono::system_clock::time_point t);
  // Waits until every queued recording has run.
  void flush();
  // Runs what is queued and ends the worker; later enqueues record on the calling thread.
  void stop();

 private:
  struct Job {
    std::filesystem::path folder;
    Project saved;
    std::string photoPath;
    std::chrono::system_clock::time_point t;
  };
  void run();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  bool stopped_ = false;
  std::thread worker_;
};

// The program's one pump (never destroyed; start-up's shutdown calls stop()).
outlineHistoryPump& outlineHistoryAutosave();

// The room photo beside a project file: the path without a trailing ".json", then ".photo.jpg".
std::filesystem::path projectPhotoPath(const std::filesystem::path& projectPath);

// After a save: nothing for a failed save or a project without surfaces; otherwise queues a recording into
// the project's history folder under dataDir.
void outlineHistoryNoteProjectSaved(const Project* p, const std::filesystem::path& path,
                                    const std::filesystem::path& photoPath, const Status& writeResult,
                                    const std::filesystem::path& dataDir);

// The post-save hook: the saved content, the file path and the write result.
void outlineHistorySaveHook(const Project& saved, const std::filesystem::path& path, const Status& writeResult);
// Fills the project save's post-save slot with outlineHistorySaveHook (once, at start-up).
void installOutlineHistorySaveHook();

// The last recording error of a folder (kept only while its last recording failed).
void outlineHistorySetError(const std::filesystem::path& folder, const std::optional<Error>& err);
std::optional<std::string> outlineHistoryError(const std::filesystem::path& folder);

// Blue, green, red, 255 per pixel, rows top-down.
struct HistoryThumbFrame {
  int W = 0, H = 0;
  std::vector<std::uint8_t> Pix;
};

// The version's thumbnail as a frame, from a one-entry cache keyed by the cleaned folder path and the id;
// nullptr when the version has no readable PNG thumbnail.
std::shared_ptr<const HistoryThumbFrame> outlineHistoryThumbFrame(const std::filesystem::path& folder,
                                                                  const std::string& id);

}  // namespace lw
