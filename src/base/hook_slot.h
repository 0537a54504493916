// Shared pointers that one thread replaces while others read them. AtomicShared<T> loads and stores a
// whole std::shared_ptr under a private lock held only for the pointer copy, so a reader keeps the object
// it loaded alive however soon it is replaced. (libstdc++ 12's std::atomic<std::shared_ptr> releases its
// reader's lock with a relaxed store, which ThreadSanitizer reports against the next store.)
// HookSlot<T> is the slot a lower area owns and a higher one fills at start-up: one immutable value, read
// without copying it and never torn.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace lw {

template <class T>
class AtomicShared {
 public:
  AtomicShared() = default;
  explicit AtomicShared(std::shared_ptr<T> p) : p_(std::move(p)) {}

  std::shared_ptr<T> load() const {
    std::lock_guard lk(mu_);
    return p_;
  }
  void store(std::shared_ptr<T> p) {
    {
      std::lock_guard lk(mu_);
      p_.swap(p);
    }
    // The old object (p now) is released outside the lock.
  }

 private:
  mutable std::mutex mu_;
  std::shared_ptr<T> p_;
};

template <class T>
class HookSlot {
 public:
  HookSlot() : v_(std::make_shared<const T>()) {}

  void set(T v) { v_.store(std::make_shared<const T>(std::move(v))); }
  // Never empty: a slot nobody filled holds a default T.
  std::shared_ptr<const T> get() const { return v_.load(); }

 private:
  AtomicShared<const T> v_;
};

}  // namespace lw
