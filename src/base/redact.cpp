#include "base/redact.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "base/data_dir.h"
#include "base/log.h"

namespace lw {
namespace {

std::unique_ptr<RE2> compile(std::string_view pattern, bool caseSensitive, bool literal, bool bytes = false) {
  RE2::Options o;
  o.set_log_errors(false);
  // Byte mode for the ASCII-only secret shapes: a byte that is not UTF-8 inside a value must not end
  // the value early and leave the rest of a secret behind.
  if (bytes) o.set_encoding(RE2::Options::EncodingLatin1);
  o.set_case_sensitive(caseSensitive);
  o.set_literal(literal);
  auto re = std::make_unique<RE2>(re2::StringPiece(pattern.data(), pattern.size()), o);
  if (!re->ok()) return nullptr;
  return re;
}

// The secret shapes. Word characters of keys and tokens: ASCII letters, digits, '_' and '-'.
struct SecretPatterns {
  std::unique_ptr<RE2> keys = compile(
      "sk-or-[A-Za-z0-9_-]{16,}"
      "|sk-[A-Za-z0-9_-]{16,}"
      "|hf_[A-Za-z0-9]{16,}"
      "|AIza[A-Za-z0-9_-]{20,}"
      "|[A-Za-z0-9_-]{32,}\\.[A-Za-z0-9_-]{10,}",
      true, false, true);
  std::unique_ptr<RE2> codeHost = compile("gh[pousr]_[A-Za-z0-9]{30,}|github_pat_[A-Za-z0-9_]{30,}", true, false, true);
  // The words bearer, authorization, password, passwd and secret start a label only where no letter
  // or digit comes before them; '_' and '-' separate words here, so DB_PASSWORD=... is caught too.
  std::unique_ptr<RE2> credentials = compile(
      "((?:^|[^A-Za-z0-9])(?:"
      "bearer\\s+"
      "|authorization['\"]?\\s*[:=]\\s*['\"]?(?:bearer\\s+)?"
      "|(?:password|passwd|secret)['\"]?\\s*[:=]\\s*['\"]?"
      ")|(?:api[_-]?key|access[_-]?token)['\"]?\\s*[:=]\\s*['\"]?"
      ")[^\\s\"',;&]{6,}",
      false, false, true);
  std::unique_ptr<RE2> ctlToken = compile("(token=)[0-9a-f]{8,64}|(/r/)[0-9a-f]{16,64}", false, false, true);
};

// Never destroyed: detached tasks may still log while the process exits.
const SecretPatterns& secretPatterns() {
  static const SecretPatterns* p = new SecretPatterns;
  return *p;
}

struct HomePatterns {
  std::vector<std::unique_ptr<RE2>> paths;
  std::unique_ptr<RE2> user;
};

std::shared_ptr<const HomePatterns> buildHome(std::string home) {
  auto hp = std::make_shared<HomePatterns>();
  // "/home/ann/" would swallow the separator that follows the folder in a path.
  while (home.size() > 1 && (home.back() == '/' || home.back() == '\\')) home.pop_back();
  if (home.empty() || home == "/" || home == "\\") return hp;
  std::string slashed = home;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  for (const std::string* p : {&home, &slashed}) {
    if (auto re = compile(*p, false, true)) hp->paths.push_back(std::move(re));
  }
  // The user name is the folder's last element; either slash separates.
  std::string_view h = home;
  while (!h.empty() && (h.back() == '/' || h.back() == '\\')) h.remove_suffix(1);
  size_t cut = h.find_last_of("/\\");
  std::string_view name = cut == std::string_view::npos ? h : h.substr(cut + 1);
  if (name.size() >= 2) {
    hp->user = compile("\\b" + RE2::QuoteMeta(re2::StringPiece(name.data(), name.size())) + "\\b", false, false);
  }
  return hp;
}

std::string homeFromEnvironment() { return homeDir().string(); }

struct HomeSlot {
  std::mutex mu;
  std::shared_ptr<const HomePatterns> current;
};
HomeSlot& homeSlot() {
  static HomeSlot* slot = new HomeSlot;
  return *slot;
}

std::shared_ptr<const HomePatterns> homePatterns() {
  HomeSlot& h = homeSlot();
  std::lock_guard g(h.mu);
  if (!h.current) h.current = buildHome(homeFromEnvironment());
  return h.current;
}

void replaceAll(std::string& s, const std::unique_ptr<RE2>& re, std::string_view rewrite) {
  if (re) RE2::GlobalReplace(&s, *re, re2::StringPiece(rewrite.data(), rewrite.size()));
}

bool startsWithFold(std::string_view s, size_t i, std::string_view word) {
  if (s.size() - i < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    char c = s[i + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[k]) return false;
  }
  return true;
}

bool keyChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

namespace {

enum : unsigned {
  kHintKeyRun = 1,  // a run of at least 19 key characters: a key shape or code-host token may be there
  kHintLabel = 2,   // a credential label may be there
  kHintCtl = 4,     // a control token may be there
};

// One pass over the text telling which secret patterns can match at all. Every key shape and
// code-host token is an unbroken run of at least 19 key characters; every credential label and
// control token starts with one of the words below.
unsigned secretHints(std::string_view s) {
  unsigned hints = 0;
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (keyChar(c)) {
      if (++run >= 19) hints |= kHintKeyRun;
    } else {
      run = 0;
    }
    switch (c) {
      case 'a':
      case 'A':
        if (startsWithFold(s, i, "api") || startsWithFold(s, i, "access") || startsWithFold(s, i, "authorization"))
          hints |= kHintLabel;
        break;
      case 'b':
      case 'B':
        if (startsWithFold(s, i, "bearer")) hints |= kHintLabel;
        break;
      case 'p':
      case 'P':
        if (startsWithFold(s, i, "passw")) hints |= kHintLabel;
        break;
      case 's':
      case 'S':
        if (startsWithFold(s, i, "secret")) hints |= kHintLabel;
        break;
      case 't':
      case 'T':
        if (startsWithFold(s, i, "token=")) hints |= kHintCtl;
        break;
      case '/':
        if (startsWithFold(s, i, "/r/")) hints |= kHintCtl;
        break;
      default:
        break;
    }
  }
  return hints;
}

}  // namespace

bool mayHoldSecret(std::string_view s) { return secretHints(s) != 0; }

std::string ctlTokenScrub(std::string_view text) {
  std::string s(text);
  replaceAll(s, secretPatterns().ctlToken, "\\1\\2[removed]");
  return s;
}

std::string scrubSecrets(std::string_view text) {
  std::string s(text);
  unsigned hints = secretHints(s);
  if (hints == 0) return s;
  // A replacement never creates a label or a token that was not there, so the hints of the original
  // text stay valid for every step.
  const SecretPatterns& p = secretPatterns();
  if (hints & kHintKeyRun) {
    replaceAll(s, p.keys, "[removed]");
    replaceAll(s, p.codeHost, "[removed]");
  }
  if (hints & kHintLabel) replaceAll(s, p.credentials, "\\1[removed]");
  if (hints & kHintCtl) replaceAll(s, p.ctlToken, "\\1\\2[removed]");
  return s;
}

std::string redact(std::string_view text) {
  std::string s(text);
  auto home = homePatterns();
  for (const auto& re : home->paths) replaceAll(s, re, "%USERPROFILE%");
  replaceAll(s, home->user, "%USER%");
  return scrubSecrets(s);
}

void setRedactHomeForTesting(std::optional<std::string> home) {
  auto hp = buildHome(home ? *home : homeFromEnvironment());
  HomeSlot& h = homeSlot();
  std::lock_guard g(h.mu);
  h.current = std::move(hp);
}

std::string runBanner(std::string_view product, std::string_view version, std::string_view startTime) {
  std::string b = "===== RUN ";
  b.append(product).append(" ").append(version).append(" started ").append(startTime).append(" =====");
  return b;
}

std::string tailRuns(std::string_view text, int runs, int limit) {
  constexpr std::string_view banner = "===== RUN ";
  constexpr size_t stampLen = 13;  // "hh:mm:ss.mmm "
  if (runs > 0) {
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size();) {
      std::string_view line = text.substr(at);
      if (line.starts_with(banner) || (line.size() > stampLen && line.substr(stampLen).starts_with(banner)))
        starts.push_back(at);
      size_t nl = text.find('\n', at);
      if (nl == std::string_view::npos) break;
      at = nl + 1;
    }
    if (starts.size() >= static_cast<size_t>(runs)) text = text.substr(starts[starts.size() - static_cast<size_t>(runs)]);
  }
  size_t lim = limit > 0 ? static_cast<size_t>(limit) : 0;
  if (text.size() > lim) text = text.substr(text.size() - lim);
  return std::string(text);
}

namespace {
constexpr std::int64_t kRedactSlack = 65536;
}

std::string redactTailRuns(std::string_view text, int runs, int limit,
                           const std::function<std::string(std::string_view)>& redaction) {
  if (limit > 0) {
    std::uint64_t keep = static_cast<std::uint64_t>(limit) + kRedactSlack;
    if (text.size() > keep) {
      text = text.substr(text.size() - keep);
      size_t nl = text.find('\n');
      if (nl != std::string_view::npos) text = text.substr(nl + 1);
    }
  }
  std::string red = redaction ? redaction(text) : std::string(text);
  return tailRuns(red, runs, limit);
}

std::string tailLogRuns(int runs, int limit) {
  std::string path = logFilePath();
  std::string text;
  if (!path.empty()) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      in.seekg(0, std::ios::end);
      std::streamoff size = in.tellg();
      std::streamoff from = 0;
      // Only the last limit + slack + 1 bytes matter: one more than the pre-cut keeps so that the
      // cut still drops a partial first line exactly as it would on the whole file.
      if (limit > 0 && size > 0) {
        std::streamoff want = static_cast<std::streamoff>(limit) + kRedactSlack + 1;
        if (size > want) from = size - want;
      }
      if (size > 0) {
        in.seekg(from);
        text.resize(static_cast<size_t>(size - from));
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
      }
    }
  }
  return redactTailRuns(text, runs, limit, [](std::string_view t) { return redact(t); });
}

}  // namespace lw
