// An in-process V4L2 device for tests: answers the real videodev2 structures (capabilities, formats, frame
// sizes and intervals, buffers, streaming, read() I/O) through the backend's kernel table, with frames
// made by a callback, and optional faults (refused modes, read errors).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/v4l2_camera.h"

namespace lw {

struct FakeV4l2Mode {
  std::uint32_t format = 0;
  int w = 0, h = 0;
  std::vector<int> fps;  // discrete intervals 1/fps
};

struct FakeV4l2Device {
  std::string node;           // e.g. <dev>/video0
  bool capture = true;        // false: a metadata node
  bool readIO = false;        // offers read() I/O (the compatibility path)
  bool streaming = true;      // offers mmap streaming
  std::vector<FakeV4l2Mode> modes;
  std::set<std::pair<int, int>> refuse;  // sizes whose S_FMT fails with EINVAL
  bool adjustRefused = false;            // answer refused sizes by adjusting instead of failing
  int pad = 0;                           // extra bytes at the end of every row
  int fps = 200;                         // how fast frames come (real time)
  // The frame bytes for (format, w, h, bytesPerLine, frame number); empty: a short frame.
  std::function<std::vector<std::uint8_t>(std::uint32_t, int, int, int, std::uint64_t)> frame;
  std::shared_ptr<std::atomic<int>> failReads;  // this many dequeues fail with EIO (may be null)
  // Driver controls by id (QUERYCTRL, G_CTRL, S_CTRL); shared so values outlive the open, as a camera's do.
  std::shared_ptr<SimulatedControls> controls;
};

class FakeV4l2 {
 public:
  FakeV4l2();
  void add(FakeV4l2Device d);
  std::shared_ptr<const V4l2Kernel> kernel();
  // Every ioctl request seen, in order, as short names (S_FMT, STREAMON, ...).
  std::vector<std::string> calls() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace lw
