// Secrets at rest, sealed for the current user: AES-256-GCM under a random per-user master key kept in a
// 0600 file, so a sealed blob copied to another account or machine cannot be opened there.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.h"

namespace lw {

// Opening failed for good: the blob was sealed under another master key (another user or machine,
// or a master key that has since been replaced).
extern const Error errSecretForeign;
// Opening failed for good: the blob is not a sealed blob or was altered.
extern const Error errSecretCorrupt;
// Any other error (for example the master key file cannot be read right now) may pass; the blob
// must be kept.

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual Result<std::string> seal(std::string_view plain) = 0;
  virtual Result<std::string> open(std::string_view blob) = 0;
};

// The real store: the master key lives in keyFile (created 0600, with 0700 folders, on the first seal).
// userId is bound into every blob.
std::shared_ptr<SecretStore> newFileSecretStore(std::filesystem::path keyFile, std::string userId);
// A store whose master key lives only in memory, for tests.
std::shared_ptr<SecretStore> newMemorySecretStore(std::string userId = "test");

// $XDG_CONFIG_HOME/lumaweave/master.key (default ~/.config/lumaweave/master.key).
std::filesystem::path defaultMasterKeyPath();

// The process-wide store: the current user's file store unless a test replaced it.
std::shared_ptr<SecretStore> secretStore();
// Tests only: replaces the process-wide store; nullptr goes back to the real one.
void setSecretStoreForTest(std::shared_ptr<SecretStore> store);

}  // namespace lw
