// The bodies of the Settings page and the Content & system page.
#pragma once

namespace lw {

struct PageLayoutKit;

void settingsPageLayout(PageLayoutKit& k);
void contentPageLayout(PageLayoutKit& k);
// Registers both bodies with the page registry.
void registerSettingsPages();

}  // namespace lw
