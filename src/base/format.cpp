#include "base/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lw {
namespace {

struct Spec {
  bool minus = false, plus = false, zero = false, space = false, sharp = false;
  int width = -1;
  int prec = -1;
};

void pad(std::string& out, std::string_view body, const Spec& sp, bool numeric) {
  int n = static_cast<int>(body.size());
  if (sp.width <= n) {
    out.append(body);
    return;
  }
  size_t fill = static_cast<size_t>(sp.width - n);
  if (sp.minus) {
    out.append(body);
    out.append(fill, ' ');
  } else if (sp.zero && numeric) {
    size_t sign = (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
    out.append(body.substr(0, sign));
    out.append(fill, '0');
    out.append(body.substr(sign));
  } else {
    out.append(fill, ' ');
    out.append(body);
  }
}

std::string shortestDigits(double v, bool f32, int& exp10) {
  // Digits without a point and the decimal exponent of the first digit.
  char buf[64];
  std::to_chars_result r = f32 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v), std::chars_format::scientific)
                               : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
  size_t e = s.find('e');
  std::string mant(s.substr(0, e));
  exp10 = std::atoi(std::string(s.substr(e + 1)).c_str());
  std::string digits;
  for (char c : mant)
    if (c != '.' && c != '-') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

std::string expForm(const std::string& digits, int exp10) {
  std::string out(1, digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  char eb[16];
  std::snprintf(eb, sizeof eb, "e%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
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

std::string nonFinite(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "+Inf" : "-Inf";
}

std::string fmtFloat(double v, bool f32, char verb, const Spec& sp) {
  std::string body;
  if (!std::isfinite(v)) {
    body = nonFinite(v);
    if (std::isinf(v) && v > 0 && !sp.plus) body = "+Inf";
    return body;
  }
  bool neg = std::signbit(v);
  double a = std::fabs(v);
  if ((verb == 'g' || verb == 'v' || verb == 'G') && sp.prec < 0) {
    if (a == 0) {
      body = "0";
    } else {
      int e10;
      std::string d = shortestDigits(a, f32, e10);
      body = (e10 < -4 || e10 >= 6) ? expForm(d, e10) : plainForm(d, e10);
    }
  } else {
    char fm[16];
    char conv = verb == 'v' ? 'g' : verb;
    if (sp.prec >= 0)
      std::snprintf(fm, sizeof fm, "%%.%d%c", sp.prec, conv);
    else
      std::snprintf(fm, sizeof fm, "%%%c", conv);
    char buf[512];
    std::snprintf(buf, sizeof buf, fm, a);
    body = buf;
  }
  if (neg)
    body.insert(body.begin(), '-');
  else if (sp.plus)
    body.insert(body.begin(), '+');
  else if (sp.space)
    body.insert(body.begin(), ' ');
  return body;
}

void appendQuoted(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out.push_back('"');
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\v': out += "\\v"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

std::string intText(const FmtArg& a, int base, bool upper) {
  char buf[72];
  std::to_chars_result r;
  bool neg = false;
  if (a.kind() == FmtArg::Kind::Int) {
    std::int64_t v = a.i();
    neg = v < 0;
    std::uint64_t m = neg ? (~static_cast<std::uint64_t>(v) + 1) : static_cast<std::uint64_t>(v);
    r = std::to_chars(buf, buf + sizeof buf, m, base);
  } else {
    r = std::to_chars(buf, buf + sizeof buf, a.u(), base);
  }
  std::string s(buf, r.ptr);
  if (upper)
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (neg) s.insert(s.begin(), '-');
  return s;
}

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

std::string valueText(const FmtArg& a) {
  switch (a.kind()) {
    case FmtArg::Kind::Bool: return a.b() ? "true" : "false";
    case FmtArg::Kind::Int:
    case FmtArg::Kind::Uint: return intText(a, 10, false);
    case FmtArg::Kind::F64: return fmtFloat(a.d(), false, 'v', Spec{});
    case FmtArg::Kind::F32: return fmtFloat(a.d(), true, 'v', Spec{});
    case FmtArg::Kind::Str: return std::string(a.s());
    case FmtArg::Kind::Err: return a.err()->message();
    case FmtArg::Kind::Nil: return "<nil>";
    case FmtArg::Kind::Ptr: return "0x" + intText(a, 16, false);
  }
  return "";
}

void formatOne(std::string& out, char verb, const Spec& sp, const FmtArg& a) {
  using K = FmtArg::Kind;
  auto bad = [&] {
    out += "%!";
    out.push_back(verb);
    out += "(" + kindName(a) + "=" + valueText(a) + ")";
  };
  switch (verb) {
    case 'v':
    case 's':
    case 'w':
      if (verb == 's' && (a.kind() == K::Int || a.kind() == K::Uint || a.kind() == K::Bool)) return bad();
      if (a.kind() == K::F64 || a.kind() == K::F32) {
        if (verb == 's') return bad();
        return pad(out, fmtFloat(a.d(), a.kind() == K::F32, 'v', sp), sp, true);
      }
      if (sp.prec >= 0 && a.kind() == K::Str) {
        // precision truncates a string to that many characters (UTF-8 sequences kept whole)
        std::string_view s = a.s();
        size_t i = 0;
        int n = 0;
        while (i < s.size() && n < sp.prec) {
          unsigned char c = static_cast<unsigned char>(s[i]);
          size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
          i += len;
          ++n;
        }
        return pad(out, s.substr(0, std::min(i, s.size())), sp, false);
      }
      return pad(out, valueText(a), sp, a.kind() == K::Int || a.kind() == K::Uint);
    case 'd':
      if (a.kind() != K::Int && a.kind() != K::Uint) return bad();
      {
        std::string s = intText(a, 10, false);
        if (sp.plus && s[0] != '-') s.insert(s.begin(), '+');
        else if (sp.space && s[0] != '-') s.insert(s.begin(), ' ');
        return pad(out, s, sp, true);
      }
    case 'x':
    case 'X':
      if (a.kind() == K::Int || a.kind() == K::Uint) {
        std::string s = intText(a, 16, verb == 'X');
        if (sp.sharp) s.insert(s[0] == '-' ? 1 : 0, verb == 'X' ? "0X" : "0x");
        return pad(out, s, sp, true);
      }
      if (a.kind() == K::Str || a.kind() == K::Err) {
        std::string_view s = a.kind() == K::Str ? a.s() : std::string_view(a.err()->message());
        const char* hex = verb == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        std::string h;
        for (unsigned char c : s) {
          h.push_back(hex[c >> 4]);
          h.push_back(hex[c & 15]);
        }
        return pad(out, h, sp, false);
      }
      return bad();
    case 'c':
      if (a.kind() != K::Int && a.kind() != K::Uint) return bad();
      {
        std::uint32_t cp = static_cast<std::uint32_t>(a.kind() == K::Int ? a.i() : static_cast<std::int64_t>(a.u()));
        std::string s;
        if (cp < 0x80) s.push_back(static_cast<char>(cp));
        else if (cp < 0x800) { s.push_back(static_cast<char>(0xC0 | (cp >> 6))); s.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
        else if (cp < 0x10000) { s.push_back(static_cast<char>(0xE0 | (cp >> 12))); s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F))); s.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
        else { s.push_back(static_cast<char>(0xF0 | (cp >> 18))); s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F))); s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F))); s.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
        return pad(out, s, sp, false);
      }
    case 'q':
      if (a.kind() == K::Str || a.kind() == K::Err) {
        std::string q;
        appendQuoted(q, a.kind() == K::Str ? a.s() : std::string_view(a.err()->message()));
        return pad(out, q, sp, false);
      }
      return bad();
    case 't':
      if (a.kind() != K::Bool) return bad();
      return pad(out, a.b() ? "true" : "false", sp, false);
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      if (a.kind() == K::F64 || a.kind() == K::F32) {
        char v = verb == 'F' ? 'f' : verb;
        Spec s2 = sp;
        if ((v == 'f' || v == 'e' || v == 'E') && s2.prec < 0) s2.prec = 6;
        return pad(out, fmtFloat(a.d(), a.kind() == K::F32, v, s2), sp, true);
      }
      return bad();
    default:
      out += "%!";
      out.push_back(verb);
      out += "(" + kindName(a) + "=" + valueText(a) + ")";
  }
}

}  // namespace

std::string formatFloatShortest(double v, bool float32) { return fmtFloat(v, float32, 'v', Spec{}); }

std::string formatv(std::string_view fmt, std::span<const FmtArg> args) {
  std::string out;
  out.reserve(fmt.size() + 16 * args.size());
  size_t ai = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (++i >= fmt.size()) {
      out += "%!(NOVERB)";
      break;
    }
    Spec sp;
    for (; i < fmt.size(); ++i) {
      char f = fmt[i];
      if (f == '-') sp.minus = true;
      else if (f == '+') sp.plus = true;
      else if (f == '0') sp.zero = true;
      else if (f == ' ') sp.space = true;
      else if (f == '#') sp.sharp = true;
      else break;
    }
    auto number = [&](int& dst) {
      if (i < fmt.size() && fmt[i] == '*') {
        ++i;
        if (ai < args.size() && args[ai].kind() == FmtArg::Kind::Int) dst = static_cast<int>(args[ai].i());
        else if (ai < args.size() && args[ai].kind() == FmtArg::Kind::Uint) dst = static_cast<int>(args[ai].u());
        ++ai;
        if (dst < 0) { sp.minus = true; dst = -dst; }
        return;
      }
      bool any = false;
      int n = 0;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        if (n < 100000) n = n * 10 + (fmt[i] - '0');
        ++i;
        any = true;
      }
      if (any) dst = n;
    };
    number(sp.width);
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      sp.prec = 0;
      number(sp.prec);
    }
    if (i >= fmt.size()) {
      out += "%!(NOVERB)";
      break;
    }
    char verb = fmt[i];
    if (verb == '%') {
      out.push_back('%');
      continue;
    }
    if (ai >= args.size()) {
      out += "%!";
      out.push_back(verb);
      out += "(MISSING)";
      continue;
    }
    formatOne(out, verb, sp, args[ai++]);
  }
  if (ai < args.size()) {
    out += "%!(EXTRA ";
    for (size_t k = ai; k < args.size(); ++k) {
      if (k > ai) out += ", ";
      out += kindName(args[k]) + "=" + valueText(args[k]);
    }
    out += ")";
  }
  return out;
}

Error errorfv(std::string_view fmt, std::span<const FmtArg> args) {
  std::string msg = formatv(fmt, args);
  // The first %w argument becomes the wrapped cause.
  size_t ai = 0;
  for (size_t i = 0; i + 1 < fmt.size(); ++i) {
    if (fmt[i] != '%') continue;
    ++i;
    if (fmt[i] == '%') continue;
    while (i < fmt.size() && std::strchr("-+0 #.0123456789", fmt[i]) != nullptr) ++i;
    if (i < fmt.size() && fmt[i] == 'w' && ai < args.size() && args[ai].kind() == FmtArg::Kind::Err) {
      return Error(std::move(msg), *args[ai].err());
    }
    ++ai;
  }
  return Error(std::move(msg));
}

}  // namespace lw
