#include "base/error.h"

#include <atomic>

namespace lw {

Error Error::sentinel(std::string message) {
  static std::atomic<std::uint64_t> next{1};
  Error e(std::move(message));
  e.id_ = next.fetch_add(1, std::memory_order_relaxed);
  return e;
}

bool errorIs(const Error& err, const Error& target) {
  if (target.identity() == 0) return false;
  for (const Error* e = &err; e != nullptr; e = e->cause()) {
    if (e->identity() == target.identity()) return true;
  }
  return false;
}

const Error errNotExist = Error::sentinel("file does not exist");
const Error errCanceled = Error::sentinel("canceled");

}  // namespace lw
