#include "app/exit_save.h"

#include <chrono>
#include <future>
#include <thread>

#include "app/app.h"
#include "base/log.h"
#include "base/task.h"
#include "platform/ui_watchdog.h"

namespace lw {

void exitSave(App& a) {
  // Encoding a large project takes seconds: it runs on a thread of its own while this (GUI) thread waits
  // for it, telling the hang watchdog that it is alive and why.
  uiNote("exit save");
  std::packaged_task<void()> save([&a] {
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
  });
  std::future<void> done = save.get_future();
  std::thread saver(std::move(save));
  while (done.wait_for(std::chrono::seconds(1)) != std::future_status::ready) uiStampActivity();
  saver.join();
}

}  // namespace lw
