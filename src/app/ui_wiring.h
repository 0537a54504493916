// Fills the control window's service slots from the application object.
#pragma once

namespace lw {

class App;
void fillUiServices(App& a);

}  // namespace lw
