#include "base/format.h"

#include <utf8proc.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace lw {
namespace {

constexpr char kLowerHex[] = "0123456789abcdefx";
constexpr char kUpperHex[] = "0123456789ABCDEFX";
constexpr std::uint32_t kRuneError = 0xFFFD;
constexpr std::uint32_t kMaxRune = 0x10FFFF;

// ---- UTF-8 -------------------------------------------------------------------------------------

// Decodes one rune at s[i]. Invalid or truncated sequences, overlong forms, surrogates and values
// above U+10FFFF yield U+FFFD with width 1.
std::uint32_t decodeRune(std::string_view s, size_t i, size_t& width) {
  unsigned char c0 = static_cast<unsigned char>(s[i]);
  width = 1;
  if (c0 < 0x80) return c0;
  auto cont = [&](size_t k) -> int {
    if (i + k >= s.size()) return -1;
    unsigned char c = static_cast<unsigned char>(s[i + k]);
    return (c & 0xC0) == 0x80 ? (c & 0x3F) : -1;
  };
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    int c1 = cont(1);
    if (c1 < 0) return kRuneError;
    width = 2;
    return static_cast<std::uint32_t>(((c0 & 0x1F) << 6) | c1);
  }
  if (c0 >= 0xE0 && c0 <= 0xEF) {
    int c1 = cont(1), c2 = cont(2);
    if (c1 < 0 || c2 < 0) return kRuneError;
    std::uint32_t r = static_cast<std::uint32_t>(((c0 & 0x0F) << 12) | (c1 << 6) | c2);
    if (r < 0x800 || (r >= 0xD800 && r <= 0xDFFF)) return kRuneError;
    width = 3;
    return r;
  }
  if (c0 >= 0xF0 && c0 <= 0xF4) {
    int c1 = cont(1), c2 = cont(2), c3 = cont(3);
    if (c1 < 0 || c2 < 0 || c3 < 0) return kRuneError;
    std::uint32_t r = static_cast<std::uint32_t>(((c0 & 0x07) << 18) | (c1 << 12) | (c2 << 6) | c3);
    if (r < 0x10000 || r > kMaxRune) return kRuneError;
    width = 4;
    return r;
  }
  return kRuneError;
}

bool validRune(std::uint32_t r) { return r <= kMaxRune && !(r >= 0xD800 && r <= 0xDFFF); }

void appendRune(std::string& out, std::uint32_t cp) {
  if (!validRune(cp)) cp = kRuneError;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

size_t runeCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0, w = 0; i < s.size(); i += w, ++n) decodeRune(s, i, w);
  return n;
}

// Letters, marks, numbers, punctuation, symbols and the ASCII space.
bool isPrint(std::uint32_t r) {
  if (r <= 0xFF) {
    if (r >= 0x20 && r <= 0x7E) return true;
    if (r >= 0xA1) return r != 0xAD;  // soft hyphen
    return false;
  }
  if (!validRune(r)) return false;
  int cat = utf8proc_category(static_cast<utf8proc_int32_t>(r));
  return cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_SO;
}

void appendEscapedRune(std::string& out, std::uint32_t r, char quote, bool asciiOnly) {
  if (r == static_cast<unsigned char>(quote) || r == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(r));
    return;
  }
  if (asciiOnly ? (r < 0x80 && isPrint(r)) : isPrint(r)) {
    appendRune(out, r);
    return;
  }
  switch (r) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  if (r < ' ' || r == 0x7F) {
    out += "\\x";
    out.push_back(kLowerHex[r >> 4]);
    out.push_back(kLowerHex[r & 15]);
    return;
  }
  if (!validRune(r)) r = kRuneError;
  if (r < 0x10000) {
    out += "\\u";
    for (int sh = 12; sh >= 0; sh -= 4) out.push_back(kLowerHex[(r >> sh) & 15]);
  } else {
    out += "\\U";
    for (int sh = 28; sh >= 0; sh -= 4) out.push_back(kLowerHex[(r >> sh) & 15]);
  }
}

std::string quoteString(std::string_view s, bool asciiOnly) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  for (size_t i = 0, w = 0; i < s.size(); i += w) {
    std::uint32_t r = decodeRune(s, i, w);
    if (w == 1 && r == kRuneError) {  // a byte that is not UTF-8
      unsigned char c = static_cast<unsigned char>(s[i]);
      out += "\\x";
      out.push_back(kLowerHex[c >> 4]);
      out.push_back(kLowerHex[c & 15]);
      continue;
    }
    appendEscapedRune(out, r, '"', asciiOnly);
  }
  out.push_back('"');
  return out;
}

std::string quoteRune(std::uint32_t r, bool asciiOnly) {
  if (!validRune(r)) r = kRuneError;
  std::string out = "'";
  appendEscapedRune(out, r, '\'', asciiOnly);
  out.push_back('\'');
  return out;
}

bool canBackquote(std::string_view s) {
  for (size_t i = 0, w = 0; i < s.size(); i += w) {
    std::uint32_t r = decodeRune(s, i, w);
    if (w > 1) {
      if (r == 0xFEFF) return false;
      continue;
    }
    if (r == kRuneError) return false;
    if ((r < ' ' && r != '\t') || r == '`' || r == 0x7F) return false;
  }
  return true;
}

// ---- floats ------------------------------------------------------------------------------------

// Shortest digits that read back exactly, without a point, and the decimal exponent of the first.
std::string shortestDigits(double v, bool f32, int& exp10) {
  char buf[64];
  std::to_chars_result r = f32 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                               : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
  size_t e = s.find('e');
  exp10 = 0;
  std::string_view es = s.substr(e + 1);
  if (!es.empty() && es[0] == '+') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), exp10);
  std::string digits;
  for (char c : s.substr(0, e))
    if (c >= '0' && c <= '9') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

std::string expForm(const std::string& digits, int exp10, char e) {
  std::string out(1, digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  char eb[16];
  std::snprintf(eb, sizeof eb, "%c%c%02d", e, exp10 < 0 ? '-' : '+', std::abs(exp10));
  out.append(eb);
  return out;
}

std::string plainForm(const std::string& digits, int exp10) {
  std::string out;
  int nd = static_cast<int>(digits.size());
  if (exp10 < 0) {
    out = "0.";
    out.append(static_cast<size_t>(-exp10 - 1), '0');
    out.append(digits);
  } else if (exp10 + 1 >= nd) {
    out = digits;
    out.append(static_cast<size_t>(exp10 + 1 - nd), '0');
  } else {
    out = digits.substr(0, static_cast<size_t>(exp10 + 1));
    out.push_back('.');
    out.append(digits, static_cast<size_t>(exp10 + 1));
  }
  return out;
}

// Shortest %g of a finite non-negative value: exponent form below 1e-4 and from 1e6 on.
std::string shortestG(double a, bool f32, char e) {
  if (a == 0) return "0";
  int e10;
  std::string d = shortestDigits(a, f32, e10);
  return (e10 < -4 || e10 >= 6) ? expForm(d, e10, e) : plainForm(d, e10);
}

// Shortest hexadecimal form of a finite non-negative value: 0x1.8p+01.
std::string hexFloat(double a, bool upper) {
  const char* digits = upper ? kUpperHex : kLowerHex;
  std::string out = upper ? "0X" : "0x";
  int exp = 0;
  std::uint64_t mant = 0;
  if (a != 0) {
    int e2;
    double m = std::frexp(a, &e2);  // a = m * 2^e2, m in [0.5, 1)
    mant = static_cast<std::uint64_t>(std::ldexp(m, 53));  // exact: 53 significant bits
    exp = e2 - 1;
  }
  // mant holds 1.xxxx with the leading one in bit 52.
  out.push_back(a == 0 ? '0' : '1');
  std::uint64_t frac = mant & ((std::uint64_t{1} << 52) - 1);
  if (frac != 0) {
    out.push_back('.');
    std::string f;
    for (int sh = 48; sh >= 0; sh -= 4) f.push_back(digits[(frac >> sh) & 15]);
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += f;
  }
  char eb[16];
  std::snprintf(eb, sizeof eb, "%c%c%02d", upper ? 'P' : 'p', exp < 0 ? '-' : '+', std::abs(exp));
  out += eb;
  return out;
}

// The unsigned text of a finite value for verb (g G e E f x X) and precision (-1: shortest).
std::string floatBody(double a, bool f32, char verb, int prec) {
  if (verb == 'x' || verb == 'X') return hexFloat(a, verb == 'X');
  if ((verb == 'g' || verb == 'G') && prec < 0) return shortestG(a, f32, verb == 'G' ? 'E' : 'e');
  char fm[16];
  std::snprintf(fm, sizeof fm, "%%.%d%c", prec < 0 ? 6 : prec, verb);
  int n = std::snprintf(nullptr, 0, fm, a);
  if (n <= 0) return {};
  std::string body(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(body.data(), body.size(), fm, a);
  body.resize(static_cast<size_t>(n));
  return body;
}

// ---- the printer -------------------------------------------------------------------------------

constexpr int kTooLarge = 1000000;

struct Flags {
  bool minus = false, plus = false, zero = false, space = false, sharp = false;
  bool widPresent = false, precPresent = false;
  int wid = 0, prec = 0;
};

std::string kindName(const FmtArg& a) {
  switch (a.kind()) {
    case FmtArg::Kind::Bool: return "bool";
    case FmtArg::Kind::Int: return "int";
    case FmtArg::Kind::Uint: return "uint";
    case FmtArg::Kind::F64: return "float64";
    case FmtArg::Kind::F32: return "float32";
    case FmtArg::Kind::Str: return "string";
    case FmtArg::Kind::Err: return "error";
    case FmtArg::Kind::Nil: return "<nil>";
    case FmtArg::Kind::Ptr: return "pointer";
  }
  return "?";
}

class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}
  Flags f;

  void writePadding(int n) {
    if (n > 0) out_.append(static_cast<size_t>(n), f.zero ? '0' : ' ');
  }

  void pad(std::string_view b) {
    if (!f.widPresent || f.wid == 0) {
      out_.append(b);
      return;
    }
    int width = f.wid - static_cast<int>(runeCount(b));
    if (!f.minus) {
      writePadding(width);
      out_.append(b);
    } else {
      out_.append(b);
      writePadding(width);
    }
  }

  std::string_view truncate(std::string_view s) const {
    if (!f.precPresent) return s;
    int n = f.prec;
    for (size_t i = 0, w = 0; i < s.size(); i += w) {
      if (n-- <= 0) return s.substr(0, i);
      decodeRune(s, i, w);
    }
    return s;
  }

  void fmtInteger(std::uint64_t u, int base, bool isSigned, char verb, const char* digits) {
    bool negative = isSigned && static_cast<std::int64_t>(u) < 0;
    if (negative) u = ~u + 1;
    int prec = 0;
    if (f.precPresent) {
      prec = f.prec;
      if (prec == 0 && u == 0) {  // "%.0d" of zero prints only the padding
        bool z = f.zero;
        f.zero = false;
        writePadding(f.wid);
        f.zero = z;
        return;
      }
    } else if (f.zero && !f.minus && f.widPresent) {
      prec = f.wid;
      if (negative || f.plus || f.space) --prec;  // room for the sign
    }
    std::string buf;
    do {
      buf.push_back(digits[u % static_cast<unsigned>(base)]);
      u /= static_cast<unsigned>(base);
    } while (u != 0);
    while (static_cast<int>(buf.size()) < prec) buf.push_back('0');
    if (f.sharp) {
      if (base == 2) buf += "b0";
      if (base == 8 && buf.back() != '0') buf.push_back('0');
      if (base == 16) {
        buf.push_back(digits[16]);
        buf.push_back('0');
      }
    }
    if (verb == 'O') buf += "o0";
    if (negative) buf.push_back('-');
    else if (f.plus) buf.push_back('+');
    else if (f.space) buf.push_back(' ');
    std::string s(buf.rbegin(), buf.rend());
    bool z = f.zero;
    f.zero = false;  // zero padding was done above as precision
    pad(s);
    f.zero = z;
  }

  void fmtFloat(double v, bool f32, char verb, int prec) {
    if (f.precPresent) prec = f.prec;
    if ((verb == 'g' || verb == 'G') && prec == 0) prec = 1;
    std::string num;
    if (std::isnan(v)) {
      num = "+NaN";
    } else if (std::isinf(v)) {
      num = v > 0 ? "+Inf" : "-Inf";
    } else {
      num.push_back(std::signbit(v) ? '-' : '+');
      num += floatBody(std::fabs(v), f32, verb, prec);
    }
    if (f.space && num[0] == '+' && !f.plus) num[0] = ' ';
    if (num[1] == 'I' || num[1] == 'N') {
      // Not numbers: no zero padding, and no sign before NaN unless asked for.
      bool z = f.zero;
      f.zero = false;
      if (num[1] == 'N' && !f.space && !f.plus) num.erase(0, 1);
      pad(num);
      f.zero = z;
      return;
    }
    if (f.plus || num[0] != '+') {
      if (f.zero && !f.minus && f.widPresent && f.wid > static_cast<int>(num.size())) {
        out_.push_back(num[0]);
        writePadding(f.wid - static_cast<int>(num.size()));
        out_.append(num, 1);
        return;
      }
      pad(num);
      return;
    }
    pad(std::string_view(num).substr(1));
  }

  void fmtSbx(std::string_view s, const char* digits) {
    int length = static_cast<int>(s.size());
    if (f.precPresent && f.prec < length) length = f.prec;
    int width = 2 * length;
    if (width > 0) {
      if (f.space) {
        if (f.sharp) width *= 2;
        width += length - 1;
      } else if (f.sharp) {
        width += 2;
      }
    } else {
      if (f.widPresent) writePadding(f.wid);
      return;
    }
    if (f.widPresent && f.wid > width && !f.minus) writePadding(f.wid - width);
    if (f.sharp) {
      out_.push_back('0');
      out_.push_back(digits[16]);
    }
    for (int i = 0; i < length; ++i) {
      if (f.space && i > 0) {
        out_.push_back(' ');
        if (f.sharp) {
          out_.push_back('0');
          out_.push_back(digits[16]);
        }
      }
      unsigned char c = static_cast<unsigned char>(s[static_cast<size_t>(i)]);
      out_.push_back(digits[c >> 4]);
      out_.push_back(digits[c & 15]);
    }
    if (f.widPresent && f.wid > width && f.minus) writePadding(f.wid - width);
  }

  void fmtQ(std::string_view s) {
    s = truncate(s);
    if (f.sharp && canBackquote(s)) {
      std::string b = "`";
      b.append(s);
      b.push_back('`');
      pad(b);
      return;
    }
    pad(quoteString(s, f.plus));
  }

  void fmtString(std::string_view s, char verb, const FmtArg& a) {
    // Zero padding is for numbers; text pads with spaces.
    struct KeepZero {
      bool& z;
      bool was;
      ~KeepZero() { z = was; }
    } keep{f.zero, f.zero};
    f.zero = false;
    switch (verb) {
      case 'v':
      case 's':
      case 'w': pad(truncate(s)); return;
      case 'x': fmtSbx(s, kLowerHex); return;
      case 'X': fmtSbx(s, kUpperHex); return;
      case 'q': fmtQ(s); return;
      default: badVerb(verb, a);
    }
  }

  void fmtUnicode(std::uint64_t u) {
    int prec = 4;
    if (f.precPresent && f.prec > 4) prec = f.prec;
    std::string hex;
    do {
      hex.push_back(kUpperHex[u & 15]);
      u >>= 4;
    } while (u != 0);
    while (static_cast<int>(hex.size()) < prec) hex.push_back('0');
    std::string s = "U+" + std::string(hex.rbegin(), hex.rend());
    bool z = f.zero;
    f.zero = false;
    pad(s);
    f.zero = z;
  }

  void printInt(const FmtArg& a, char verb) {
    bool isSigned = a.kind() == FmtArg::Kind::Int;
    std::uint64_t u = isSigned ? static_cast<std::uint64_t>(a.i()) : a.u();
    switch (verb) {
      case 'v':
      case 'd': fmtInteger(u, 10, isSigned, verb, kLowerHex); return;
      case 'b': fmtInteger(u, 2, isSigned, verb, kLowerHex); return;
      case 'o':
      case 'O': fmtInteger(u, 8, isSigned, verb, kLowerHex); return;
      case 'x': fmtInteger(u, 16, isSigned, verb, kLowerHex); return;
      case 'X': fmtInteger(u, 16, isSigned, verb, kUpperHex); return;
      case 'c': {
        std::uint32_t r = (isSigned && a.i() < 0) || u > kMaxRune ? kRuneError : static_cast<std::uint32_t>(u);
        std::string s;
        appendRune(s, r);
        pad(s);
        return;
      }
      case 'q': {
        std::uint32_t r = (isSigned && a.i() < 0) || u > kMaxRune ? kRuneError : static_cast<std::uint32_t>(u);
        pad(quoteRune(r, f.plus));
        return;
      }
      case 'U':
        fmtUnicode(u);
        return;
      default: badVerb(verb, a);
    }
  }

  void printArg(const FmtArg& a, char verb) {
    using K = FmtArg::Kind;
    if (verb == 'T') {
      f.precPresent = false;
      pad(kindName(a));
      return;
    }
    switch (a.kind()) {
      case K::Nil:
        if (verb == 'v') return pad("<nil>");
        return badVerb(verb, a);
      case K::Bool:
        if (verb == 'v' || verb == 't') return pad(a.b() ? "true" : "false");
        return badVerb(verb, a);
      case K::Int:
      case K::Uint: return printInt(a, verb);
      case K::F64:
      case K::F32: {
        bool f32 = a.kind() == K::F32;
        switch (verb) {
          case 'v': return fmtFloat(a.d(), f32, 'g', -1);
          case 'g':
          case 'G':
          case 'x':
          case 'X': return fmtFloat(a.d(), f32, verb, -1);
          case 'f':
          case 'F': return fmtFloat(a.d(), f32, 'f', 6);
          case 'e':
          case 'E': return fmtFloat(a.d(), f32, verb, 6);
          default: return badVerb(verb, a);
        }
      }
      case K::Str: return fmtString(a.s(), verb, a);
      case K::Err: return fmtString(a.err()->message(), verb, a);
      case K::Ptr:
        switch (verb) {
          case 'v':
          case 'p': {
            bool sh = f.sharp;
            f.sharp = !sh;  // "0x" unless '#' asks for none
            fmtInteger(a.u(), 16, false, 'v', kLowerHex);
            f.sharp = sh;
            return;
          }
          case 'b': fmtInteger(a.u(), 2, false, verb, kLowerHex); return;
          case 'o': fmtInteger(a.u(), 8, false, verb, kLowerHex); return;
          case 'd': fmtInteger(a.u(), 10, false, verb, kLowerHex); return;
          case 'x': fmtInteger(a.u(), 16, false, verb, kLowerHex); return;
          case 'X': fmtInteger(a.u(), 16, false, verb, kUpperHex); return;
          default: return badVerb(verb, a);
        }
    }
  }

  // "%!verb(type=value)"; the value is printed with %v and the verb's flags.
  void badVerb(char verb, const FmtArg& a) {
    out_ += "%!";
    appendVerb(verb);
    out_.push_back('(');
    if (a.kind() == FmtArg::Kind::Nil) {
      out_ += "<nil>";
    } else {
      out_ += kindName(a);
      out_.push_back('=');
      printArg(a, 'v');
    }
    out_.push_back(')');
  }

  // The verb as written: a multi-byte verb is kept whole.
  void appendVerb(char verb) {
    if (static_cast<unsigned char>(verb) < 0x80 || verbText_.empty()) out_.push_back(verb);
    else out_.append(verbText_);
  }

  std::string_view verbText_;

 private:
  std::string& out_;
};

bool intArg(std::span<const FmtArg> args, size_t& ai, int& n) {
  if (ai >= args.size()) return false;
  const FmtArg& a = args[ai++];
  std::int64_t v;
  if (a.kind() == FmtArg::Kind::Int) {
    v = a.i();
  } else if (a.kind() == FmtArg::Kind::Uint && a.u() <= static_cast<std::uint64_t>(kTooLarge)) {
    v = static_cast<std::int64_t>(a.u());
  } else {
    return false;
  }
  if (v > kTooLarge || v < -kTooLarge) return false;
  n = static_cast<int>(v);
  return true;
}

// Formats into out; wrapIndex receives the argument index of the first %w that printed an error.
void formatInto(std::string& out, std::string_view fmt, std::span<const FmtArg> args, int* wrapIndex) {
  size_t ai = 0;
  const size_t end = fmt.size();
  size_t i = 0;
  while (i < end) {
    size_t lasti = i;
    while (i < end && fmt[i] != '%') ++i;
    if (i > lasti) out.append(fmt.substr(lasti, i - lasti));
    if (i >= end) break;
    ++i;  // the '%'
    Printer p(out);
    Flags& f = p.f;
    for (; i < end; ++i) {
      char c = fmt[i];
      if (c == '#') f.sharp = true;
      else if (c == '0') f.zero = !f.minus;  // zero padding only on the left
      else if (c == '+') f.plus = true;
      else if (c == '-') {
        f.minus = true;
        f.zero = false;
      } else if (c == ' ') f.space = true;
      else break;
    }
    // Width.
    if (i < end && fmt[i] == '*') {
      ++i;
      f.widPresent = intArg(args, ai, f.wid);
      if (!f.widPresent) out += "%!(BADWIDTH)";
      if (f.wid < 0) {
        f.wid = -f.wid;
        f.minus = true;
        f.zero = false;
      }
    } else {
      int n = 0;
      bool any = false, tooLarge = false;
      while (i < end && fmt[i] >= '0' && fmt[i] <= '9') {
        if (n > kTooLarge) tooLarge = true;
        else n = n * 10 + (fmt[i] - '0');
        any = true;
        ++i;
      }
      if (tooLarge || n > kTooLarge) i = end;  // an absurd width leaves no verb
      else if (any) {
        f.wid = n;
        f.widPresent = true;
      }
    }
    // Precision.
    if (i + 1 < end && fmt[i] == '.') {
      ++i;
      if (fmt[i] == '*') {
        ++i;
        f.precPresent = intArg(args, ai, f.prec);
        if (f.prec < 0) {
          f.prec = 0;
          f.precPresent = false;
        }
        if (!f.precPresent) out += "%!(BADPREC)";
      } else {
        int n = 0;
        bool tooLarge = false;
        while (i < end && fmt[i] >= '0' && fmt[i] <= '9') {
          if (n > kTooLarge) tooLarge = true;
          else n = n * 10 + (fmt[i] - '0');
          ++i;
        }
        if (tooLarge || n > kTooLarge) {
          i = end;
        } else {
          f.prec = n;
          f.precPresent = true;
        }
      }
    }
    if (i >= end) {
      out += "%!(NOVERB)";
      break;
    }
    char verb = fmt[i];
    size_t vlen = 1;
    if (static_cast<unsigned char>(verb) >= 0x80) decodeRune(fmt, i, vlen);
    p.verbText_ = fmt.substr(i, vlen);
    i += vlen;

    if (verb == '%') {
      out.push_back('%');
      continue;
    }
    if (ai >= args.size()) {
      out += "%!";
      p.appendVerb(verb);
      out += "(MISSING)";
      continue;
    }
    const FmtArg& a = args[ai];
    if (verb == 'w') {
      // An error prints as %v and is remembered as the cause; anything else is a bad verb.
      if (a.kind() != FmtArg::Kind::Err) {
        p.badVerb(verb, a);
      } else {
        if (wrapIndex && *wrapIndex < 0) *wrapIndex = static_cast<int>(ai);
        f.plus = false;
        f.sharp = false;
        p.printArg(a, 'v');
      }
      ++ai;
      continue;
    }
    if (verb == 'v') {
      // '+' and '#' select Go-syntax forms we do not have; plain %v ignores them.
      f.plus = false;
      f.sharp = false;
    }
    p.printArg(a, verb);
    ++ai;
  }
  if (ai < args.size()) {
    out += "%!(EXTRA ";
    for (size_t k = ai; k < args.size(); ++k) {
      if (k > ai) out += ", ";
      Printer p(out);
      if (args[k].kind() == FmtArg::Kind::Nil) {
        out += "<nil>";
      } else {
        out += kindName(args[k]);
        out.push_back('=');
        p.printArg(args[k], 'v');
      }
    }
    out.push_back(')');
  }
}

}  // namespace

std::string formatFloatShortest(double v, bool float32) {
  std::string out;
  Printer p(out);
  p.fmtFloat(v, float32, 'g', -1);
  return out;
}

std::string formatv(std::string_view fmt, std::span<const FmtArg> args) {
  std::string out;
  out.reserve(fmt.size() + 16 * args.size());
  formatInto(out, fmt, args, nullptr);
  return out;
}

Error errorfv(std::string_view fmt, std::span<const FmtArg> args) {
  std::string msg;
  int wrap = -1;
  formatInto(msg, fmt, args, &wrap);
  if (wrap >= 0) return Error(std::move(msg), *args[static_cast<size_t>(wrap)].err());
  return Error(std::move(msg));
}

}  // namespace lw
