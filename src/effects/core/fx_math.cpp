#include "effects/core/fx_math.h"

#include <cmath>

#include "base/checked_cast.h"

namespace lw {
namespace {

struct Tables {
  std::array<double, kSinTableSize + 1> sin{};
  std::array<double, kExpTableSize + 1> exp{};
  PowTable p16{};
  PowTable p07{};
  Tables() {
    for (int i = 0; i <= kSinTableSize; ++i) {
      sin[i] = std::sin((i * (2 * kPi)) * (1.0 / 8192));
    }
    for (int i = 0; i <= kExpTableSize; ++i) {
      exp[i] = std::exp((i * 24.0) * (1.0 / 8192) - 16);
    }
    p16 = powLUTof(1.6);
    p07 = powLUTof(0.7);
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

const std::array<double, kSinTableSize + 1>& sinTable = tables().sin;
const std::array<double, kExpTableSize + 1>& expTable = tables().exp;
const PowTable& pow16Table = tables().p16;
const PowTable& pow07Table = tables().p07;

PowTable powLUTof(double p) {
  PowTable t{};
  for (int i = 0; i <= kPowTableSize; ++i) t[i] = std::pow(i * (1.0 / 2048), p);
  return t;
}

double powLUT(const PowTable& table, double x) {
  if (std::isnan(x)) return 0;
  double a = clamp01(x);
  double s = a * 2048;
  std::int64_t i = truncToI64(s);
  double f = s - static_cast<double>(i);
  if (i >= kPowTableSize) return table[kPowTableSize];
  return table[i] + f * (table[i + 1] - table[i]);
}

double pow16(double x) { return powLUT(pow16Table, x); }
double pow07(double x) { return powLUT(pow07Table, x); }

double fbm(double x, double y) {
  return vnoise(x, y) * 0.5 + vnoise(x * 2.03, y * 2.03) * 0.25 + vnoise(x * 4.1, y * 4.1) * 0.125 +
         vnoise(x * 8.3, y * 8.3) * 0.0625;
}

double easeInOutCubic(double x) {
  double t = clamp01(x);
  if (t < 0.5) return t * (4 * t * t);
  double k = -2 * t + 2;
  return 1 - k * k * k * 0.5;
}

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

rgb parseHex(std::string_view s, rgb def) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  char buf[6];
  if (s.size() == 3) {
    for (int i = 0; i < 3; ++i) buf[2 * i] = buf[2 * i + 1] = s[i];
  } else if (s.size() == 6) {
    for (int i = 0; i < 6; ++i) buf[i] = s[i];
  } else {
    return def;
  }
  std::uint32_t v = 0;
  for (char c : buf) {
    int d = hexDigit(c);
    if (d < 0) return def;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return {static_cast<float>((v >> 16) & 255) / 255.0f, static_cast<float>((v >> 8) & 255) / 255.0f,
          static_cast<float>(v & 255) / 255.0f};
}

}  // namespace lw
