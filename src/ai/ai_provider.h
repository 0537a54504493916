// The chosen AI provider as other subsystems use it: its display name and the one-question text call.
// The providers themselves (keys, model lists, fallbacks) live behind AIRouting.
#pragma once

#include <string>
#include <utility>

#include "base/error.h"

namespace lw {

// (display name, cost note) of a provider key: "local", "openrouter", anything else.
std::pair<std::string, std::string> aiProviderDisplay(const std::string& provider);

class AIRouting {
 public:
  virtual ~AIRouting() = default;
  // The chosen provider's key.
  virtual std::string aiProvider() = 0;
  // An error saying what to set up when the chosen provider is not ready.
  virtual Status aiProviderReady() = 0;
  // One text-only question; asJSON asks for a JSON answer.
  virtual Result<std::string> aiText(const std::string& system, const std::string& user, bool asJSON) = 0;
};

}  // namespace lw
