#include "show/export/startup_test_modes.h"

#include <cstdlib>
#include <ctime>
#include <system_error>

#include "base/log.h"
#include "project/project.h"
#include "render/player.h"
#include "show/export/mp4_encoder.h"
#include "show/export/show_export.h"

namespace lw {

namespace fs = std::filesystem;

namespace {

Scene wallScene(const SyntheticScene& s, const std::string& effect) {
  Scene sc;
  sc.id = s.id;
  sc.name = s.name;
  sc.duration = s.seconds;
  Assign a;
  a.type = "fx";
  a.id = effect;
  a.scale = a.speed = a.inten = 1;
  sc.assign = std::map<std::string, Assign>{{"wall", a}};
  return sc;
}

// 24 October 2026, 21:00:00 local time.
Clock::WallTime exportTestInstant() {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 9;
  tm.tm_mday = 24;
  tm.tm_hour = 21;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace

std::shared_ptr<Project> syntheticOneWallProject(int w, int h, const SyntheticScene& first,
                                                 const SyntheticScene& second) {
  auto p = std::make_shared<Project>();
  const std::vector<Point> unit{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  p->map.mode = "manual";
  p->map.manual = {Point{0, 0}, Point{1, 0}, Point{1, 1}, Point{0, 1}};
  p->map.projRes = {w, h};
  p->scene.w = w;
  p->scene.h = h;
  p->output.brightness = 1;
  p->output.gamma = 1;
  p->playlist.auto_ = true;
  Surface s;
  s.id = s.name = s.cls = "wall";
  s.feather = 1;
  s.poly = unit;
  s.quad = unit;
  p->surfaces = std::vector<Surface>{s};
  p->scenes = std::vector<Scene>{wallScene(first, "m-embers"), wallScene(second, "m-fog")};
  return p;
}

void seedDemoSurface(Player& live, const fs::path& contentDir) {
  auto p = syntheticOneWallProject(640, 360, {"demo-a", "demo embers (synthetic)", 2},
                                   {"demo-b", "demo fog (synthetic)", 2});
  if (!live.SetProject(std::move(p), contentDir)) {
    logf("TEST ONLY: LW_SEED_DEMO_SURFACE not applied: %s", kExportOwnsPlayerMsg);
    return;
  }
  {
    std::lock_guard lk(live.mu);
    live.Once = true;
  }
  logf("TEST ONLY: seeded a one-wall 640x360 demo project (LW_SEED_DEMO_SURFACE) - exports still write 1920x1080 "
       "via the fit path. Rendering inspection only; not a real calibrated project.");
}

int exportBootTest(const fs::path& outDir, const fs::path& contentDir) {
  auto pl = newPlayer(syntheticOneWallProject(128, 72, {"a", "a", 1}, {"b", "b", 1}), contentDir);
  {
    std::lock_guard lk(pl->mu);
    pl->Once = true;
  }
  pl->Play();

  auto ffmpeg = ensureFFmpeg();
  if (!ffmpeg) {
    logf("TEST ONLY export: ffmpeg setup failed: %v", ffmpeg.error());
    return kExportTestSetup;
  }
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (!ec) fs::permissions(outDir, fs::perms(0755), fs::perm_options::replace, ec);
  if (ec) {
    logf("TEST ONLY export: output dir: %v", Error(ec.message()));
    return kExportTestSetup;
  }
  const fs::path out = outDir / "export-test.mp4";

  std::unique_ptr<mp4Encoder> enc;
  // A failed run leaves neither a running FFmpeg nor a broken file behind.
  struct Retire {
    std::unique_ptr<mp4Encoder>& slot;
    const fs::path& out;
    ~Retire() { retireMP4EncoderOnExit(slot, out); }
  } retire{enc, out};

  ExportOpts opts;
  opts.FPS = 5;
  opts.ReleaseCueHolds = true;
  opts.PinClock = exportTestInstant();
  opts.MaxFrames = 30;
  const ExportResult r = ExportFrames(pl, opts, [&](Frame f, int) -> Status {
    if (!enc) {
      auto started = startMP4Encoder(*ffmpeg, out, static_cast<int>(f.W), static_cast<int>(f.H), "1M", 5);
      if (!started) return std::unexpected(started.error());
      enc = std::move(*started);
    }
    return enc->writeFrame(f);
  });
  if (r.err) {
    logf("TEST ONLY export: render failed after %d frames: %v", r.frames, *r.err);
    return kExportTestRender;
  }
  if (!enc) {
    logf("TEST ONLY export: no frames rendered");
    return kExportTestNoFrames;
  }
  if (auto s = enc->close(); !s) {
    logf("TEST ONLY export: encode failed: %v", s.error());
    return kExportTestEncode;
  }
  enc.reset();  // finished well: the file stays
  const auto size = fs::file_size(out, ec);
  logf("TEST ONLY export: OK - %d frames -> %s (%d bytes)", r.frames, out.string(),
       ec ? std::uintmax_t{0} : size);
  return kExportTestOK;
}

void runExportBootTest(const std::string& outDir, const fs::path& contentDir) {
  const int code = exportBootTest(outDir, contentDir);
  std::_Exit(code);
}

void runDDMVisualTest(const std::string&) {}

}  // namespace lw
