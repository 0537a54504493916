#include "show/boot_tests.h"

namespace lw {

void seedDemoSurface() {}
void runExportBootTest(const std::string&) {}
void runDDMVisualTest(const std::string&) {}

}  // namespace lw
