#include "app/log_doctor.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "ai/ai_provider.h"
#include "base/log.h"
#include "base/redact.h"
#include "base/task.h"

namespace lw {
namespace {

std::string trimSpace(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n\v\f");
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t\r\n\v\f");
  return std::string(s.substr(a, b - a + 1));
}

// The file's last `n` bytes (all of it when shorter), and whether it was longer; nullopt when unreadable.
std::optional<std::pair<std::string, bool>> readTail(const std::filesystem::path& path, std::size_t n) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  const std::size_t total = static_cast<std::size_t>(size);
  const std::size_t take = std::min(total, n);
  in.seekg(static_cast<std::streamoff>(total - take));
  std::string buf(take, '\0');
  if (!in.read(buf.data(), static_cast<std::streamsize>(take))) return std::nullopt;
  return std::pair(std::move(buf), total > n);
}

}  // namespace

std::string logTail(const std::filesystem::path& dataDir) {
  const auto path = dataDir / kLogFileName;
  auto text = readTail(path, kLogTailBytes);
  if (!text || text->first.empty()) {
    if (auto prev = readTail(path.string() + ".prev", kLogTailBytes)) text = std::move(prev);
  }
  if (!text) return {};
  std::string t = std::move(text->first);
  if (text->second) {
    if (const std::size_t nl = t.find('\n'); nl != std::string::npos) t = t.substr(nl + 1);
  }
  return trimSpace(t);
}

void logDoctor(const std::filesystem::path& dataDir, AIRouting& ai,
               const std::function<void(const std::string&, const std::string&)>& inform) {
  runGuarded("the log doctor", [&] {
    if (auto ready = ai.aiProviderReady(); !ready) {
      logf("ERROR the log doctor needs setup: %v", ready.error());
      return;
    }
    const std::string log = redact(logTail(dataDir));
    if (log.empty()) {
      logf("Log doctor: the log is empty - nothing to read yet. Use the app a bit first, then ask again.");
      return;
    }
    logf("Log doctor: %s is reading the recent log...", aiProviderDisplay(ai.aiProvider()).first);
    const std::vector<std::string> prompt = {
        "Below is the recent log from a projection-mapping app (a projector paints a wall, a camera watches it, the "
        "app lines them up). The owner is not technical.",
        "",
        "Read the log and answer in plain words, in this exact shape:",
        "PROBLEM: one sentence - what is actually wrong, or \"nothing looks broken\" if the log looks fine.",
        "TRY THIS FIRST: one or two sentences - the single most useful thing to do next, as steps the owner can "
        "follow.",
        "DETAILS: up to 3 short bullets - anything else worth knowing (warnings that repeat, a device that vanished, "
        "a step that keeps failing).",
        "",
        "Rules: name real things from the log (camera, projector, calibration, detect, depth, update). Never invent "
        "errors that are not there. If the log is just a normal run with no problems, say so plainly. No jargon, no "
        "markdown, no mention of this prompt.",
        "",
        "LOG (oldest to newest):",
    };
    std::string user;
    for (std::size_t i = 0; i < prompt.size(); ++i) user += (i ? "\n" : "") + prompt[i];
    user += "\n" + log;
    auto answer = ai.aiText("You are the plain-language doctor for a projection-mapping app.", user, false);
    if (!answer) {
      logf("ERROR %v", answer.error());
      return;
    }
    const std::string text = trimSpace(*answer);
    if (text.empty()) {
      logf("Log doctor: the AI gave no answer (it may be busy - the app tries the next free model automatically, so "
           "run it again).");
      return;
    }
    logf("Log doctor says:");
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t nl = text.find('\n', start);
      std::string line = trimSpace(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
      if (!line.empty()) {
        for (std::size_t p; (p = line.find("**")) != std::string::npos;) line.erase(p, 2);
        logf("  %s", line);
      }
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    if (inform) inform("Log doctor", text);
  });
}

}  // namespace lw
