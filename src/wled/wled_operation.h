// The one light operation slot of the lights manager: whoever claims it stops the running job, becomes
// the one operation allowed to change the lights, and frees the slot exactly once when it ends.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "base/task.h"
#include "wled/wled_client.h"

namespace lw {

class WLEDManager;

// A hold of the lights manager's state lock, counted for the request check of wled_client.h.
class wledStateLock {
 public:
  explicit wledStateLock(std::mutex& mu) : lk_(mu) { ++wledStateLockDepth(); }
  ~wledStateLock() {
    if (lk_.owns_lock()) --wledStateLockDepth();
  }
  wledStateLock(const wledStateLock&) = delete;
  wledStateLock& operator=(const wledStateLock&) = delete;
  void unlock() {
    lk_.unlock();
    --wledStateLockDepth();
  }

 private:
  std::unique_lock<std::mutex> lk_;
};

class wledOperation {
 public:
  WLEDManager* m = nullptr;
  CancelToken ctx;  // ends through cancel only, once stopParent has run
  CancelSource cancel;
  std::shared_ptr<Signal> done;
  std::function<bool()> stopParent;  // removes the link that ends ctx with the claimer's context

  // Ends the operation; later calls do nothing.
  void finish();

 private:
  std::once_flag once_;
};

using wledOperationPtr = std::shared_ptr<wledOperation>;

}  // namespace lw
