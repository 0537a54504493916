#include "app/exit_save.h"

#include "app/app.h"
#include "base/log.h"
#include "base/task.h"

namespace lw {

void exitSave(App& a) {
  runGuarded(
      "exit save",
      [&a] {
        std::shared_ptr<Player> pl = a.pl.load();
        const projEntry cur = a.current();
        if (!pl || cur.Path.empty()) return;
        std::lock_guard lk(pl->mu);
        if (!pl->P) return;
        if (Status s = pl->P->save(cur.Path); s) {
          logf("Project saved on exit.");
        } else {
          logf("ERROR saving the project on exit: %v", s.error());
        }
      },
      FailureLog::InternalError);
}

}  // namespace lw
