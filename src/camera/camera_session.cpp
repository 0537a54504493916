#include "camera/camera_session.h"

#include <openssl/rand.h>

#include <thread>

#include "base/clock.h"
#include "base/format.h"
#include "base/log.h"
#include "base/task.h"
#include "camera/camera_refs.h"
#include "camera/exposure_lock.h"
#include "media/camera_frames.h"
#include "platform/camera_device.h"
#include "platform/panic.h"

namespace lw {

const Error errCamOrphaned = Error::sentinel("camera session orphaned");

std::atomic<int> camIndex{-1};
std::atomic<int> camWantWidth{0};
std::atomic<int> camGrayChannel{0};

namespace {

using namespace std::chrono_literals;

std::atomic<Clock*> gCamClock{nullptr};
Clock& camClock() {
  Clock* c = gCamClock.load();
  return c ? *c : realClock();
}

// The latest-frame slot.
struct Slot {
  std::mutex camMu;
  // The following fields are protected by camMu.
  std::shared_ptr<camSession> frameSession;
  std::shared_ptr<const std::vector<std::uint8_t>> gray, bgr;
  int w = 0, h = 0;
  std::int64_t seq = 0;
  CamTime lastFrameAt{};
  std::int64_t intervalNs = 0;  // kept across sessions
  std::int64_t sourceTime = 0;
};
Slot& slot() {
  static Slot s;
  return s;
}

// Session bookkeeping. Lock order: leaseMu, sessMu, then releasingMu or the slot's camMu, then a store's lock.
struct Sessions {
  std::mutex leaseMu;
  bool appRigActive = false;  // guarded by leaseMu
  std::mutex sessMu;
  std::shared_ptr<camSession> running;  // guarded by sessMu
  std::mutex releasingMu;
  std::shared_ptr<camSession> releasing;  // guarded by releasingMu
  std::mutex hookMu;
  std::function<void()> firstFrameHook;  // guarded by hookMu
};
Sessions& sess() {
  static Sessions s;
  return s;
}

struct ReadyReport {
  bool controls = false;
  std::string identity, label;
  int backend = 0;
  std::optional<Error> err;
};

// The capture task's ready report, handed over once: the sender waits until the starter took it.
struct ReadyHandover {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<ReadyReport> report;
  bool taken = false;
};

std::string newCaptureID() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) return "";
  std::string s;
  for (unsigned char c : b) s += format("%02x", unsigned(c));
  return s;
}

// Drops s as the frame session (and retires its store) when it still is one.
void retireFrameSession(const std::shared_ptr<camSession>& s) {
  Slot& sl = slot();
  std::lock_guard lk(sl.camMu);
  if (sl.frameSession == s) {
    s->frames->retire();
    sl.frameSession.reset();
  }
}

// The capture task's side of the ready handshake: false when the starter gave up (stop signalled).
bool camReadySend(camSession& s, ReadyHandover& q, ReadyReport r) {
  if (s.stop.fired()) return false;
  {
    std::lock_guard lk(q.mu);
    q.report = std::move(r);
  }
  q.cv.notify_all();
  // Wait until the starter took it or gave up.
  for (;;) {
    {
      std::lock_guard lk(q.mu);
      if (q.taken) return !s.stop.fired();
    }
    if (s.stop.waitFor(camClock(), 10ms)) return false;
  }
}

void offerReady(ReadyHandover& q, ReadyReport r) {
  std::lock_guard lk(q.mu);
  if (!q.report) q.report = std::move(r);
  q.cv.notify_all();
}

Result<ReadyReport> camWaitReady(const std::shared_ptr<camSession>& s, ReadyHandover& q, std::chrono::nanoseconds limit) {
  std::unique_lock lk(q.mu);
  Clock& clk = camClock();
  if (clk.waitUntil(q.cv, lk, clk.now() + std::chrono::duration_cast<Clock::Duration>(limit),
                    [&] { return q.report.has_value(); })) {
    q.taken = true;
    return *q.report;
  }
  lk.unlock();
  {
    std::lock_guard rl(sess().releasingMu);
    sess().releasing = s;
  }
  s->frames->retire();
  s->stop.fire();
  return fail(format("camera initialization did not finish within %s", std::string("15s")));
}

struct OpenCamera {
  std::unique_ptr<CameraDevice> dev;
  std::string identity, label;
  CameraMode mode;
};

int formatRank(std::uint32_t f) {
  if (f == kFmtMJPG) return 0;
  if (f == kFmtNV12) return 2;
  if (f == kFmtYUYV) return 4;
  return 6;
}

// Opens the selected camera through V4L2 and picks its capture mode.
Result<OpenCamera> v4lOpen(int index, int wantWidth) {
  if (index < 0) return fail("no camera selected; choose a connected camera explicitly");
  auto sys = cameraSystem();
  std::vector<CameraEntry> devs = sys->list();
  if (devs.empty()) return fail("the system lists no cameras (V4L2)");
  for (std::size_t i = 0; i < devs.size(); ++i) {
    logf("Camera %d (V4L2): %s", int(i), devs[i].name);
    std::string ids = camRefVidPid(devs[i].path);
    if (!ids.empty()) {
      logf("Camera %d USB id: %s (from device path)", int(i), ids);
    } else {
      logf("Camera %d USB id: unknown (device path carries no vid/pid)", int(i));
    }
  }
  const std::size_t pick = std::size_t(index) < devs.size() ? std::size_t(index) : 0;
  OpenCamera oc;
  oc.identity = parseCameraID(devs[pick].path);
  oc.label = devs[pick].name;
  auto dev = sys->open(devs[pick]);
  if (!dev) return fail(dev.error());
  oc.dev = std::move(*dev);

  struct Scored {
    CameraMode m;
    long long score;
  };
  std::vector<CameraMode> offered = oc.dev->modes();
  std::vector<camModeOffer> offers;
  for (const auto& m : offered) offers.push_back({m.w, m.fps, fourccText(m.format)});
  ProfileAnchor anchor = camProfileAnchor(offers, wantWidth);
  if (wantWidth > 0 && !anchor.saved) {
    logf("Camera: the saved %d px mode for this camera is not usable here (too slow for calibration work) - "
         "staying on a faster mode.",
         wantWidth);
  }
  std::vector<Scored> modes;
  for (const auto& m : offered) modes.push_back({m, camModeScore(m.w, anchor.width, m.fps, formatRank(m.format))});
  std::stable_sort(modes.begin(), modes.end(), [](const Scored& a, const Scored& b) { return a.score < b.score; });
  logf("Camera: %d modes offered by V4L2 (aiming for %d px wide%s)", int(modes.size()), anchor.width,
       anchor.saved ? " - this camera's saved preference" : "");
  for (std::size_t i = 0; i < modes.size() && i < 6; ++i) {
    logf("Camera mode choice %d: %dx%d %d fps %s", int(i + 1), modes[i].m.w, modes[i].m.h, modes[i].m.fps,
         fourccText(modes[i].m.format));
  }
  bool chosen = false;
  for (std::size_t i = 0; i < modes.size() && i < 4; ++i) {
    const CameraMode& m = modes[i].m;
    if (int code = oc.dev->setMode(m); code != 0) {
      logf("Camera: mode %dx%d refused (0x%08X), trying the next", m.w, m.h, unsigned(code));
      continue;
    }
    logf("Camera: using %dx%d at about %d fps (%s)", m.w, m.h, m.fps, fourccText(m.format));
    chosen = true;
    break;
  }
  (void)chosen;  // with none taken, the driver's current mode is used as it is
  if (auto st = oc.dev->start(); !st) {
    oc.dev->close();
    return fail(format("asking the camera for colour frames failed (%v)", st.error()));
  }
  oc.mode = oc.dev->current();
  if (oc.mode.w < 1 || oc.mode.h < 1) {
    oc.dev->close();
    return fail("the camera reported no frame size");
  }
  logf("Camera format (V4L2): %dx%d %s, top-down", oc.mode.w, oc.mode.h, fourccText(oc.mode.format));
  {
    Slot& sl = slot();
    std::lock_guard lk(sl.camMu);
    sl.seq = 0;
    sl.gray.reset();
  }
  return oc;
}

// The read loop of a V4L2 session.
void v4lLoop(const std::shared_ptr<camSession>& s, OpenCamera& oc) {
  int failures = 0;
  std::vector<std::uint8_t> bgr, gray;
  for (;;) {
    if (s->stop.fired()) return;
    if (auto fn = s->takeControl()) {
      fn(*oc.dev);
      continue;
    }
    RawFrame f;
    auto r = oc.dev->read(f, 100ms);
    Status st;
    if (!r) {
      st = fail(r.error());
    } else if (*r && camConvert(f, camGrayChannel.load(), bgr, gray)) {
      st = camStoreFrame(s, f.w, f.h, std::move(gray), std::move(bgr), f.sourceTime, oc.identity, true);
      bgr.clear();
      gray.clear();
    }
    if (st) {
      failures = 0;
      continue;
    }
    if (errorIs(st.error(), errCamOrphaned)) return;
    if (++failures == 1) logf("ERROR camera: %v", st.error());
    if (failures > 100) {
      logf("Camera: no frames after repeated driver errors - the camera session ended. Try unplugging and "
           "replugging the camera.");
      return;
    }
    camClock().sleepFor(50ms);
  }
}

// The compatibility path: read() I/O asking 640x480 BGR24; no controls, no identity.
void compatCapture(const std::shared_ptr<camSession>& s, ReadyHandover& q) {
  auto sys = cameraSystem();
  std::vector<CameraEntry> devs = sys->list();
  const int idx = camIndex.load();
  if (idx < 0 || std::size_t(idx) >= devs.size()) {
    offerReady(q, {false, "", "", 2, Error("no camera answered (another program may be using it)")});
    return;
  }
  auto dev = sys->openCompat(devs[std::size_t(idx)]);
  if (!dev) {
    offerReady(q, {false, "", "", 2, Error("no camera answered (another program may be using it)")});
    return;
  }
  CameraDevice& d = **dev;
  (void)d.setMode({640, 480, 0, kFmtBGR3});
  CameraMode m = d.current();
  if (m.w < 1 || m.h < 1 || !d.start()) {
    d.close();
    offerReady(q, {false, "", "", 2, Error("could not read the camera format")});
    return;
  }
  const bool yuy2 = m.format == kFmtYUYV;
  const std::uint32_t compression = yuy2 ? 0x32595559u : (m.format == kFmtBGR3 ? 0u : m.format);
  const int bits = yuy2 ? 16 : 24;
  {
    Slot& sl = slot();
    std::lock_guard lk(sl.camMu);
    sl.seq = 0;
    sl.gray.reset();
  }
  logf("Camera format: %dx%d, %d bit, compression 0x%X", m.w, m.h, bits, compression);
  if (!camReadySend(*s, q, {false, "", "", 2, std::nullopt})) {
    d.close();
    return;
  }
  std::vector<std::uint8_t> bgr, gray;
  while (!s->stop.fired()) {
    RawFrame f;
    auto r = d.read(f, 100ms);
    if (r && *r && vfwConvert(compression, bits, f.w, -f.h, f.data.data(), f.data.size(), bgr, gray)) {
      (void)camStoreFrame(s, f.w, f.h, std::move(gray), std::move(bgr), 0, "", false);
      bgr.clear();
      gray.clear();
    }
    camClock().sleepFor(15ms);
  }
  d.close();
}

void captureTask(std::shared_ptr<camSession> s, std::shared_ptr<ReadyHandover> q) {
  std::optional<OpenCamera> oc;
  try {
    const char* vfw = std::getenv("LW_CAM_VFW");
    std::optional<Error> mfErr;
    if (!vfw || !*vfw) {
      auto o = v4lOpen(camIndex.load(), camWantWidth.load());
      if (o) {
        oc = std::move(*o);
        if (camReadySend(*s, *q, {true, oc->identity, oc->label, 1, std::nullopt})) v4lLoop(s, *oc);
      } else {
        mfErr = o.error();
      }
    }
    if (!oc) {
      if (mfErr) logf("Camera: V4L2 did not work (%v). Trying the compatibility path.", *mfErr);
      if (!s->stop.fired()) compatCapture(s, *q);
    }
  } catch (const std::exception& e) {
    logf("PANIC in camera: %v at %s", panicText(e), panicStack());
    offerReady(*q, {false, "", "", 0, Error(format("camera crashed: %v", panicText(e)))});
  } catch (...) {
    logf("PANIC in camera: %v at %s", std::string("unknown exception"), panicStack());
    offerReady(*q, {false, "", "", 0, Error("camera crashed: unknown exception")});
  }
  if (oc && oc->dev) {
    runGuarded("camera close", [&] { scanRestoreOnClose(*oc->dev, *s); });
    oc->dev->close();
  }
  s->frames->retire();
  s->done.fire();
}

void runFirstFrameHook() {
  std::function<void()> h;
  {
    std::lock_guard lk(sess().hookMu);
    h = sess().firstFrameHook;
  }
  if (h) std::thread([h] {
    try {
      h();
    } catch (...) {
    }
  }).detach();
}

Result<std::shared_ptr<camSession>> startCameraInternal() {
  Sessions& ss = sess();
  if (camIndex.load() < 0) return fail("selected camera is missing; choose a connected camera explicitly");
  std::unique_lock sl(ss.sessMu);
  if (!camDriverReleased()) {
    return fail("previous camera worker is still releasing the driver; no new capture was opened");
  }
  if (ss.running) {
    if (camSessionAlive(*ss.running)) return ss.running;
    auto old = std::move(ss.running);
    retireFrameSession(old);
    logf("Camera: the previous session's reader had already stopped - opening a fresh session.");
  }
  auto s = std::make_shared<camSession>();
  s->captureID = newCaptureID();
  if (s->captureID.empty()) return fail("no random bytes for the capture id");
  s->frames = newCaptureDeviceFrames("", s->captureID, 1);
  {
    Slot& slt = slot();
    std::lock_guard lk(slt.camMu);
    slt.frameSession = s;
  }
  auto q = std::make_shared<ReadyHandover>();
  std::thread(captureTask, s, q).detach();
  auto rep = camWaitReady(s, *q, 15s);
  if (rep && rep->err) rep = fail(*rep->err);
  if (!rep) {
    retireFrameSession(s);
    return fail(rep.error());
  }
  s->controls = rep->controls;
  s->identity = rep->identity;
  s->backend = rep->backend;
  s->label = rep->label;
  ss.running = s;
  sl.unlock();

  for (int i = 0; i < 100; ++i) {
    {
      Slot& slt = slot();
      std::lock_guard lk(slt.camMu);
      if (slt.seq > 0) {
        if (slt.frameSession == s) {
          s->w = slt.w;
          s->h = slt.h;
        }
        break;
      }
    }
    if (i == 99) {
      stopCamera();
      return fail("the camera connected but no readable frames arrived (format not RGB24/YUY2?)");
    }
    camClock().sleepFor(50ms);
  }
  runFirstFrameHook();
  return s;
}

}  // namespace

void CamSignal::fire() {
  {
    std::lock_guard lk(mu_);
    fired_.store(true);
  }
  cv_.notify_all();
}

bool CamSignal::waitFor(Clock& clock, std::chrono::nanoseconds d) {
  std::unique_lock lk(mu_);
  return clock.waitUntil(cv_, lk, clock.now() + std::chrono::duration_cast<Clock::Duration>(d),
                         [this] { return fired_.load(); });
}

Status camSession::sendControl(std::function<void(CameraDevice&)> fn, std::chrono::nanoseconds acceptWithin) {
  const Clock::TimePoint deadline = camClock().now() + std::chrono::duration_cast<Clock::Duration>(acceptWithin);
  std::unique_lock lk(ctlMu_);
  const std::uint64_t mine = ++ctlNext_;
  ctl_.push_back({mine, std::move(fn)});
  for (;;) {
    if (ctlTaken_ >= mine) return {};
    const bool ended = done.fired() || stop.fired();
    if (ended || camClock().now() > deadline) {
      std::erase_if(ctl_, [&](const auto& e) { return e.first == mine; });
      return fail(ended ? "the camera session ended" : "the capture task did not take the control work in time");
    }
    ctlCv_.wait_for(lk, 20ms);
  }
}

std::function<void(CameraDevice&)> camSession::takeControl() {
  std::lock_guard lk(ctlMu_);
  if (ctl_.empty()) return {};
  auto e = std::move(ctl_.front());
  ctl_.pop_front();
  ctlTaken_ = e.first;
  ctlCv_.notify_all();
  return std::move(e.second);
}

bool camSessionAlive(const camSession& s) { return !s.done.fired(); }

void setCameraClock(Clock* clock) { gCamClock.store(clock); }
Clock& cameraClock() { return camClock(); }

CamFrameView camLatest() {
  Slot& sl = slot();
  std::lock_guard lk(sl.camMu);
  return {sl.gray, sl.bgr, sl.w, sl.h, sl.seq, sl.lastFrameAt, sl.intervalNs, sl.sourceTime};
}

std::int64_t camSeq() {
  Slot& sl = slot();
  std::lock_guard lk(sl.camMu);
  return sl.seq;
}

std::int64_t camFrameInterval() {
  Slot& sl = slot();
  std::lock_guard lk(sl.camMu);
  return sl.intervalNs;
}

void camStampAt(CamTime t) {
  Slot& sl = slot();  // the caller holds camMu
  if (sl.lastFrameAt != CamTime{}) {
    const std::int64_t d = std::chrono::duration_cast<std::chrono::nanoseconds>(t - sl.lastFrameAt).count();
    if (d > 0 && d < 1'000'000'000) sl.intervalNs = sl.intervalNs == 0 ? d : (2 * d + 8 * sl.intervalNs) / 10;
  }
  sl.lastFrameAt = t;
}

void camResetSlotForTesting() {
  Slot& sl = slot();
  std::lock_guard lk(sl.camMu);
  sl.gray.reset();
  sl.bgr.reset();
  sl.w = sl.h = 0;
  sl.seq = 0;
  sl.lastFrameAt = CamTime{};
  sl.intervalNs = 0;
  sl.sourceTime = 0;
}

Status camStoreFrame(const std::shared_ptr<camSession>& s, int w, int h, std::vector<std::uint8_t> gray,
                     std::vector<std::uint8_t> bgr, std::int64_t sourceTime, const std::string& identity,
                     bool publish) {
  Slot& sl = slot();
  std::lock_guard lk(sl.camMu);
  if (sl.frameSession != s) {
    if (publish) return fail(errCamOrphaned);
    return {};  // the compatibility path stores nothing without a frame session
  }
  const CamTime now = camClock().now();
  if (publish && !identity.empty()) {
    s->frames->setDevice(identity);
    (void)s->frames->publish(1, w, h, gray, sourceTime, bgr, now);
  }
  sl.gray = std::make_shared<const std::vector<std::uint8_t>>(std::move(gray));
  sl.bgr = std::make_shared<const std::vector<std::uint8_t>>(std::move(bgr));
  sl.w = w;
  sl.h = h;
  sl.sourceTime = sourceTime;
  ++sl.seq;
  camStampAt(now);
  return {};
}

std::vector<camInfo> listCameraInfos() {
  std::vector<camInfo> out;
  for (const auto& e : cameraSystem()->list()) out.push_back({format("%d: %s", int(out.size()), e.name), e.path});
  if (!out.empty()) {
    std::string labels;
    for (std::size_t i = 0; i < out.size(); ++i) labels += (i ? " | " : "") + out[i].Label;
    logf("Cameras the system lists: %s", labels);
  }
  return out;
}

std::vector<std::string> listCameras() {
  std::vector<std::string> out;
  for (auto& c : listCameraInfos()) out.push_back(std::move(c.Label));
  return out;
}

Result<CameraLease> startCameraLease() {
  Sessions& ss = sess();
  std::lock_guard lease(ss.leaseMu);
  if (ss.appRigActive) return fail("stereo camera rig is active or retiring");
  std::shared_ptr<camSession> before;
  {
    std::lock_guard sl(ss.sessMu);
    before = ss.running;
  }
  auto s = startCameraInternal();
  if (!s) return fail(s.error());
  return CameraLease{*s, *s != before};
}

Result<std::shared_ptr<camSession>> startCamera() {
  auto l = startCameraLease();
  if (!l) return fail(l.error());
  return l->session;
}

void stopCameraOwned(const std::shared_ptr<camSession>& only) {
  Sessions& ss = sess();
  std::shared_ptr<camSession> s;
  {
    std::lock_guard sl(ss.sessMu);
    if (only && only != ss.running) return;
    s = std::move(ss.running);
    if (!s) return;
    s->frames->retire();
    std::lock_guard rl(ss.releasingMu);
    ss.releasing = s;
  }
  retireFrameSession(s);
  s->frames->retire();
  s->stop.fire();
  if (!s->done.waitFor(camClock(), 4s)) {
    logf("Camera driver did not answer the stop within 4 s - left it behind and its frames are now ignored. If "
         "this repeats, unplug and replug the camera.");
  }
}

void stopCamera() { stopCameraOwned(nullptr); }

bool camDriverReleased() {
  Sessions& ss = sess();
  std::lock_guard rl(ss.releasingMu);
  if (!ss.releasing) return true;
  if (!ss.releasing->done.fired()) return false;
  ss.releasing.reset();
  return true;
}

std::shared_ptr<camSession> camRunningSession() {
  std::lock_guard sl(sess().sessMu);
  return sess().running;
}

void setAppRigActive(bool on) {
  std::lock_guard lk(sess().leaseMu);
  sess().appRigActive = on;
}

bool camMarkAppRig(const std::function<bool()>& admit) {
  std::lock_guard lk(sess().leaseMu);
  if (sess().appRigActive || !admit()) return false;
  sess().appRigActive = true;
  return true;
}

void setCameraFirstFrameHook(std::function<void()> hook) {
  std::lock_guard lk(sess().hookMu);
  sess().firstFrameHook = std::move(hook);
}

namespace {

std::uint8_t greyOf(const std::uint8_t* bgr, int channel) {
  if (channel >= 1 && channel <= 3) return bgr[3 - channel];
  return std::uint8_t((77 * bgr[2] + 150 * bgr[1] + 29 * bgr[0]) >> 8);
}

}  // namespace

bool camConvert(const RawFrame& f, int grayChannel, std::vector<std::uint8_t>& bgr, std::vector<std::uint8_t>& gray) {
  if (f.w <= 0 || f.h <= 0 || f.w > 8192 || f.h > 8192) return false;
  const std::size_t px = std::size_t(f.w) * std::size_t(f.h);
  bgr.resize(px * 3);
  Status st;
  if (f.format == kFmtMJPG) {
    st = mjpegToBGR(f.data, f.w, f.h, bgr.data());
  } else if (f.format == kFmtYUYV) {
    st = yuyvToBGR(f.data, f.w, f.h, f.bytesPerLine, bgr.data());
  } else if (f.format == kFmtNV12) {
    st = nv12ToBGR(f.data, f.w, f.h, f.bytesPerLine, bgr.data());
  } else if (f.format == kFmtBGR3) {
    st = bgr24Rows(f.data, f.w, f.h, f.bytesPerLine, bgr.data());
  } else {
    return false;
  }
  if (!st) return false;  // a short or damaged frame is skipped without an error
  gray.resize(px);
  for (std::size_t i = 0; i < px; ++i) gray[i] = greyOf(&bgr[3 * i], grayChannel);
  return true;
}

bool vfwConvert(std::uint32_t compression, int bitCount, int width, int height, const std::uint8_t* data,
                std::size_t len, std::vector<std::uint8_t>& bgr, std::vector<std::uint8_t>& gray) {
  const int W = width;
  const long long N = height < 0 ? -static_cast<long long>(height) : height;
  if (W < 1 || N < 1 || !data || N > 8192 || W > 8192) return false;
  const std::size_t px = std::size_t(W) * std::size_t(N);
  if (compression == 0 && bitCount == 24 && len >= 3 * px) {
    bgr.resize(3 * px);
    gray.resize(px);
    for (long long y = 0; y < N; ++y) {
      const long long src = height < 0 ? y : height - 1 - y;
      const std::uint8_t* s = data + std::size_t(src) * std::size_t(W) * 3;
      std::uint8_t* o = bgr.data() + std::size_t(y) * std::size_t(W) * 3;
      std::uint8_t* g = gray.data() + std::size_t(y) * std::size_t(W);
      for (int x = 0; x < W; ++x) {
        const int b = s[3 * x], gg = s[3 * x + 1], r = s[3 * x + 2];
        o[3 * x] = std::uint8_t(b);
        o[3 * x + 1] = std::uint8_t(gg);
        o[3 * x + 2] = std::uint8_t(r);
        g[x] = std::uint8_t((30 * r + 59 * gg + 11 * b) / 100);
      }
    }
    return true;
  }
  if (compression == 0x32595559u && len >= 2 * px) {
    bgr.resize(3 * px);
    gray.resize(px);
    auto lim = [](int v) { return std::uint8_t(std::min(255, std::max(0, v))); };
    for (std::size_t p = 0; p < px; ++p) {
      const std::size_t row = p / std::size_t(W), j = p % std::size_t(W);
      const int Y = data[2 * p];
      const std::size_t even = row * std::size_t(W) + (j & ~std::size_t(1));
      const int U = data[2 * even + 1] - 128, V = data[2 * even + 3 < len ? 2 * even + 3 : 2 * even + 1] - 128;
      gray[p] = std::uint8_t(Y);
      bgr[3 * p] = lim(Y + (1770 * U) / 1000);
      bgr[3 * p + 1] = lim(Y - (344 * U + 714 * V) / 1000);
      bgr[3 * p + 2] = lim(Y + (1403 * V) / 1000);
    }
    return true;
  }
  return false;
}

}  // namespace lw
