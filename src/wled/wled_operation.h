// The one light operation slot of the lights manager: whoever claims it stops the running job, becomes
// the one operation allowed to change the lights, and frees the slot exactly once when it ends.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "base/task.h"

namespace lw {

class WLEDManager;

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
