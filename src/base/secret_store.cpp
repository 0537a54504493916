#include "base/secret_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "base/data_dir.h"

namespace lw {

namespace fs = std::filesystem;

const Error errSecretForeign = Error::sentinel("sealed for another user or machine");
const Error errSecretCorrupt = Error::sentinel("protected data is damaged");

namespace {

// Blob layout: magic (4) | version (1) | key id (8) | nonce (12) | ciphertext | tag (16).
// The first 13 bytes and the user id are authenticated as associated data.
constexpr char kMagic[4] = {'L', 'W', 'S', 'B'};
constexpr unsigned char kVersion = 1;
constexpr std::size_t kKeyIdLen = 8;
constexpr std::size_t kHeaderLen = sizeof kMagic + 1 + kKeyIdLen;
constexpr std::size_t kNonceLen = 12;
constexpr std::size_t kTagLen = 16;
constexpr std::size_t kKeyLen = 32;

struct MasterKey {
  std::array<unsigned char, kKeyLen> key{};
  std::array<unsigned char, kKeyIdLen> id{};

  MasterKey() = default;
  MasterKey(const MasterKey&) = default;
  MasterKey& operator=(const MasterKey&) = default;
  ~MasterKey() { OPENSSL_cleanse(key.data(), key.size()); }
};

Error osError(std::string_view op, const fs::path& path, int errnum) {
  std::string msg = std::string(op) + " " + path.string() + ": " + std::error_code(errnum, std::generic_category()).message();
  if (errnum == ENOENT) return errNotExist.withMessage(std::move(msg));
  return Error(std::move(msg));
}

// The key id names the master key without revealing it: the start of a domain-separated SHA-256.
Result<MasterKey> deriveMasterKey(const unsigned char* raw) {
  MasterKey mk;
  std::memcpy(mk.key.data(), raw, kKeyLen);
  static constexpr char kLabel[] = "lumaweave master key id";
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), kLabel, sizeof kLabel - 1) != 1 || EVP_DigestUpdate(ctx.get(), raw, kKeyLen) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) {
    return fail("secret store: digest failed");
  }
  std::memcpy(mk.id.data(), md, kKeyIdLen);
  return mk;
}

Result<MasterKey> randomMasterKey() {
  std::array<unsigned char, kKeyLen> raw{};
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) return fail("secret store: no random bytes");
  auto mk = deriveMasterKey(raw.data());
  OPENSSL_cleanse(raw.data(), raw.size());
  return mk;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string associatedData(std::string_view header, const std::string& userId) {
  std::string aad(header);
  aad += "uid:";
  aad += userId;
  return aad;
}

Result<std::string> sealWith(const MasterKey& mk, const std::string& userId, std::string_view plain) {
  if (plain.size() > static_cast<std::size_t>(INT_MAX) - kHeaderLen - kNonceLen - kTagLen) {
    return fail("secret store: data too large");
  }
  std::string out(kHeaderLen + kNonceLen + plain.size() + kTagLen, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  std::memcpy(o, kMagic, sizeof kMagic);
  o[sizeof kMagic] = kVersion;
  std::memcpy(o + sizeof kMagic + 1, mk.id.data(), kKeyIdLen);
  unsigned char* nonce = o + kHeaderLen;
  unsigned char* body = nonce + kNonceLen;
  unsigned char* tag = body + plain.size();
  if (RAND_bytes(nonce, static_cast<int>(kNonceLen)) != 1) return fail("secret store: no random bytes");

  std::string aad = associatedData(std::string_view(out.data(), kHeaderLen), userId);
  CipherCtx c(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  int len = 0;
  bool ok = c && EVP_EncryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceLen), nullptr) == 1 &&
            EVP_EncryptInit_ex(c.get(), nullptr, nullptr, mk.key.data(), nonce) == 1 &&
            EVP_EncryptUpdate(c.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1 &&
            EVP_EncryptUpdate(c.get(), body, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(c.get(), body + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagLen), tag) == 1;
  if (!ok) return fail("secret store: encryption failed");
  return out;
}

// Checks the blob's shape; returns its key id.
Result<std::array<unsigned char, kKeyIdLen>> blobKeyId(std::string_view blob) {
  if (blob.size() < kHeaderLen + kNonceLen + kTagLen || std::memcmp(blob.data(), kMagic, sizeof kMagic) != 0) {
    return fail(errSecretCorrupt.withMessage("not a protected blob"));
  }
  if (static_cast<unsigned char>(blob[sizeof kMagic]) != kVersion) {
    return fail(errSecretCorrupt.withMessage("unknown protected blob version"));
  }
  std::array<unsigned char, kKeyIdLen> id{};
  std::memcpy(id.data(), blob.data() + sizeof kMagic + 1, kKeyIdLen);
  return id;
}

Result<std::string> openWith(const MasterKey& mk, const std::string& userId, std::string_view blob) {
  auto id = blobKeyId(blob);
  if (!id) return fail(id.error());
  if (*id != mk.id) return fail(errSecretForeign.withMessage("sealed under another master key (another user or machine)"));

  const auto* b = reinterpret_cast<const unsigned char*>(blob.data());
  const unsigned char* nonce = b + kHeaderLen;
  const unsigned char* body = nonce + kNonceLen;
  std::size_t bodyLen = blob.size() - kHeaderLen - kNonceLen - kTagLen;
  std::array<unsigned char, kTagLen> tag{};
  std::memcpy(tag.data(), body + bodyLen, kTagLen);

  std::string aad = associatedData(blob.substr(0, kHeaderLen), userId);
  std::string out(bodyLen, '\0');
  CipherCtx c(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!c) return fail("secret store: no cipher context");
  int len = 0;
  bool ok = EVP_DecryptInit_ex(c.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceLen), nullptr) == 1 &&
            EVP_DecryptInit_ex(c.get(), nullptr, nullptr, mk.key.data(), nonce) == 1 &&
            EVP_DecryptUpdate(c.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                              static_cast<int>(aad.size())) == 1 &&
            EVP_DecryptUpdate(c.get(), reinterpret_cast<unsigned char*>(out.data()), &len, body,
                              static_cast<int>(bodyLen)) == 1 &&
            EVP_CIPHER_CTX_ctrl(c.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagLen), tag.data()) == 1;
  if (!ok) return fail("secret store: decryption setup failed");
  int fin = 0;
  if (EVP_DecryptFinal_ex(c.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &fin) != 1) {
    OPENSSL_cleanse(out.data(), out.size());
    // Same master key but the data or the bound user differ.
    return fail(errSecretCorrupt.withMessage("protected data failed authentication"));
  }
  return out;
}

class MemorySecretStore final : public SecretStore {
 public:
  MemorySecretStore(MasterKey mk, std::string userId) : mk_(std::move(mk)), user_(std::move(userId)) {}
  Result<std::string> seal(std::string_view plain) override { return sealWith(mk_, user_, plain); }
  Result<std::string> open(std::string_view blob) override { return openWith(mk_, user_, blob); }

 private:
  MasterKey mk_;
  std::string user_;
};

class FileSecretStore final : public SecretStore {
 public:
  FileSecretStore(fs::path keyFile, std::string userId) : path_(std::move(keyFile)), user_(std::move(userId)) {}

  Result<std::string> seal(std::string_view plain) override {
    auto mk = masterKey(true);
    if (!mk) return fail(mk.error());
    return sealWith(*mk, user_, plain);
  }

  Result<std::string> open(std::string_view blob) override {
    if (auto id = blobKeyId(blob); !id) return fail(id.error());
    auto mk = masterKey(false);
    if (!mk) return fail(mk.error());
    return openWith(*mk, user_, blob);
  }

 private:
  // The master key, read once. A missing key file is created only when sealing: opening without a
  // master key means the blob was sealed elsewhere. A key file that exists but cannot be read or has
  // the wrong size is never replaced, so no sealed secret is orphaned by a passing fault.
  Result<MasterKey> masterKey(bool create) {
    std::lock_guard lock(mu_);
    if (cached_) return *cached_;
    auto mk = readKeyFile();
    if (!mk && errorIs(mk.error(), errNotExist)) {
      if (!create) return fail(errSecretForeign.withMessage("no master key on this account"));
      mk = createKeyFile();
    }
    if (!mk) return fail(mk.error());
    cached_ = *mk;
    return *mk;
  }

  Result<MasterKey> readKeyFile() {
    int fd;
    do {
      fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail(osError("open", path_, errno));
    std::array<unsigned char, kKeyLen + 1> raw{};
    std::size_t got = 0;
    while (got < raw.size()) {
      ssize_t n = ::read(fd, raw.data() + got, raw.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int e = errno;
        ::close(fd);
        OPENSSL_cleanse(raw.data(), raw.size());
        return fail(osError("read", path_, e));
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got != kKeyLen) {
      OPENSSL_cleanse(raw.data(), raw.size());
      return fail("master key file " + path_.string() + " is damaged; move it away to start afresh");
    }
    auto mk = deriveMasterKey(raw.data());
    OPENSSL_cleanse(raw.data(), raw.size());
    return mk;
  }

  // Writes a fresh key to a private temporary file and links it into place, so a concurrent creator
  // never sees half a key and the first one to link wins.
  Result<MasterKey> createKeyFile() {
    fs::path dir = path_.parent_path();
    if (auto r = makePrivateDirs(dir); !r) return fail(r.error());
    auto mk = randomMasterKey();
    if (!mk) return fail(mk.error());
    fs::path tmp = path_;
    static std::atomic<unsigned> serial{0};
    tmp += ".new." + std::to_string(::getpid()) + "." + std::to_string(serial.fetch_add(1));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(osError("open", tmp, errno));
    std::size_t put = 0;
    int err = 0;
    while (put < kKeyLen) {
      ssize_t n = ::write(fd, mk->key.data() + put, kKeyLen - put);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = errno;
        break;
      }
      put += static_cast<std::size_t>(n);
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
      ::unlink(tmp.c_str());
      return fail(osError("write", tmp, err));
    }
    int linked = ::link(tmp.c_str(), path_.c_str());
    int linkErr = errno;
    ::unlink(tmp.c_str());
    if (linked != 0) {
      if (linkErr == EEXIST) return readKeyFile();
      return fail(osError("link", path_, linkErr));
    }
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
    return mk;
  }

  std::mutex mu_;
  fs::path path_;
  std::string user_;
  std::optional<MasterKey> cached_;
};

std::mutex& storeMu() {
  static std::mutex mu;
  return mu;
}
std::shared_ptr<SecretStore>& storeSlot() {
  static std::shared_ptr<SecretStore> store;
  return store;
}

}  // namespace

std::shared_ptr<SecretStore> newFileSecretStore(fs::path keyFile, std::string userId) {
  return std::make_shared<FileSecretStore>(std::move(keyFile), std::move(userId));
}

std::shared_ptr<SecretStore> newMemorySecretStore(std::string userId) {
  auto mk = randomMasterKey();
  if (!mk) throw std::runtime_error("no random bytes for a test master key");
  return std::make_shared<MemorySecretStore>(std::move(*mk), std::move(userId));
}

fs::path defaultMasterKeyPath() {
  fs::path base;
  if (std::string v = envOrEmpty("XDG_CONFIG_HOME"); !v.empty() && fs::path(v).is_absolute()) {
    base = v;
  } else if (fs::path home = homeDir(); !home.empty()) {
    base = home / ".config";
  } else {
    return dataDir() / "lumaweave-master.key";
  }
  return base / "lumaweave" / "master.key";
}

std::shared_ptr<SecretStore> secretStore() {
  std::lock_guard lock(storeMu());
  auto& s = storeSlot();
  if (!s) s = newFileSecretStore(defaultMasterKeyPath(), std::to_string(::getuid()));
  return s;
}

void setSecretStoreForTest(std::shared_ptr<SecretStore> store) {
  std::lock_guard lock(storeMu());
  storeSlot() = std::move(store);
}

}  // namespace lw
