#include "control/ctl_token.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <fstream>
#include <mutex>
#include <set>

#include "base/atomic_file.h"
#include "base/base64.h"
#include "base/data_dir.h"
#include "base/format.h"
#include "base/protected_keys.h"

namespace lw {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTokenFile = "ctl-token.bin";
constexpr const char* kPrefix = "dpapi:";

std::mutex gMu;
std::string gRunToken;
std::set<std::string> gWritten;  // token files this process wrote

std::string normalPath(const fs::path& p) { return fs::absolute(p).lexically_normal().string(); }

}  // namespace

std::string ctlTokenNew() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) return "";
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

std::string ctlTokenPick(std::string_view saved) { return saved.empty() ? ctlTokenNew() : std::string(saved); }

bool ctlTokenOk(std::string_view expected, std::string_view presented) {
  if (expected.empty() || presented.empty() || expected.size() != presented.size()) return false;
  return CRYPTO_memcmp(expected.data(), presented.data(), expected.size()) == 0;
}

std::string ctlSavedTokenEncode(std::string_view token) {
  auto sealed = dpapiProtect(token);
  if (!sealed) return "";
  return kPrefix + base64Encode(*sealed);
}

std::string ctlSavedTokenDecode(std::string_view saved) {
  if (!saved.starts_with(kPrefix)) return std::string(saved);
  auto raw = base64Decode(saved.substr(std::string_view(kPrefix).size()));
  if (!raw) return "";
  auto plain = dpapiUnprotect(*raw);
  if (!plain) return "";
  return *plain;
}

Status ctlPersistToken(const fs::path& dataFolder, std::string_view token) {
  if (dataFolder.empty() || token.empty()) return fail("missing token or data directory");
  auto sealed = dpapiProtect(token);
  if (!sealed) return std::unexpected(sealed.error());
  const fs::path file = dataFolder / kTokenFile;
  // Owner-only from the moment the file exists; the atomic writer's .bak copy is removed below.
  if (auto s = writeFileAtomicPrivate(file, *sealed); !s) return s;
  std::error_code ec;
  {
    std::lock_guard lk(gMu);
    gWritten.insert(normalPath(file));
  }
  for (const char* name : {"ctl.token", "ctl.token.bak", "ctl.token.tmp"}) {
    std::error_code rec;
    fs::remove(dataFolder / name, rec);
    if (rec) return fail(errorf("encrypted token saved but legacy token removal failed: %w", Error(rec.message())));
  }
  fs::remove(dataFolder / "ctl-token.bin.bak", ec);
  return {};
}

std::string ctlLoadToken(const fs::path& dataFolder) {
  if (dataFolder.empty()) return "";
  std::ifstream f(dataFolder / kTokenFile, std::ios::binary);
  if (!f) return "";
  std::string data;
  char buf[4097];
  f.read(buf, sizeof buf);
  data.assign(buf, static_cast<std::size_t>(f.gcount()));
  if (data.size() > 4096 || data.empty()) return "";
  auto plain = dpapiUnprotect(data);
  if (!plain) return "";
  std::string t = *plain;
  const char* ws = " \t\r\n\v\f";
  auto b = t.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  auto e = t.find_last_not_of(ws);
  return t.substr(b, e - b + 1);
}

std::string readPersistedCtlToken() { return ctlLoadToken(dataDir()); }

void cleanupPersistedToken(const std::string& dataFolder) {
  if (dataFolder.empty()) return;
  std::lock_guard lk(gMu);
  const auto key = normalPath(fs::path(dataFolder) / kTokenFile);
  if (!gWritten.contains(key)) return;
  for (const char* name : {"ctl-token.bin", "ctl-token.bin.bak", "ctl.token", "ctl.token.bak", "ctl.token.tmp"}) {
    std::error_code ec;
    fs::remove(fs::path(dataFolder) / name, ec);
  }
  gWritten.erase(key);
}

std::string ctlRunToken() {
  std::lock_guard lk(gMu);
  return gRunToken;
}

void ctlSetRunToken(std::string token) {
  std::lock_guard lk(gMu);
  gRunToken = std::move(token);
}

}  // namespace lw
