#include "ui/thumbnails.h"

#include <condition_variable>
#include <mutex>
#include <set>

#include "base/log.h"
#include "base/task.h"
#include "platform/panic.h"
#include "ui/control_window.h"

namespace lw {

namespace {
constexpr std::size_t kMaxFailedIDs = 1024;

struct ThumbCache {
  std::mutex thumbMu;
  std::condition_variable idle;
  std::string thumbID;
  std::shared_ptr<const Frame> thumbFrame;
  bool thumbBusy = false;
  std::set<std::string> failed;  // ids whose render failed: not tried again
  std::shared_ptr<const FxThumbRenderer> renderer;
  std::shared_ptr<const std::function<void()>> ready;
};

ThumbCache& cache() {
  static ThumbCache c;
  return c;
}

void repaintControl() {
  if (WindowId w = controlWindow()) windowSystem().invalidate(w);
}

void renderTask(std::string id, int w, int h, std::shared_ptr<const FxThumbRenderer> r,
                std::shared_ptr<const std::function<void()>> ready) {
  ThumbCache& c = cache();
  std::shared_ptr<const Frame> pic;
  std::string crash;
  try {
    Frame f = (*r)(id, "", w, h);
    if (f.W > 0 && f.H > 0 && f.Pix.size() >= static_cast<std::size_t>(f.W * f.H * 4))
      pic = std::make_shared<const Frame>(std::move(f));
  } catch (const std::exception& e) {
    crash = panicText(e);
  } catch (...) {
    crash = "unknown panic";
  }
  if (!crash.empty())
    logf("Hover thumbnail worker crashed on %s (%v) - thumbnails recover on the next hover.", id, crash);
  {
    std::lock_guard g(c.thumbMu);
    if (pic) {
      c.thumbFrame = pic;
      c.thumbID = id;
    } else if (c.failed.size() < kMaxFailedIDs) {
      c.failed.insert(id);
    }
    c.thumbBusy = false;
  }
  c.idle.notify_all();
  if (pic) {
    if (ready && *ready)
      (*ready)();
    else
      repaintControl();
  }
}
}  // namespace

void setFxThumbRenderer(FxThumbRenderer r) {
  std::lock_guard g(cache().thumbMu);
  cache().renderer = r ? std::make_shared<const FxThumbRenderer>(std::move(r)) : nullptr;
}

void setThumbReadyHook(std::function<void()> hook) {
  std::lock_guard g(cache().thumbMu);
  cache().ready = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
}

std::shared_ptr<const Frame> fxThumbRequest(const std::string& id, int w, int h) {
  ThumbCache& c = cache();
  std::lock_guard g(c.thumbMu);
  if (id == c.thumbID && c.thumbFrame) return c.thumbFrame;
  if (c.thumbBusy || !c.renderer || c.failed.count(id)) return nullptr;
  c.thumbBusy = true;
  goTask("hover thumbnail", [id, w, h, r = c.renderer, ready = c.ready] { renderTask(id, w, h, r, ready); });
  return nullptr;
}

bool waitThumbIdleForTesting(Clock::Duration d) {
  ThumbCache& c = cache();
  std::unique_lock lk(c.thumbMu);
  return c.idle.wait_for(lk, d, [&] { return !c.thumbBusy; });
}

void resetThumbsForTesting() {
  ThumbCache& c = cache();
  std::unique_lock lk(c.thumbMu);
  c.idle.wait(lk, [&] { return !c.thumbBusy; });
  c.thumbID.clear();
  c.thumbFrame.reset();
  c.failed.clear();
  c.renderer.reset();
  c.ready.reset();
}

}  // namespace lw
