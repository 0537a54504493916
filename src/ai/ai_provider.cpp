#include "ai/ai_provider.h"

namespace lw {

std::pair<std::string, std::string> aiProviderDisplay(const std::string& provider) {
  if (provider == "local") return {"the AI on this PC", "free and offline"};
  if (provider == "openrouter") return {"OpenRouter", "free models only - no cost, ever"};
  return {"Google Razido", "may cost money on a paid key"};
}

}  // namespace lw
