#include "base/task.h"

#include <exception>
#include <thread>

#include "base/log.h"

namespace lw {

void Signal::fire() {
  {
    std::lock_guard g(mu_);
    if (fired_) return;
    fired_ = true;
  }
  cv_.notify_all();
}

bool Signal::fired() const {
  std::lock_guard g(mu_);
  return fired_;
}

void Signal::wait() {
  std::unique_lock lk(mu_);
  cv_.wait(lk, [&] { return fired_; });
}

bool Signal::waitUntil(Clock::TimePoint deadline, Clock& clock) {
  std::unique_lock lk(mu_);
  return clock.waitUntil(cv_, lk, deadline, [&] { return fired_; });
}

bool Signal::waitFor(Clock::Duration d, Clock& clock) { return waitUntil(clock.now() + d, clock); }

Status CancelToken::check() const {
  if (canceled()) return fail(errCanceled);
  return {};
}

bool CancelToken::sleepFor(Clock::Duration d, Clock& clock) const {
  if (!sig_) {
    clock.sleepFor(d);
    return false;
  }
  return sig_->waitFor(d, clock);
}

bool runGuarded(std::string_view name, const std::function<void()>& fn, FailureLog style) {
  std::string what;
  try {
    fn();
    return true;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  // Logging must not throw out of the guard either.
  try {
    if (style == FailureLog::Panic) {
      logf("PANIC in %s: %v", name, what);
    } else {
      logf("ERROR internal in %s: %v", name, what);
    }
  } catch (...) {
  }
  return false;
}

std::function<void()> guarded(std::string name, std::function<void()> fn, FailureLog style) {
  return [name = std::move(name), fn = std::move(fn), style] { runGuarded(name, fn, style); };
}

Task goTask(std::string name, std::function<void()> fn, FailureLog style) {
  auto done = std::make_shared<Signal>();
  try {
    std::thread([name, fn = std::move(fn), style, done]() mutable {
      {
        // The body and everything it captured are gone before done fires.
        std::function<void()> body = std::move(fn);
        runGuarded(name, body, style);
      }
      done->fire();
    }).detach();
  } catch (const std::exception& e) {
    // No thread to run on: report it like a failure of the body.
    logf(style == FailureLog::Panic ? "PANIC in %s: %v" : "ERROR internal in %s: %v", name, e.what());
    done->fire();
  }
  return Task(done);
}

}  // namespace lw
