// The V4L2 camera backend. It reaches the kernel through a table of calls, so tests can put an in-process
// fake device (answering the real videodev2 structures) in place of /dev/video* and a temporary folder in
// place of /sys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/camera_device.h"

namespace lw {

struct V4l2Kernel {
  std::function<int(const std::string& path, int flags)> open;
  std::function<int(int fd)> close;
  std::function<int(int fd, unsigned long request, void* arg)> ioctl;  // -1 with errno set on failure
  std::function<void*(std::size_t length, int fd, std::int64_t offset)> mmap;  // null on failure
  std::function<void(void* addr, std::size_t length)> munmap;
  std::function<int(int fd, int timeoutMs)> pollIn;  // >0 readable, 0 timed out, <0 failed
  std::function<long(int fd, void* buf, std::size_t n)> read;
};

// The real system calls.
std::shared_ptr<const V4l2Kernel> realV4l2Kernel();

// sysfsRoot holds class/video4linux; nodes are devRoot/videoN.
std::shared_ptr<CameraSystem> makeV4l2CameraSystem(std::shared_ptr<const V4l2Kernel> kernel,
                                                   std::string sysfsRoot = "/sys", std::string devRoot = "/dev");

}  // namespace lw
