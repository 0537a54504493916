// Automatic outline history versions after every successful project save, the last recording error per
// folder, and the one-entry cache of thumbnail frames the control window shows while a row is hovered.
//
// The save hook only keeps the saved bytes; decoding them, the snapshot, photo decoding, thumbnail drawing,
// PNG encoding and the history writes run on the pump's own worker thread, in the order of the saves, so a
// save made under the player's mutex never holds the show up for them. At exit the pump is given a bound;
// what it has not stored by then waits in its history folder as pending files for the next start.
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
  // Queues one recording of a saved project file's bytes (shared, never copied); the worker decodes them.
  // projectPath is the file they were written to, which the pending copy can link to at exit.
  void enqueueSaved(std::filesystem::path folder, std::shared_ptr<const std::string> bytes,
                    std::filesystem::path projectPath, std::string photoPath, std::chrono::system_clock::time_point t);
  // Records one version on the calling thread (photo, thumbnail, store); never throws.
  void record(const std::filesystem::path& folder, const customObjectSet& set, const std::string& photoPath,
              std::chrono::system_clock::time_point t);
  // Waits until every queued recording has run.
  void flush();
  // Runs what is queued and ends the worker; later enqueues record on the calling thread.
  void stop();
  // As stop, for at most `bound`: the recordings not stored by then are kept as pending files in their history
  // folders (logged), written by resumePending at the next start, and the worker is left to end with the
  // process without touching anything. Returns the number kept.
  std::size_t stopWithin(std::chrono::milliseconds bound);
  // Queues the versions a bounded stop kept in the history folders under `mapsDir`; returns how many.
  std::size_t resumePending(const std::filesystem::path& mapsDir);

 private:
  struct Job {
    std::filesystem::path folder;
    std::optional<Project> saved;                // outlines copied from a record
    std::shared_ptr<const std::string> bytes;    // or the bytes of a saved project file
    std::filesystem::path projectPath;           // the file those bytes went to
    std::uintmax_t projectSize = 0;              // and its size and time right after the save
    std::filesystem::file_time_type projectTime{};
    std::string photoPath;
    std::chrono::system_clock::time_point t;
    std::vector<std::filesystem::path> pendingFiles;  // removed once the version is stored
  };
  struct Prepared;
  void push(Job job);
  void run();
  void process(Job& job);
  Prepared prepare(const Job& job);
  void keepPending(const Job& job);

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;
  std::optional<Job> current_;  // the job the worker holds, until it is stored
  bool busy_ = false;
  bool committing_ = false;  // the worker is writing into a history folder
  bool cancelled_ = false;   // a bounded stop gave up: the worker writes nothing more
  bool stopping_ = false;
  bool stopped_ = false;
  std::thread worker_;
};

// How long the exit waits for the outline history before keeping the rest for the next start.
inline constexpr std::chrono::milliseconds kOutlineHistoryExitBound{1000};

// The program's one pump (never destroyed; start-up's shutdown calls stop()).
outlineHistoryPump& outlineHistoryAutosave();

// The room photo beside a project file: the path without a trailing ".json", then ".photo.jpg".
std::filesystem::path projectPhotoPath(const std::filesystem::path& projectPath);

// After a save: nothing for a failed save or a project without surfaces; otherwise queues a recording into
// the project's history folder under dataDir.
void outlineHistoryNoteProjectSaved(const Project* p, const std::filesystem::path& path,
                                    const std::filesystem::path& photoPath, const Status& writeResult,
                                    const std::filesystem::path& dataDir);

// The post-save hook: the saved bytes, the file path and the write result.
void outlineHistorySaveHook(const std::shared_ptr<const std::string>& bytes, const std::filesystem::path& path,
                            const Status& writeResult);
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
