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

// From now on a write to a pipe or socket that nobody reads any more fails with an error instead of ending
// the process (for modes that talk through their standard input and output).
void ignoreBrokenPipe();

}  // namespace lw
