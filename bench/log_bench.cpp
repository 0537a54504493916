// Cost of one log line: the secret pre-check on ordinary lines, the scrub on lines that look like
// they hold a secret, and a whole logf call writing to a file.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/log.h"
#include "base/redact.h"

namespace {

const std::string kPlain = "12:00:00.000 Render: 60.0 fps, 3 surfaces, effect \"aurora\" at 0.75 intensity";
const std::string kLabel = "12:00:00.000 Settings: api provider openrouter selected, model list refreshed";
const std::string kSecret = "12:00:00.000 Key check: sk-or-abcdefghijklmnopqrstuvwx rejected, password=hunter22";

void BM_ScrubPlainLine(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(lw::scrubSecrets(kPlain));
}
BENCHMARK(BM_ScrubPlainLine);

void BM_ScrubLineWithLabelWord(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(lw::scrubSecrets(kLabel));
}
BENCHMARK(BM_ScrubLineWithLabelWord);

void BM_ScrubLineWithSecrets(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(lw::scrubSecrets(kSecret));
}
BENCHMARK(BM_ScrubLineWithSecrets);

void BM_LogfToFile(benchmark::State& st) {
  auto dir = std::filesystem::temp_directory_path() / "lw_log_bench";
  std::filesystem::remove_all(dir);
  lw::openLog(dir.string());
  int i = 0;
  for (auto _ : st) {
    lw::logf("Render: %.1f fps, %d surfaces", 59.9, ++i);
    if (i % 400 == 0) lw::drainLogPane();
  }
  lw::resetLogForTesting();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LogfToFile);

void BM_RedactTail(benchmark::State& st) {
  std::string text;
  while (text.size() < 265000) text += kPlain + "\r\n" + kLabel + "\r\n";
  for (auto _ : st) benchmark::DoNotOptimize(lw::redactTailRuns(text, 2, 200000, lw::redact));
}
BENCHMARK(BM_RedactTail)->Unit(benchmark::kMillisecond);

}  // namespace
