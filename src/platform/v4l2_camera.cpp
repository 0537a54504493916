#include "platform/v4l2_camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/format.h"

namespace lw {

namespace fs = std::filesystem;

static_assert(camctl::kGain == V4L2_CID_GAIN && camctl::kAutoGain == V4L2_CID_AUTOGAIN);
static_assert(camctl::kAutoWhiteBalance == V4L2_CID_AUTO_WHITE_BALANCE &&
              camctl::kWhiteBalanceTemperature == V4L2_CID_WHITE_BALANCE_TEMPERATURE);
static_assert(camctl::kExposureAuto == V4L2_CID_EXPOSURE_AUTO && camctl::kExposureAbsolute == V4L2_CID_EXPOSURE_ABSOLUTE);
static_assert(camctl::kFocusAbsolute == V4L2_CID_FOCUS_ABSOLUTE && camctl::kFocusAuto == V4L2_CID_FOCUS_AUTO);
static_assert(camctl::kExposureModeManual == V4L2_EXPOSURE_MANUAL &&
              camctl::kExposureModeAperture == V4L2_EXPOSURE_APERTURE_PRIORITY);
static_assert(camctl::kNoSuchControl == ENOTTY && camctl::kBadValue == EINVAL);

namespace {

std::string readLine(const fs::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

Error sysErr(const char* what, int err) { return Error(format("%s failed (0x%08X)", what, unsigned(err))); }

int xioctl(const V4l2Kernel& k, int fd, unsigned long req, void* arg) {
  for (int i = 0; i < 100; ++i) {
    int r = k.ioctl(fd, req, arg);
    if (r != -1 || errno != EINTR) return r;
  }
  return -1;
}

// The device path of a USB video node in the form the camera identity rules read.
std::string usbDevicePath(const fs::path& classEntry) {
  std::error_code ec;
  fs::path iface = fs::canonical(classEntry / "device", ec);
  if (ec) return "";
  std::string mi = readLine(iface / "bInterfaceNumber");
  fs::path usb = iface.parent_path();
  std::string vid = readLine(usb / "idVendor"), pid = readLine(usb / "idProduct");
  if (vid.empty() || pid.empty()) return "";
  if (mi.empty()) mi = "00";
  std::string serial = readLine(usb / "serial");
  std::string inst = serial.empty() ? usb.filename().string() : serial;
  return format("\\\\?\\usb#vid_%s&pid_%s&mi_%s#%s#{v4l}", vid, pid, mi, inst);
}

bool isCaptureNode(const V4l2Kernel& k, const std::string& node) {
  int fd = k.open(node, O_RDWR | O_NONBLOCK);
  if (fd < 0) return false;
  v4l2_capability cap{};
  bool ok = xioctl(k, fd, VIDIOC_QUERYCAP, &cap) == 0;
  k.close(fd);
  if (!ok) return false;
  std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

class V4l2Device final : public CameraDevice {
 public:
  V4l2Device(std::shared_ptr<const V4l2Kernel> k, int fd, bool readIO) : k_(std::move(k)), fd_(fd), readIO_(readIO) {}
  ~V4l2Device() override { close(); }

  std::vector<CameraMode> modes() override {
    std::vector<CameraMode> out;
    for (std::uint32_t fi = 0; out.size() < 200; ++fi) {
      v4l2_fmtdesc fd{};
      fd.index = fi;
      fd.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      if (xioctl(*k_, fd_, VIDIOC_ENUM_FMT, &fd) != 0) break;
      for (std::uint32_t si = 0; out.size() < 200; ++si) {
        v4l2_frmsizeenum fs{};
        fs.index = si;
        fs.pixel_format = fd.pixelformat;
        if (xioctl(*k_, fd_, VIDIOC_ENUM_FRAMESIZES, &fs) != 0) break;
        if (fs.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
          addIntervals(out, fd.pixelformat, int(fs.stepwise.max_width), int(fs.stepwise.max_height));
          break;
        }
        addIntervals(out, fd.pixelformat, int(fs.discrete.width), int(fs.discrete.height));
      }
    }
    if (out.size() > 200) out.resize(200);
    return out;
  }

  int setMode(const CameraMode& m) override {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = std::uint32_t(m.w);
    f.fmt.pix.height = std::uint32_t(m.h);
    f.fmt.pix.pixelformat = m.format;
    f.fmt.pix.field = V4L2_FIELD_ANY;
    if (xioctl(*k_, fd_, VIDIOC_S_FMT, &f) != 0) return errno ? errno : EIO;
    // A driver that adjusted the request to something else did not take this mode.
    if (f.fmt.pix.pixelformat != m.format || int(f.fmt.pix.width) != m.w || int(f.fmt.pix.height) != m.h) {
      return EINVAL;
    }
    if (m.fps > 0) {
      v4l2_streamparm p{};
      p.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      p.parm.capture.timeperframe.numerator = 1;
      p.parm.capture.timeperframe.denominator = std::uint32_t(m.fps);
      (void)xioctl(*k_, fd_, VIDIOC_S_PARM, &p);  // a driver without frame-rate control keeps its own
    }
    return 0;
  }

  CameraMode current() override {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(*k_, fd_, VIDIOC_G_FMT, &f) != 0) return {};
    cur_ = f.fmt.pix;
    return {int(f.fmt.pix.width), int(f.fmt.pix.height), 0, f.fmt.pix.pixelformat};
  }

  Status start() override {
    (void)current();
    if (readIO_) {
      readBuf_.resize(std::max<std::size_t>(cur_.sizeimage, std::size_t(cur_.bytesperline) * cur_.height));
      return {};
    }
    v4l2_requestbuffers rb{};
    rb.count = 4;
    rb.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    rb.memory = V4L2_MEMORY_MMAP;
    if (xioctl(*k_, fd_, VIDIOC_REQBUFS, &rb) != 0) return fail(sysErr("VIDIOC_REQBUFS", errno));
    if (rb.count < 1) return fail("the camera gave no capture buffers");
    for (std::uint32_t i = 0; i < rb.count; ++i) {
      v4l2_buffer b{};
      b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      b.memory = V4L2_MEMORY_MMAP;
      b.index = i;
      if (xioctl(*k_, fd_, VIDIOC_QUERYBUF, &b) != 0) return fail(sysErr("VIDIOC_QUERYBUF", errno));
      void* p = k_->mmap(b.length, fd_, b.m.offset);
      if (!p) return fail(sysErr("mmap", errno));
      maps_.push_back({p, b.length});
      if (xioctl(*k_, fd_, VIDIOC_QBUF, &b) != 0) return fail(sysErr("VIDIOC_QBUF", errno));
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(*k_, fd_, VIDIOC_STREAMON, &type) != 0) return fail(sysErr("VIDIOC_STREAMON", errno));
    streaming_ = true;
    return {};
  }

  Result<bool> read(RawFrame& out, std::chrono::milliseconds timeout) override {
    if (fd_ < 0) return fail("the camera is closed");
    requeue();
    int pr = k_->pollIn(fd_, int(timeout.count()));
    if (pr < 0) return fail(sysErr("poll", errno));
    if (pr == 0) return false;
    out.format = cur_.pixelformat;
    out.w = int(cur_.width);
    out.h = int(cur_.height);
    out.bytesPerLine = int(cur_.bytesperline);
    if (readIO_) {
      long n = k_->read(fd_, readBuf_.data(), readBuf_.size());
      if (n < 0) return errno == EAGAIN ? Result<bool>(false) : fail(sysErr("read", errno));
      out.data = std::span<const std::uint8_t>(readBuf_.data(), std::size_t(n));
      out.sourceTime = 0;
      return true;
    }
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    if (xioctl(*k_, fd_, VIDIOC_DQBUF, &b) != 0) {
      if (errno == EAGAIN) return false;
      return fail(sysErr("VIDIOC_DQBUF", errno));
    }
    if (b.index >= maps_.size()) return fail("the camera returned an unknown buffer");
    held_ = int(b.index);
    if (b.flags & V4L2_BUF_FLAG_ERROR) return false;  // a damaged frame: skipped
    const std::size_t used = std::min<std::size_t>(b.bytesused, maps_[b.index].len);
    out.data = std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(maps_[b.index].p), used);
    out.sourceTime = std::int64_t(b.timestamp.tv_sec) * 1'000'000'000 + std::int64_t(b.timestamp.tv_usec) * 1000;
    return true;
  }

  int queryControl(std::uint32_t id, CameraControlInfo& out) override {
    v4l2_queryctrl q{};
    q.id = id;
    if (xioctl(*k_, fd_, VIDIOC_QUERYCTRL, &q) != 0) return errno == EINVAL ? camctl::kNoSuchControl : errno;
    if (q.flags & V4L2_CTRL_FLAG_DISABLED) return camctl::kNoSuchControl;
    out = {q.minimum, q.maximum, q.step, q.default_value};
    return 0;
  }

  int getControl(std::uint32_t id, std::int32_t& value) override {
    v4l2_control c{};
    c.id = id;
    if (xioctl(*k_, fd_, VIDIOC_G_CTRL, &c) != 0) return errno == EINVAL ? camctl::kNoSuchControl : (errno ? errno : EIO);
    value = c.value;
    return 0;
  }

  int setControl(std::uint32_t id, std::int32_t value) override {
    v4l2_control c{};
    c.id = id;
    c.value = value;
    if (xioctl(*k_, fd_, VIDIOC_S_CTRL, &c) != 0) return errno ? errno : EIO;
    return 0;
  }

  void close() override {
    if (fd_ < 0) return;
    if (streaming_) {
      int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      (void)xioctl(*k_, fd_, VIDIOC_STREAMOFF, &type);
      streaming_ = false;
    }
    for (auto& m : maps_) k_->munmap(m.p, m.len);
    maps_.clear();
    k_->close(fd_);
    fd_ = -1;
  }

 private:
  void addIntervals(std::vector<CameraMode>& out, std::uint32_t fmt, int w, int h) {
    bool any = false;
    for (std::uint32_t ii = 0; out.size() < 200; ++ii) {
      v4l2_frmivalenum iv{};
      iv.index = ii;
      iv.pixel_format = fmt;
      iv.width = std::uint32_t(w);
      iv.height = std::uint32_t(h);
      if (xioctl(*k_, fd_, VIDIOC_ENUM_FRAMEINTERVALS, &iv) != 0) break;
      const v4l2_fract& f = iv.type == V4L2_FRMIVAL_TYPE_DISCRETE ? iv.discrete : iv.stepwise.min;
      out.push_back({w, h, f.numerator ? int(f.denominator / f.numerator) : 0, fmt});
      any = true;
      if (iv.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
    }
    if (!any && out.size() < 200) out.push_back({w, h, 0, fmt});
  }

  void requeue() {
    if (held_ < 0) return;
    v4l2_buffer b{};
    b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    b.memory = V4L2_MEMORY_MMAP;
    b.index = std::uint32_t(held_);
    (void)xioctl(*k_, fd_, VIDIOC_QBUF, &b);
    held_ = -1;
  }

  struct Map {
    void* p;
    std::size_t len;
  };
  std::shared_ptr<const V4l2Kernel> k_;
  int fd_ = -1;
  bool readIO_ = false;
  bool streaming_ = false;
  int held_ = -1;
  v4l2_pix_format cur_{};
  std::vector<Map> maps_;
  std::vector<std::uint8_t> readBuf_;
};

class V4l2System final : public CameraSystem {
 public:
  V4l2System(std::shared_ptr<const V4l2Kernel> k, std::string sys, std::string dev)
      : k_(std::move(k)), sys_(std::move(sys)), dev_(std::move(dev)) {}

  std::vector<CameraEntry> list() override {
    std::vector<std::pair<int, fs::path>> nodes;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(sys_) / "class" / "video4linux", ec)) {
      const std::string n = e.path().filename().string();
      if (n.rfind("video", 0) != 0) continue;
      try {
        nodes.push_back({std::stoi(n.substr(5)), e.path()});
      } catch (...) {
      }
    }
    std::sort(nodes.begin(), nodes.end());
    std::vector<CameraEntry> out;
    for (const auto& [num, path] : nodes) {
      CameraEntry c;
      c.node = dev_ + "/video" + std::to_string(num);
      if (!isCaptureNode(*k_, c.node)) continue;  // metadata and output nodes
      c.name = readLine(path / "name");
      if (c.name.empty()) c.name = "camera";
      c.path = usbDevicePath(path);
      out.push_back(std::move(c));
    }
    return out;
  }

  Result<std::unique_ptr<CameraDevice>> open(const CameraEntry& e) override { return openAs(e, false); }
  Result<std::unique_ptr<CameraDevice>> openCompat(const CameraEntry& e) override { return openAs(e, true); }

 private:
  Result<std::unique_ptr<CameraDevice>> openAs(const CameraEntry& e, bool readIO) {
    int fd = k_->open(e.node, O_RDWR | O_NONBLOCK);
    if (fd < 0) return fail(sysErr("opening the camera (another program may be using it)", errno));
    v4l2_capability cap{};
    if (xioctl(*k_, fd, VIDIOC_QUERYCAP, &cap) != 0) {
      int err = errno;
      k_->close(fd);
      return fail(sysErr("VIDIOC_QUERYCAP", err));
    }
    std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    const std::uint32_t need = V4L2_CAP_VIDEO_CAPTURE | (readIO ? V4L2_CAP_READWRITE : V4L2_CAP_STREAMING);
    if ((caps & need) != need) {
      k_->close(fd);
      return fail(readIO ? "the camera does not offer read() capture" : "the camera does not offer streaming capture");
    }
    return std::unique_ptr<CameraDevice>(new V4l2Device(k_, fd, readIO));
  }

  std::shared_ptr<const V4l2Kernel> k_;
  std::string sys_, dev_;
};

}  // namespace

std::shared_ptr<const V4l2Kernel> realV4l2Kernel() {
  auto k = std::make_shared<V4l2Kernel>();
  k->open = [](const std::string& p, int flags) { return ::open(p.c_str(), flags | O_CLOEXEC); };
  k->close = [](int fd) { return ::close(fd); };
  k->ioctl = [](int fd, unsigned long req, void* arg) { return ::ioctl(fd, req, arg); };
  k->mmap = [](std::size_t len, int fd, std::int64_t off) -> void* {
    void* p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, off_t(off));
    return p == MAP_FAILED ? nullptr : p;
  };
  k->munmap = [](void* p, std::size_t len) { ::munmap(p, len); };
  k->pollIn = [](int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    int r = ::poll(&p, 1, ms);
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      errno = EIO;
      return -1;
    }
    return r;
  };
  k->read = [](int fd, void* buf, std::size_t n) { return long(::read(fd, buf, n)); };
  return k;
}

std::shared_ptr<CameraSystem> makeV4l2CameraSystem(std::shared_ptr<const V4l2Kernel> kernel, std::string sysfsRoot,
                                                   std::string devRoot) {
  return std::make_shared<V4l2System>(std::move(kernel), std::move(sysfsRoot), std::move(devRoot));
}

}  // namespace lw
