// The cache an effect family shares between its painters (show, preview, thumbnails).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace lw {

// A cache a family shares between all painters (show, preview, thumbnails): each value is built once per
// key and handed out as shared ownership, so a painter keeps what it got even after the cache lets go.
// The cache keeps at most `cap` values and forgets the oldest key first.
template <class Key, class T>
class FamilyCache {
 public:
  explicit FamilyCache(std::size_t cap = 16) : cap_(cap == 0 ? 1 : cap) {}

  template <class Build>
  std::shared_ptr<const T> get(const Key& key, Build&& build) {
    std::lock_guard lk(mu_);
    if (auto it = values_.find(key); it != values_.end()) return it->second.value;
    if (values_.size() >= cap_) {
      auto oldest = values_.begin();
      for (auto it = values_.begin(); it != values_.end(); ++it) {
        if (it->second.serial < oldest->second.serial) oldest = it;
      }
      values_.erase(oldest);
    }
    std::shared_ptr<const T> v = build(key);
    values_[key] = {v, ++serial_};
    return v;
  }

 private:
  struct Entry {
    std::shared_ptr<const T> value;
    std::uint64_t serial = 0;
  };
  // The following fields are protected by mu_.
  std::mutex mu_;
  std::size_t cap_;
  std::map<Key, Entry> values_;
  std::uint64_t serial_ = 0;
};

}  // namespace lw
