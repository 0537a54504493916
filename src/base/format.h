// The one text formatter. Verbs: %s %d %v %q %x %X %t %g %f %.Nf %e %c %w %%, with flags (- + 0 space #),
// widths and precisions, including * for either.
//   %v  a value's default form: "true"/"false", an error's message, "<nil>" for no error, numbers as %d/%g
//   %q  a double-quoted string with backslash escapes
//   %g  (and %v of a float) the shortest digits that read back exactly; exponent form (1e-05,
//       1.234567e+06, at least two exponent digits) when the decimal exponent is below -4 or at least 6
//   %w  an error, printed as %v; errorf() keeps it as the wrapped cause (any other argument is a bad verb)
//   %T  the argument's kind ("string", "int", "float64", "error", ...)
// Integers also take %b %o %O %c %U, pointers %p, floats %x (hexadecimal mantissa); %+q quotes in ASCII
// only and %#q prefers a back-quoted raw string. Widths count characters, not bytes.
// A float argument keeps float32 precision for the shortest forms.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/error.h"

namespace lw {

class FmtArg {
 public:
  enum class Kind { Bool, Int, Uint, F64, F32, Str, Err, Nil, Ptr };

  FmtArg(bool v) : kind_(Kind::Bool), i_(v) {}
  template <class T>
    requires(std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  FmtArg(T v) : kind_(Kind::Int), i_(static_cast<std::int64_t>(v)) {}
  template <class T>
    requires(std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>)
  FmtArg(T v) : kind_(Kind::Uint), u_(static_cast<std::uint64_t>(v)) {}
  FmtArg(char c) : kind_(Kind::Int), i_(static_cast<unsigned char>(c)) {}
  FmtArg(double v) : kind_(Kind::F64), d_(v) {}
  FmtArg(float v) : kind_(Kind::F32), d_(v) {}
  FmtArg(std::string_view s) : kind_(Kind::Str), s_(s) {}
  FmtArg(const std::string& s) : kind_(Kind::Str), s_(s) {}
  FmtArg(const char* s) : kind_(s ? Kind::Str : Kind::Nil), s_(s ? std::string_view(s) : std::string_view()) {}
  FmtArg(const Error& e) : kind_(Kind::Err), e_(&e) {}
  FmtArg(const std::optional<Error>& e) : kind_(e ? Kind::Err : Kind::Nil), e_(e ? &*e : nullptr) {}
  FmtArg(std::nullptr_t) : kind_(Kind::Nil) {}
  FmtArg(const void* p) : kind_(p ? Kind::Ptr : Kind::Nil), u_(reinterpret_cast<std::uintptr_t>(p)) {}

  Kind kind() const { return kind_; }
  bool b() const { return i_ != 0; }
  std::int64_t i() const { return i_; }
  std::uint64_t u() const { return u_; }
  double d() const { return d_; }
  std::string_view s() const { return s_; }
  const Error* err() const { return e_; }

 private:
  Kind kind_;
  union {
    std::int64_t i_;
    std::uint64_t u_;
    double d_;
  };
  std::string_view s_;
  const Error* e_ = nullptr;
};

// Formats with the arguments; a verb without an argument prints "%!v(MISSING)", extra arguments are
// appended as "%!(EXTRA ...)", a verb that does not fit its argument prints "%!d(string=...)".
std::string formatv(std::string_view fmt, std::span<const FmtArg> args);

template <class... A>
std::string format(std::string_view fmt, const A&... a) {
  if constexpr (sizeof...(A) == 0) {
    return formatv(fmt, {});
  } else {
    const FmtArg list[] = {FmtArg(a)...};
    return formatv(fmt, list);
  }
}

// Formats an error message; the first %w argument becomes the wrapped cause.
Error errorfv(std::string_view fmt, std::span<const FmtArg> args);
template <class... A>
Error errorf(std::string_view fmt, const A&... a) {
  if constexpr (sizeof...(A) == 0) {
    return errorfv(fmt, {});
  } else {
    const FmtArg list[] = {FmtArg(a)...};
    return errorfv(fmt, list);
  }
}

// Shortest decimal text that reads back exactly, in the %v/%g form described above.
std::string formatFloatShortest(double v, bool float32);

}  // namespace lw
