// Show-side start-up test hooks (rendering inspection only).
#pragma once

#include <string>

namespace lw {

// Stand-ins until the surface editor, the export and the dance-map visuals exist: each returns without
// changing the project or writing a file.
void seedDemoSurface();
void runExportBootTest(const std::string& value);
void runDDMVisualTest(const std::string& value);

}  // namespace lw
