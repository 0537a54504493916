// A row worker's memo of values that depend only on a pixel's column coordinate and the frame (noise along a
// curtain, a column's waves). Rows of a surface repeat their column coordinates, so each worker computes such
// values once per column and frame instead of at every pixel. An entry is keyed on the exact bits of every
// input it was computed from, so a hit answers what computing anew would.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace lw {

template <int N, int K>
class ColumnMemo {
 public:
  using Key = std::array<std::uint64_t, K>;

  // The N values for the inputs; fill(double* values) computes them on a miss. u, the pixel's horizontal
  // surface coordinate, picks the entry: columns of a surface up to kSlots pixels wide get entries of their own.
  template <class Fill>
  const double* get(double u, const std::array<double, K>& inputs, Fill fill) {
    if (!slots_) slots_ = std::make_unique<Slot[]>(kSlots);  // once per worker
    Key key;
    for (int i = 0; i < K; ++i) {
      key[static_cast<std::size_t>(i)] = std::bit_cast<std::uint64_t>(inputs[static_cast<std::size_t>(i)]);
    }
    const double place = u > 0 ? (u < 1 ? u * kSlots : kSlots - 1.0) : 0.0;  // NaN: 0
    Slot& s = slots_[static_cast<std::size_t>(place)];
    bool hit = s.ok;
    for (int i = 0; i < K; ++i) hit = hit && s.key[static_cast<std::size_t>(i)] == key[static_cast<std::size_t>(i)];
    if (!hit) {
      fill(s.values.data());
      s.key = key;
      s.ok = true;
    }
    return s.values.data();
  }

 private:
  static constexpr std::size_t kSlots = 4096;  // more than the columns of a 4K surface
  struct Slot {
    Key key{};
    bool ok = false;
    std::array<double, N> values{};
  };
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace lw
