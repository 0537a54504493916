// SIGTERM and SIGINT close the program the way closing the control window does: the handler only
// writes to a pipe; a watcher thread turns that into the close request.
#pragma once

#include <functional>
#include <memory>

namespace lw {

class CloseOnSignals {
 public:
  explicit CloseOnSignals(std::function<void()> onSignal);
  ~CloseOnSignals();  // restores the default handlers and ends the watcher
  CloseOnSignals(const CloseOnSignals&) = delete;
  CloseOnSignals& operator=(const CloseOnSignals&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace lw
