#include "components/install_flags.h"

namespace lw {

bool handleInstallFlags(const std::vector<std::string>&) { return false; }

}  // namespace lw
