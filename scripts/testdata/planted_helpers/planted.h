// Second copies of the shared helpers, one each, for the self-test of check_single_helpers.sh. Never built.
#pragma once

template <class T>
class WorkQueue {
 public:
  void put(T v);
};

inline const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

template <class T>
struct HookSlot {
  T value;
};

bool gaussSolve(double* a, int n, double* x) {
  return n > 0 && a && x;
}

constexpr double kPi = 3.14159265358979;

struct Colour {
  double r = 0, g = 0, b = 0;
};
