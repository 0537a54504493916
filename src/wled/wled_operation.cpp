#include "wled/wled_operation.h"

#include "wled/wled_manager.h"

namespace lw {

void wledOperation::finish() {
  std::call_once(once_, [&] {
    if (stopParent) stopParent();
    cancel.cancel();
    {
      wledStateLock g(m->mu);
      if (m->done == done) {
        m->cancel = nullptr;
        m->done = nullptr;
        m->sync = nullptr;
        if (m->mode != "preview") m->mode.clear();
      }
    }
    done->fire();
  });
}

Result<wledOperationPtr> WLEDManager::claimOperation(const CancelToken& ctx, const std::string& wantMode) {
  {
    wledStateLock g(mu);
    const bool closed = stopping > 0 || dormant;
    const bool measureBusy = wantMode == "measure" && (cancel || !mode.empty());
    if (measureBusy) return lw::fail("lights are already running: stop first; measurement does not replace a show");
    if (closed) return lw::fail("lights are stopping; wait for the handback to finish");
  }
  stopRunner();
  wledStateLock g(mu);
  if (stopping > 0 || dormant) return lw::fail("lights are stopping; nothing started");
  if (auto st = ctx.check(); !st) return lw::fail(st.error());
  auto op = std::make_shared<wledOperation>();
  op->m = this;
  op->done = std::make_shared<Signal>();
  op->ctx = op->cancel.token();
  op->stopParent = ctx.afterCancel([src = op->cancel]() mutable { src.cancel(); });
  cancel = [src = op->cancel]() mutable { src.cancel(); };
  done = op->done;
  mode = wantMode;
  return op;
}

}  // namespace lw
