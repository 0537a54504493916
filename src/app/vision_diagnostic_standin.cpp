#include "app/vision_diagnostic_standin.h"

namespace lw {

bool handleVisionDiagnostic(const std::vector<std::string>& args, std::FILE* out, std::FILE*) {
  if (args.empty() || args[0] != "--vision-analyze") return false;
  std::fprintf(out, "{\"ok\":false,\"error\":\"the vision diagnostic is not available in this build\"}\n");
  std::fflush(out);
  return true;
}

}  // namespace lw
