// A slot a lower area owns and a higher one fills at start-up: one immutable value behind an atomic shared
// pointer. Readers take a reference that stays valid while a later set() replaces the value, so a hook is
// read without a lock and never torn.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace lw {

template <class T>
class HookSlot {
 public:
  HookSlot() : v_(std::make_shared<const T>()) {}

  void set(T v) { v_.store(std::make_shared<const T>(std::move(v))); }
  // Never empty: a slot nobody filled holds a default T.
  std::shared_ptr<const T> get() const { return v_.load(); }

 private:
  std::atomic<std::shared_ptr<const T>> v_;
};

}  // namespace lw
