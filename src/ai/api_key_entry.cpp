#include "ai/api_key_entry.h"

#include <map>
#include <mutex>

#include "base/log.h"
#include "effects/catalog/startup_lookups.h"

namespace lw {

namespace {

constexpr std::size_t kKeyMax = 300;

struct Results {
  std::mutex mu;
  std::map<std::string, std::string> byName;
};
Results& results() {
  static Results r;
  return r;
}

bool blank(std::string_view s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

std::string_view trimmed(std::string_view s) {
  const auto a = s.find_first_not_of(" \t\r\n\f\v");
  if (a == std::string_view::npos) return {};
  const auto b = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(a, b - a + 1);
}

}  // namespace

std::optional<KeyField> keyField(int field) {
  const auto& m = apiKeyProviders();
  auto it = m.find(field);
  if (it == m.end()) return std::nullopt;
  return KeyField{it->second.first, it->second.second};
}

int& keyMode() {
  static int mode = 0;
  return mode;
}

std::string& typedKey() {
  static std::string typed;
  return typed;
}

std::string keyMask(std::string_view typed) { return typed.empty() ? "" : "key set (hidden)"; }

std::string cleanPastedKey(std::string_view clip) {
  std::string text(clip);
  for (char& c : text) {
    if (c == '\r') c = '\n';
  }
  std::string_view line;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    std::string_view l = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (!blank(l)) {
      line = trimmed(l);
      break;
    }
  }
  if (line.starts_with("Bearer ")) line.remove_prefix(7);
  std::string out;
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 33 && u <= 126 && c != '"' && c != '\'') out += c;
  }
  if (out.size() > kKeyMax) out.resize(kKeyMax);
  return out;
}

bool saveKeyField(int field, std::string_view text, const KeySaveFn& save) {
  const std::optional<KeyField> f = keyField(field);
  if (!f) {
    logf("Key: no key field was open, nothing was saved.");
    return false;
  }
  if (Status s = save(f->storage, text); !s) {
    logf("%s: the key could not be saved: %v", f->display, s.error());
    return false;
  }
  if (trimmed(text).empty()) {
    logf("%s key cleared.", f->display);
  } else {
    logf("%s key saved (encrypted on this PC, never shown or logged).", f->display);
  }
  return true;
}

void saveTypedKey(const KeySaveFn& save) {
  const int field = keyMode();
  keyMode() = 0;
  saveKeyField(field, typedKey(), save);
  typedKey().clear();
}

void savePendingKey(const KeySaveFn& save) {
  if (keyMode() >= 1 && keyMode() <= 3 && !blank(typedKey())) saveTypedKey(save);
}

void pasteKeyFromClipboard(const std::function<std::string()>& clipboard) {
  std::string key = cleanPastedKey(clipboard ? clipboard() : std::string());
  if (key.empty()) {
    logf("Paste: the clipboard has no text that looks like a key. Copy the key again, then paste.");
    return;
  }
  typedKey() = std::move(key);
  logf("Paste: key received. Press Enter to save it.");
}

void typeAPIKey(int ch, const KeySaveFn& save, const std::function<std::string()>& clipboard) {
  std::string& t = typedKey();
  if (ch == 8) {
    if (!t.empty()) t.pop_back();
  } else if (ch == 13 || ch == 27) {
    saveTypedKey(save);
  } else if (ch == 22) {
    pasteKeyFromClipboard(clipboard);
  } else if (ch >= 32 && ch <= 126 && t.size() < kKeyMax) {
    t += static_cast<char>(ch);
  }
}

void keyTestStore(const std::string& storage, const std::string& result) {
  std::lock_guard g(results().mu);
  results().byName[storage] = result;
}

std::optional<std::string> keyTestResult(const std::string& storage) {
  std::lock_guard g(results().mu);
  auto it = results().byName.find(storage);
  if (it == results().byName.end()) return std::nullopt;
  return it->second;
}

void resetKeyEntryForTesting() {
  keyMode() = 0;
  typedKey().clear();
  std::lock_guard g(results().mu);
  results().byName.clear();
}

}  // namespace lw
