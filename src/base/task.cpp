#include "base/task.h"

#include <exception>
#include <thread>

#include "base/log.h"

namespace lw {

const Error errDeadlineExceeded = Error::sentinel("context deadline exceeded");

std::uint64_t Signal::onFire(std::function<void()> fn) {
  {
    std::lock_guard g(mu_);
    if (!fired_) {
      hooks_.emplace_back(nextHook_, std::move(fn));
      return nextHook_++;
    }
  }
  fn();
  return 0;
}

bool Signal::removeOnFire(std::uint64_t id) {
  std::lock_guard g(mu_);
  return std::erase_if(hooks_, [&](const auto& h) { return h.first == id; }) > 0;
}

void Signal::fire() {
  std::vector<std::pair<std::uint64_t, std::function<void()>>> hooks;
  {
    std::lock_guard g(mu_);
    if (fired_) return;
    fired_ = true;
    hooks.swap(hooks_);
  }
  cv_.notify_all();
  for (auto& h : hooks) h.second();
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
  if (sig_ && sig_->fired()) return fail(errCanceled);
  if (deadlinePassed()) return fail(errDeadlineExceeded);
  return {};
}

bool CancelToken::sleepFor(Clock::Duration d, Clock& clock) const {
  Clock::TimePoint until = clock.now() + d;
  bool capped = false;
  if (clock_ && deadline_ < until) {
    until = deadline_;
    capped = true;
  }
  if (!sig_) {
    clock.sleepFor(until - clock.now());
    return capped;
  }
  return sig_->waitUntil(until, clock) || capped;
}

CancelToken CancelToken::withDeadline(Clock::TimePoint deadline, Clock& clock) const {
  CancelToken t = *this;
  if (!t.clock_ || deadline < t.deadline_) {
    t.clock_ = &clock;
    t.deadline_ = deadline;
  }
  return t;
}

std::function<bool()> CancelToken::afterCancel(std::function<void()> fn) const {
  if (!sig_) return [] { return true; };
  const std::uint64_t id = sig_->onFire(std::move(fn));
  if (id == 0) return [] { return false; };
  return [w = std::weak_ptr<Signal>(sig_), id] {
    auto s = w.lock();
    return s && s->removeOnFire(id);
  };
}

CancelSource CancelSource::childOf(const CancelToken& parent) {
  CancelSource c;
  c.clock_ = parent.clock_;
  c.deadline_ = parent.deadline_;
  if (parent.sig_) {
    // The parent keeps only a weak link, so a long-lived parent does not hold every child alive.
    std::weak_ptr<Signal> w = c.sig_;
    parent.afterCancel([w] {
      if (auto s = w.lock()) s->fire();
    });
  }
  return c;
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
