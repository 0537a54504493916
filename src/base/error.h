// Error values: every operation that can fail returns lw::Result<T>. An Error carries its message, an
// optional wrapped cause and an optional sentinel identity, so callers can ask "is this error X".
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace lw {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : msg_(std::move(message)) {}
  Error(std::string message, Error cause)
      : msg_(std::move(message)), cause_(std::make_shared<const Error>(std::move(cause))) {}

  // A sentinel: an error with its own identity. Declare sentinels once, e.g.
  //   inline const Error errNotExist = Error::sentinel("file does not exist");
  static Error sentinel(std::string message);

  const std::string& message() const { return msg_; }
  const Error* cause() const { return cause_.get(); }
  std::uint64_t identity() const { return id_; }

  // This error with a different message but the same identity and cause.
  Error withMessage(std::string message) const {
    Error e = *this;
    e.msg_ = std::move(message);
    return e;
  }

 private:
  std::string msg_;
  std::shared_ptr<const Error> cause_;
  std::uint64_t id_ = 0;
};

// True when err or any error it wraps has the identity of the sentinel target.
bool errorIs(const Error& err, const Error& target);

template <class T = void>
using Result = std::expected<T, Error>;
using Status = Result<void>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error(std::move(message))); }
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }
// Wraps cause under a message that already holds the cause's text (as "%w" does).
inline Error wrapError(std::string message, Error cause) { return Error(std::move(message), std::move(cause)); }

// Common sentinels.
extern const Error errNotExist;  // "file does not exist"
extern const Error errCanceled;  // "canceled"

}  // namespace lw
