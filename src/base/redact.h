// Redaction of log text before it leaves the machine, the run banner that opens every run in the log,
// and cutting a log down to its last runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lw {

// Replaces the user's home folder (as reported and with forward slashes) with "%USERPROFILE%", the
// user name as a whole word with "%USER%", and key shapes, code-host tokens, credential values and
// control tokens with "[removed]".
std::string redact(std::string_view text);

// Only the secret-removing steps of redact (no home folder or user name). Cheap when the text holds
// nothing that could be a secret; the log runs every line through it.
std::string scrubSecrets(std::string_view text);
// Fast check: false means scrubSecrets would return the text unchanged.
bool mayHoldSecret(std::string_view text);

// Replaces the value of "token=" (8 to 64 hex digits) and of "/r/" paths (16 to 64 hex digits) with
// "[removed]", keeping the label; letter case is ignored.
std::string ctlTokenScrub(std::string_view text);

// "===== RUN <product> <version> started <start> ====="
std::string runBanner(std::string_view product, std::string_view version, std::string_view startTime);

// The text from the start of the earliest of the last `runs` runs (when that many banners exist),
// then at most its last `limit` bytes.
std::string tailRuns(std::string_view text, int runs, int limit);

// Cuts a large text at a line start near limit + 64 KiB from the end, redacts it, then takes tailRuns.
std::string redactTailRuns(std::string_view text, int runs, int limit,
                           const std::function<std::string(std::string_view)>& redaction);

// The redacted tail of the current log file (never the .prev copy); empty when it cannot be read.
std::string tailLogRuns(int runs, int limit);

// Rebuilds the home-folder patterns from the given folder (nullopt: from $HOME again).
void setRedactHomeForTesting(std::optional<std::string> home);

}  // namespace lw
