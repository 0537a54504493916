#include "camera/exposure_lock.h"

#include <filesystem>
#include <mutex>

#include "base/atomic_file.h"
#include "base/data_dir.h"
#include "base/format.h"
#include "base/json_record.h"
#include "base/log.h"
#include "camera/camera_identity.h"
#include "camera/camera_session.h"
#include "platform/camera_device.h"

namespace lw {

std::atomic<bool> camExposureHeld{false};

namespace {

using namespace std::chrono_literals;

std::string joinWith(const std::vector<std::string>& v, const char* sep) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? sep : "") + v[i];
  return s;
}

// --- the journal ---

struct JournalProp {
  std::uint32_t prop = 0;
  std::int32_t value = 0, flags = 0;
  bool hasAuto = false;
  std::int32_t autoValue = 0;
  std::string name;
};
template <class IO>
void jsonFields(IO& io, JournalProp& p) {
  io("prop", p.prop);
  io("value", p.value);
  io("flags", p.flags);
  io("hasAuto", p.hasAuto);
  io("autoValue", p.autoValue);
  io("name", p.name);
}
struct JournalEntry {
  std::string identity, label;
  std::vector<JournalProp> props;
};
template <class IO>
void jsonFields(IO& io, JournalEntry& e) {
  io("identity", e.identity);
  io("label", e.label);
  io("props", e.props);
}
struct Journal {
  std::vector<JournalEntry> cameras;
};
template <class IO>
void jsonFields(IO& io, Journal& j) {
  io("cameras", j.cameras);
}

std::mutex gJournalMu;

Journal readJournal() {
  Journal j;
  auto text = readFileBytes(cameraControlJournalPath());
  if (!text || !json::unmarshal(*text, j, {.strict = true})) return {};
  return j;
}

void writeJournal(const Journal& j) {
  const auto path = cameraControlJournalPath();
  std::error_code ec;
  if (j.cameras.empty()) {
    std::filesystem::remove(path, ec);
    return;
  }
  auto text = json::marshal(j);
  if (!text) return;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (auto st = writeFileAtomic(path, *text); !st) logf("Scan: could not journal the camera settings (%v).", st.error());
}

void journalPut(const std::string& identity, const std::vector<savedCamProp>& saved) {
  std::lock_guard lk(gJournalMu);
  Journal j = readJournal();
  std::erase_if(j.cameras, [&](const JournalEntry& e) { return e.identity == identity; });
  JournalEntry e{identity, "", {}};
  for (const auto& s : saved) e.props.push_back({s.prop, s.value, s.flags, s.hasAuto, s.autoValue, s.name});
  j.cameras.push_back(std::move(e));
  writeJournal(j);
}

void journalDrop(const std::string& identity) {
  std::lock_guard lk(gJournalMu);
  Journal j = readJournal();
  const std::size_t before = j.cameras.size();
  std::erase_if(j.cameras, [&](const JournalEntry& e) { return e.identity == identity; });
  if (j.cameras.size() != before) writeJournal(j);
}

const CamProp* propFor(std::uint32_t value) {
  for (const auto& p : scanLockProps())
    if (p.value == value) return &p;
  return nullptr;
}

}  // namespace

const std::vector<CamProp>& scanLockProps() {
  static const std::vector<CamProp> props = {
      {"exposure", camctl::kExposureAbsolute, camctl::kExposureAuto, camctl::kExposureModeManual},
      {"focus", camctl::kFocusAbsolute, camctl::kFocusAuto, 0},
      {"white balance", camctl::kWhiteBalanceTemperature, camctl::kAutoWhiteBalance, 0},
      {"gain", camctl::kGain, camctl::kAutoGain, 0},
  };
  return props;
}

camControl camControlsFor(CameraDevice* dev) { return camControl{dev}; }

camControl::Range camControl::ctrlRange(const CamProp& p) const {
  CameraControlInfo info;
  if (!dev || dev->queryControl(p.value, info) != 0) return {};
  return {info.minimum, info.maximum, info.step, info.defaultValue, true};
}

CamRead camControl::read(const CamProp& p) const {
  CamRead r;
  if (!dev || dev->getControl(p.value, r.value) != 0) return r;
  r.flags = 2;
  if (p.automatic != 0) {
    const int code = dev->getControl(p.automatic, r.autoValue);
    if (code == 0) {
      r.hasAuto = true;
      r.flags = r.autoValue == p.manual ? 2 : 1;
    } else if (code != camctl::kNoSuchControl) {
      return r;
    }
  }
  r.ok = true;
  return r;
}

std::string camControl::setManual(const CamProp& p, std::int32_t value) const {
  CameraControlInfo info;
  if (!dev || dev->queryControl(p.value, info) != 0) return format("the camera driver exposes no %s control", p.name);
  CameraControlInfo autoInfo;
  if (p.automatic != 0 && dev->queryControl(p.automatic, autoInfo) == 0) {
    if (const int code = dev->setControl(p.automatic, p.manual); code != 0) {
      return format("the camera refused manual %s (0x%08X)", p.name, unsigned(code));
    }
  }
  if (const int code = dev->setControl(p.value, value); code != 0) {
    return format("the camera refused manual %s (0x%08X)", p.name, unsigned(code));
  }
  const CamRead r = read(p);
  if (!r.ok) return format("could not verify manual %s", p.name);
  if (r.value != value || r.flags != 2) {
    return format("the camera says %s is %d (flags %d) after we set %d manual - it did not stick", p.name, r.value,
                  r.flags, value);
  }
  return "";
}

bool camControl::restore(const savedCamProp& s) const {
  const CamProp* p = propFor(s.prop);
  if (!dev || !p) return false;
  // The value goes back while the camera is still manual; then the automatic mode it had.
  bool set = dev->setControl(p->value, s.value) == 0;
  if (s.hasAuto) set = dev->setControl(p->automatic, s.autoValue) == 0 && set;
  const CamRead r = read(*p);
  return set && r.ok && r.value == s.value && r.flags == s.flags && r.hasAuto == s.hasAuto &&
         (!s.hasAuto || r.autoValue == s.autoValue);
}

std::vector<std::string> camScanLock::unlock() {
  std::vector<std::string> restored;
  for (const auto& s : saved) {
    if (ctrl.restore(s)) {
      restored.push_back(s.name);
    } else {
      logf("Scan: could not verify restoration of camera %s.", s.name);
    }
  }
  return restored;
}

std::shared_ptr<camScanLock> lockCameraForScan(CameraDevice& dev, const std::string& identity) {
  auto lock = std::make_shared<camScanLock>();
  lock->ctrl = camControlsFor(&dev);
  std::vector<const CamProp*> readable;
  for (const auto& p : scanLockProps()) {
    const CamRead r = lock->ctrl.read(p);
    if (!r.ok) {
      lock->fail.push_back(std::string(p.name) + ": current value cannot be read; unchanged");
      continue;
    }
    lock->saved.push_back({p.value, r.value, r.flags, r.hasAuto, r.autoValue, p.name});
    readable.push_back(&p);
  }
  // The settings are on disk before the camera changes, so a run that dies holding the lock is undone.
  if (!lock->saved.empty()) journalPut(identity, lock->saved);
  for (std::size_t i = 0; i < readable.size(); ++i) {
    const CamProp& p = *readable[i];
    if (std::string err = lock->ctrl.setManual(p, lock->saved[i].value); !err.empty()) {
      lock->fail.push_back(err);
      continue;
    }
    lock->ok.push_back(std::string(p.name) + " held at current value");
    if (p.value == camctl::kExposureAbsolute) lock->exposureLocked = true;
  }
  return lock;
}

bool cameraControlFor(const std::shared_ptr<camSession>& want,
                      const std::function<void(CameraDevice&, camSession&)>& fn) {
  std::shared_ptr<camSession> s = camRunningSession();
  if (!s || !s->controls || (want && want != s)) return false;
  auto ran = std::make_shared<CamSignal>();
  std::weak_ptr<camSession> weak = s;
  auto wrapped = [fn, ran, weak](CameraDevice& dev) {
    struct Done {
      CamSignal& sig;
      ~Done() { sig.fire(); }
    } done{*ran};
    if (auto live = weak.lock()) fn(dev, *live);
  };
  if (!s->sendControl(wrapped, 5s)) return false;
  while (!ran->fired()) {
    if (s->done.fired()) return ran->fired();
    (void)ran->waitFor(cameraClock(), 20ms);
  }
  return true;
}

void cameraControlDo(const std::function<void(CameraDevice&, camSession&)>& fn) { (void)cameraControlFor(nullptr, fn); }

ScanLockResult scanLockCamera() {
  ScanLockResult out{false, kCamControlsUnavailable};
  cameraControlDo([&](CameraDevice& dev, camSession& s) {
    if (s.scanLock) {
      auto old = std::move(s.scanLock);
      (void)old->unlock();
      old->close();
    }
    s.scanLock = lockCameraForScan(dev, s.identity.empty() ? s.label : s.identity);
    out.locked = s.scanLock->exposureLocked;
    camExposureHeld.store(out.locked);
    out.report = "Scan camera lock: " + joinWith(s.scanLock->ok, "; ");
    if (!s.scanLock->fail.empty()) out.report += ". Could not lock: " + joinWith(s.scanLock->fail, "; ");
  });
  return out;
}

void scanUnlockCamera() {
  camExposureHeld.store(false);
  cameraControlDo([](CameraDevice&, camSession& s) {
    auto lock = std::move(s.scanLock);
    if (!lock) return;
    const std::vector<std::string> restored = lock->unlock();
    journalDrop(s.identity.empty() ? s.label : s.identity);
    logf("Scan camera settings restored: %s.", joinWith(restored, ", "));
    lock->close();
  });
}

void scanRestoreOnClose(CameraDevice&, camSession& s) {
  camExposureHeld.store(false);
  auto lock = std::move(s.scanLock);
  if (!lock) return;
  (void)lock->unlock();
  journalDrop(s.identity.empty() ? s.label : s.identity);
  lock->close();
}

std::string scanSweepCamera(const ScanSweepSeams& seams) {
  const CamProp& exposure = scanLockProps()[0];
  const CamProp& gain = scanLockProps()[3];
  std::vector<int> expSteps, gainSteps;
  CamRead curExp, curGain;
  cameraControlDo([&](CameraDevice&, camSession& s) {
    if (!s.scanLock) return;
    const camControl& c = s.scanLock->ctrl;
    curExp = c.read(exposure);
    curGain = c.read(gain);
    if (auto r = c.ctrlRange(exposure); r.ok && curExp.ok && seams.controlSteps) {
      expSteps = seams.controlSteps(r.minimum, r.maximum, r.step, 6);
    }
    if (auto r = c.ctrlRange(gain); r.ok && curGain.ok && seams.controlSteps) {
      gainSteps = seams.controlSteps(r.minimum, r.maximum, r.step, 3);
    }
  });
  if (expSteps.empty()) return "Scan exposure sweep unavailable: exposure range/current setting not readable.";
  auto setter = [](const CamProp& p) {
    return [&p](int v) -> Status {
      std::string err = "camera control session unavailable";
      cameraControlDo([&](CameraDevice&, camSession& s) {
        if (s.scanLock) err = s.scanLock->ctrl.setManual(p, v);
      });
      if (!err.empty()) return fail(err);
      return {};
    };
  };
  const CamSetter setExp = setter(exposure);
  const CamSetter setGain = gainSteps.empty() ? CamSetter{} : CamSetter(setter(gain));
  bool succeeded = false;
  struct Restore {
    const std::function<void()> fn;
    ~Restore() { fn(); }
  } restore{[&] {
    if (succeeded) return;
    if (setGain) (void)setGain(curGain.value);
    (void)setExp(curExp.value);
  }};
  const CamFrameView f = camLatest();
  std::string identity;
  if (auto s = camRunningSession()) identity = s->identity;
  const std::string key = format("%s|%dx%d", identity, f.w, f.h);
  SweepOutcome out;
  if (seams.sweepCached) out = seams.sweepCached(setExp, setGain, expSteps, key, gainSteps);
  succeeded = out.ok;
  return out.report +
         " Driver exposure steps are 100 µs units, not checked against 1/120 s multiples; 60 Hz anti-flicker is not "
         "verified.";
}

std::filesystem::path cameraControlJournalPath() { return dataDir() / "camera-controls-journal.json"; }

Status checkCameraControlJournal(std::string_view text) {
  Journal j;
  return json::unmarshal(text, j, {.strict = true});
}

void restoreCameraControlJournal() {
  std::lock_guard lk(gJournalMu);
  const Journal j = readJournal();
  if (j.cameras.empty()) return;
  auto sys = cameraSystem();
  const std::vector<CameraEntry> cams = sys->list();
  for (const auto& e : j.cameras) {
    const CameraEntry* found = nullptr;
    for (const auto& c : cams) {
      if (parseCameraID(c.path) == e.identity || (!e.identity.empty() && c.name == e.identity)) found = &c;
    }
    if (!found) {
      logf("Scan: the camera %s whose settings a previous run left locked is not connected; its settings stay as "
           "they are.",
           e.identity);
      continue;
    }
    auto dev = sys->open(*found);
    if (!dev) {
      logf("Scan: could not open %s to restore the settings a previous run left locked (%v).", found->name,
           dev.error());
      continue;
    }
    camControl c = camControlsFor(dev->get());
    std::vector<std::string> restored;
    for (const auto& p : e.props) {
      if (c.restore({p.prop, p.value, p.flags, p.hasAuto, p.autoValue, p.name})) {
        restored.push_back(p.name);
      } else {
        logf("Scan: could not verify restoration of camera %s.", p.name);
      }
    }
    (*dev)->close();
    logf("Scan: camera settings a previous run left locked were restored on %s: %s.", found->name,
         joinWith(restored, ", "));
  }
  writeJournal({});
}

}  // namespace lw
