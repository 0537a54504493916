#include "platform/v4l2_fake.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace lw {

namespace {

int bytesPerPixel(std::uint32_t f) {
  if (f == V4L2_PIX_FMT_YUYV) return 2;
  if (f == V4L2_PIX_FMT_BGR24) return 3;
  if (f == V4L2_PIX_FMT_NV12) return 1;
  return 0;  // compressed
}

}  // namespace

struct FakeV4l2::Impl {
  struct Open {
    std::size_t dev;
    FakeV4l2Mode mode;
    v4l2_pix_format fmt{};
    std::vector<std::vector<std::uint8_t>> bufs;
    std::vector<bool> queued;
    std::vector<std::uint32_t> used;
    bool on = false;
    std::uint64_t seq = 0;
  };
  mutable std::mutex mu;
  std::vector<FakeV4l2Device> devs;
  std::map<int, Open> fds;
  int nextFd = 1000;
  std::vector<std::string> calls;

  void setFmt(Open& o, const FakeV4l2Mode& m, int w, int h) {
    o.mode = m;
    const FakeV4l2Device& d = devs[o.dev];
    o.fmt = {};
    o.fmt.width = std::uint32_t(w);
    o.fmt.height = std::uint32_t(h);
    o.fmt.pixelformat = m.format;
    o.fmt.field = V4L2_FIELD_NONE;
    const int bpp = bytesPerPixel(m.format);
    o.fmt.bytesperline = bpp ? std::uint32_t(w * bpp + d.pad) : 0;
    if (!bpp) {
      o.fmt.sizeimage = std::uint32_t(w * h * 3);
    } else if (m.format == V4L2_PIX_FMT_NV12) {
      o.fmt.sizeimage = o.fmt.bytesperline * std::uint32_t(h) * 3 / 2;
    } else {
      o.fmt.sizeimage = o.fmt.bytesperline * std::uint32_t(h);
    }
  }

  std::vector<std::uint8_t> makeFrame(Open& o) {
    const FakeV4l2Device& d = devs[o.dev];
    if (!d.frame) return {};
    return d.frame(o.fmt.pixelformat, int(o.fmt.width), int(o.fmt.height), int(o.fmt.bytesperline), o.seq++);
  }

  // The control calls, answered from the device's control table (EINVAL for an unknown id, as drivers do).
  int control(FakeV4l2Device& d, unsigned long req, void* arg) {
    if (!d.controls) {
      errno = EINVAL;
      return -1;
    }
    std::lock_guard lk(d.controls->mu);
    const std::uint32_t id =
        req == VIDIOC_QUERYCTRL ? static_cast<v4l2_queryctrl*>(arg)->id : static_cast<v4l2_control*>(arg)->id;
    auto it = d.controls->table.find(id);
    if (it == d.controls->table.end()) {
      errno = EINVAL;
      return -1;
    }
    SimulatedControl& c = it->second;
    if (req == VIDIOC_QUERYCTRL) {
      calls.push_back("QUERYCTRL");
      auto* q = static_cast<v4l2_queryctrl*>(arg);
      q->minimum = c.info.minimum;
      q->maximum = c.info.maximum;
      q->step = c.info.step;
      q->default_value = c.info.defaultValue;
      q->flags = 0;
      return 0;
    }
    auto* v = static_cast<v4l2_control*>(arg);
    if (req == VIDIOC_G_CTRL) {
      v->value = c.value;
      return 0;
    }
    calls.push_back("S_CTRL");
    if (c.refuseChange != 0 && v->value != c.value) {
      errno = c.refuseChange;
      return -1;
    }
    if (v->value < c.info.minimum || v->value > c.info.maximum) {
      errno = EINVAL;
      return -1;
    }
    if (!c.ignoreSet) c.value = v->value;
    return 0;
  }

  int ioctl(int fd, unsigned long req, void* arg) {
    std::lock_guard lk(mu);
    auto it = fds.find(fd);
    if (it == fds.end()) {
      errno = EBADF;
      return -1;
    }
    Open& o = it->second;
    FakeV4l2Device& d = devs[o.dev];
    auto bad = [](int e) {
      errno = e;
      return -1;
    };
    switch (req) {
      case VIDIOC_QUERYCAP: {
        auto* c = static_cast<v4l2_capability*>(arg);
        *c = {};
        std::strcpy(reinterpret_cast<char*>(c->driver), "fake");
        c->device_caps = (d.capture ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_META_CAPTURE) |
                         (d.streaming ? V4L2_CAP_STREAMING : 0) | (d.readIO ? V4L2_CAP_READWRITE : 0);
        c->capabilities = c->device_caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
      }
      case VIDIOC_ENUM_FMT: {
        auto* f = static_cast<v4l2_fmtdesc*>(arg);
        std::vector<std::uint32_t> fmts;
        for (const auto& m : d.modes)
          if (std::find(fmts.begin(), fmts.end(), m.format) == fmts.end()) fmts.push_back(m.format);
        if (f->index >= fmts.size()) return bad(EINVAL);
        f->pixelformat = fmts[f->index];
        return 0;
      }
      case VIDIOC_ENUM_FRAMESIZES: {
        auto* s = static_cast<v4l2_frmsizeenum*>(arg);
        std::uint32_t n = 0;
        for (const auto& m : d.modes) {
          if (m.format != s->pixel_format) continue;
          if (n++ == s->index) {
            s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
            s->discrete.width = std::uint32_t(m.w);
            s->discrete.height = std::uint32_t(m.h);
            return 0;
          }
        }
        return bad(EINVAL);
      }
      case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto* iv = static_cast<v4l2_frmivalenum*>(arg);
        for (const auto& m : d.modes) {
          if (m.format != iv->pixel_format || m.w != int(iv->width) || m.h != int(iv->height)) continue;
          if (iv->index >= m.fps.size()) return bad(EINVAL);
          iv->type = V4L2_FRMIVAL_TYPE_DISCRETE;
          iv->discrete = {1, std::uint32_t(m.fps[iv->index])};
          return 0;
        }
        return bad(EINVAL);
      }
      case VIDIOC_S_FMT: {
        calls.push_back("S_FMT");
        auto* f = static_cast<v4l2_format*>(arg);
        const int w = int(f->fmt.pix.width), h = int(f->fmt.pix.height);
        if (d.refuse.count({w, h})) {
          if (!d.adjustRefused) return bad(EINVAL);
          f->fmt.pix = o.fmt;  // keeps what it had
          return 0;
        }
        for (const auto& m : d.modes) {
          if (m.format == f->fmt.pix.pixelformat && m.w == w && m.h == h) {
            setFmt(o, m, w, h);
            f->fmt.pix = o.fmt;
            return 0;
          }
        }
        f->fmt.pix = o.fmt;  // not offered: the driver keeps its format
        return 0;
      }
      case VIDIOC_G_FMT:
        static_cast<v4l2_format*>(arg)->fmt.pix = o.fmt;
        return 0;
      case VIDIOC_S_PARM:
        return 0;
      case VIDIOC_REQBUFS: {
        calls.push_back("REQBUFS");
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        r->count = 4;
        o.bufs.assign(4, std::vector<std::uint8_t>(std::max<std::uint32_t>(o.fmt.sizeimage, 1)));
        o.queued.assign(4, false);
        o.used.assign(4, 0);
        return 0;
      }
      case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= o.bufs.size()) return bad(EINVAL);
        b->length = std::uint32_t(o.bufs[b->index].size());
        b->m.offset = b->index * 4096;
        return 0;
      }
      case VIDIOC_QBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= o.bufs.size()) return bad(EINVAL);
        o.queued[b->index] = true;
        return 0;
      }
      case VIDIOC_STREAMON:
        calls.push_back("STREAMON");
        o.on = true;
        return 0;
      case VIDIOC_STREAMOFF:
        calls.push_back("STREAMOFF");
        o.on = false;
        return 0;
      case VIDIOC_DQBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (d.failReads && d.failReads->load() > 0) {
          d.failReads->fetch_sub(1);
          return bad(EIO);
        }
        for (std::size_t i = 0; i < o.bufs.size(); ++i) {
          if (!o.queued[i]) continue;
          std::vector<std::uint8_t> f = makeFrame(o);
          const std::size_t n = std::min(f.size(), o.bufs[i].size());
          std::memcpy(o.bufs[i].data(), f.data(), n);
          o.queued[i] = false;
          b->index = std::uint32_t(i);
          b->bytesused = std::uint32_t(n);
          b->flags = 0;
          b->timestamp = {0, 0};
          return 0;
        }
        return bad(EAGAIN);
      }
      case VIDIOC_QUERYCTRL:
      case VIDIOC_G_CTRL:
      case VIDIOC_S_CTRL:
        return control(d, req, arg);
      default:
        return bad(ENOTTY);
    }
  }
};

FakeV4l2::FakeV4l2() : impl_(std::make_shared<Impl>()) {}

void FakeV4l2::add(FakeV4l2Device d) {
  std::lock_guard lk(impl_->mu);
  impl_->devs.push_back(std::move(d));
}

std::vector<std::string> FakeV4l2::calls() const {
  std::lock_guard lk(impl_->mu);
  return impl_->calls;
}

std::shared_ptr<const V4l2Kernel> FakeV4l2::kernel() {
  auto k = std::make_shared<V4l2Kernel>();
  std::shared_ptr<Impl> im = impl_;
  k->open = [im](const std::string& path, int) {
    std::lock_guard lk(im->mu);
    for (std::size_t i = 0; i < im->devs.size(); ++i) {
      if (im->devs[i].node != path) continue;
      int fd = im->nextFd++;
      Impl::Open o;
      o.dev = i;
      if (!im->devs[i].modes.empty()) {
        const auto& m = im->devs[i].modes.front();
        im->setFmt(o, m, m.w, m.h);
      }
      im->fds[fd] = std::move(o);
      return fd;
    }
    errno = ENOENT;
    return -1;
  };
  k->close = [im](int fd) {
    std::lock_guard lk(im->mu);
    return im->fds.erase(fd) ? 0 : -1;
  };
  k->ioctl = [im](int fd, unsigned long req, void* arg) { return im->ioctl(fd, req, arg); };
  k->mmap = [im](std::size_t len, int fd, std::int64_t off) -> void* {
    std::lock_guard lk(im->mu);
    auto it = im->fds.find(fd);
    if (it == im->fds.end()) return nullptr;
    std::size_t i = std::size_t(off / 4096);
    if (i >= it->second.bufs.size() || len > it->second.bufs[i].size()) return nullptr;
    return it->second.bufs[i].data();
  };
  k->munmap = [](void*, std::size_t) {};
  k->pollIn = [im](int fd, int) {
    int fps;
    {
      std::lock_guard lk(im->mu);
      auto it = im->fds.find(fd);
      if (it == im->fds.end()) {
        errno = EBADF;
        return -1;
      }
      fps = im->devs[it->second.dev].fps;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(1'000'000 / std::max(1, fps)));
    return 1;
  };
  k->read = [im](int fd, void* buf, std::size_t n) -> long {
    std::lock_guard lk(im->mu);
    auto it = im->fds.find(fd);
    if (it == im->fds.end()) {
      errno = EBADF;
      return -1;
    }
    std::vector<std::uint8_t> f = im->makeFrame(it->second);
    const std::size_t k2 = std::min(n, f.size());
    std::memcpy(buf, f.data(), k2);
    return long(k2);
  };
  return k;
}

}  // namespace lw
