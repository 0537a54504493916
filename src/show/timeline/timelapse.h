// Timelapse pictures and show photos. The render task copies the frame it has just rendered; one writer
// task encodes the copies as JPEG files (written atomically) and keeps the newest 500 timelapse pictures.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <filesystem>
#include <string>

#include "base/clock.h"
#include "base/error.h"
#include "media/picture_codec.h"
#include "render/frame.h"

namespace lw {

inline constexpr std::size_t kTimelapseKeep = 500;

// The frame's B, G, R bytes as an opaque RGBA picture; empty when the frame is short of 4 x W x H bytes.
StraightPicture framePicture(const Frame& f);
// Writes the frame as a quality-80 JPEG, creating the folder; nothing (and no error) for a frame without
// a whole picture.
Status frameJPEG(const Frame& f, const std::filesystem::path& path);
// Deletes the oldest ".jpg" files (by name) beyond keep; other files are never touched.
void timelapsePrune(const std::filesystem::path& dir, std::size_t keep);
// True when the interval is positive and at least that many seconds have passed since last.
bool timelapseDue(Clock::WallTime last, int intervalSec, Clock::WallTime now);

// "2026-10-31_21-05-09".
std::string pictureStamp(const LocalTime& t);
std::filesystem::path timelapseDir(const std::filesystem::path& dataDir);
std::filesystem::path guestbookDir(const std::filesystem::path& dataDir);

// The render task's picture step and the one writer behind it.
class ShowPictures {
 public:
  explicit ShowPictures(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}
  ~ShowPictures();

  // The show photo request of the control window (GUI thread); taken with the next rendered frame.
  void armSnapshot() { snapArmed_.store(true); }
  // Render task: takes a timelapse picture when one is due and a requested show photo. Only copies.
  void afterFrame(const Frame& f, int timelapseSec, Clock::WallTime wallNow, const LocalTime& localNow);
  // Waits until the writer has written every picture handed to it (tests, shutdown).
  void flush();

 private:
  struct Job {
    Frame frame;
    std::filesystem::path path;
    bool photo = false;
  };
  void enqueue(Job job);
  void writerLoop();

  const std::filesystem::path dataDir_;
  std::atomic<bool> snapArmed_{false};
  Clock::WallTime tlLast_{};  // render task only

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Job> jobs_;     // guarded by mu_
  bool writing_ = false;     // guarded by mu_: the writer task is running
};

}  // namespace lw
