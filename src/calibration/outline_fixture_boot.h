// The outline check's fixture run that start-up starts under its test hook.
#pragma once

namespace lw {

class App;

// Stand-in until the outline check exists: returns without changing anything.
void zeziOutlineCheckFixtureBoot(App& a);

}  // namespace lw
