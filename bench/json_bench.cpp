// JSON codec throughput on a project-sized document: surfaces with outlines of many points.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "base/json_record.h"

namespace {

struct Pt {
  double x = 0, y = 0;
};
template <class IO>
void jsonFields(IO& io, Pt& p) {
  io("x", p.x);
  io("y", p.y);
}

struct Surface {
  std::string id;
  std::string name;
  std::vector<Pt> poly;
  float gain = 0;
  std::optional<bool> on;
};
template <class IO>
void jsonFields(IO& io, Surface& s) {
  io("id", s.id);
  io("name", s.name, lw::json::omitEmpty);
  io("poly", s.poly);
  io("gain", s.gain);
  io("on", s.on, lw::json::omitEmpty);
}

struct Doc {
  std::vector<Surface> surfaces;
};
template <class IO>
void jsonFields(IO& io, Doc& d) {
  io("surfaces", d.surfaces);
}

Doc makeDoc() {
  Doc d;
  for (int i = 0; i < 400; ++i) {
    Surface s;
    s.id = "surface-" + std::to_string(i);
    s.name = "Fenster <" + std::to_string(i) + "> über";
    for (int k = 0; k < 100; ++k) s.poly.push_back({i * 0.37 + k / 7.0, k * 1.1 - i / 3.0});
    s.gain = 0.1f * static_cast<float>(i % 10);
    s.on = i % 2 == 0;
    d.surfaces.push_back(std::move(s));
  }
  return d;
}

const std::string& docText() {
  static const std::string text = *lw::json::marshal(makeDoc(), {.indent = 1});
  return text;
}

void BM_Parse(benchmark::State& state) {
  const std::string& t = docText();
  for (auto _ : state) benchmark::DoNotOptimize(lw::json::parse(t));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_Parse);

void BM_ParseKeepRaw(benchmark::State& state) {
  const std::string& t = docText();
  for (auto _ : state) benchmark::DoNotOptimize(lw::json::parse(t, {.keepRaw = true}));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ParseKeepRaw);

void BM_Unmarshal(benchmark::State& state) {
  const std::string& t = docText();
  for (auto _ : state) {
    Doc d;
    benchmark::DoNotOptimize(lw::json::unmarshal(t, d));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_Unmarshal);

void BM_MarshalIndent(benchmark::State& state) {
  Doc d = makeDoc();
  std::size_t n = 0;
  for (auto _ : state) {
    auto r = lw::json::marshal(d, {.indent = 1});
    n = r->size();
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_MarshalIndent);

}  // namespace
