// The commands of the Settings and Content & system pages and the window's own switches: settings toggled
// and saved with their log lines, the API key rows, the content check, favourites, the phone remote and
// the maker reference documents.
#pragma once

namespace lw {

void registerSettingsCommands();

}  // namespace lw
