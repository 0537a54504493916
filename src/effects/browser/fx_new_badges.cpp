#include "effects/browser/fx_new_badges.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "base/log.h"
#include "base/settings.h"
#include "effects/core/fx_catalog.h"

namespace lw {
namespace {

constexpr std::string_view kNewSuffix = " \u00b7 new";

std::vector<fxNewIdSource>& sources() {
  static std::vector<fxNewIdSource> s;
  return s;
}

std::atomic<bool>& handOverPending() {
  static std::atomic<bool> p{false};
  return p;
}

}  // namespace

void fxRegisterNewIdSource(fxNewIdSource src) {
  if (src) sources().push_back(src);
}

fxIdSet fxNewIDs() {
  std::vector<std::string> extra;
  for (fxNewIdSource src : sources()) src(extra);
  const std::vector<fxInfo>& cat = fxCatalog();
  fxIdSet out;
  out.reserve(cat.size() + extra.size());
  for (const fxInfo& f : cat) out.insert(f.id);
  for (std::string& id : extra) out.insert(std::move(id));
  return out;
}

fxIdSet fxNewIDSet() { return fxNewIDs(); }

bool fxShowNew(std::string_view id, const fxIdSet& newIds, const fxRanMap* ran) {
  bool eligible = id.starts_with("video:") || newIds.contains(std::string(id));
  if (!eligible) return false;
  return !ran || !ran->contains(std::string(id));
}

void fxMarkRan(SettingsStore& store, std::string_view id) {
  if (id.empty()) return;
  bool added = false;
  if (store.read([&](const nativeSettings& s) { return s.FxRan.contains(std::string(id)); })) return;
  store.update([&](nativeSettings& s) {
    added = s.FxRan.emplace(std::string(id), true).second;
    return added;
  });
  if (added) logf("Effects: %s ran - its NEW label is cleared.", id);
}

void fxMarkRanList(SettingsStore& store, std::span<const std::string> ids) {
  for (const std::string& id : ids) fxMarkRan(store, id);
}

bool fxHandOverPainted(SettingsStore& store, std::span<const std::string> drawn,
                       BoundedQueue<std::function<void()>>& queue) {
  auto fresh = std::make_shared<std::vector<std::string>>();
  store.read([&](const nativeSettings& s) {
    for (const std::string& id : drawn) {
      if (!id.empty() && !s.FxRan.contains(id)) fresh->push_back(id);
    }
    return 0;
  });
  if (fresh->empty()) return false;
  bool expected = false;
  if (!handOverPending().compare_exchange_strong(expected, true)) return false;
  bool queued = queue.tryPush([&store, fresh] {
    handOverPending().store(false);
    fxMarkRanList(store, *fresh);
  });
  if (!queued) handOverPending().store(false);
  return queued;
}

std::string fxNewCardTitle(std::string_view name) {
  if (name.ends_with(kNewSuffix)) {
    name.remove_suffix(kNewSuffix.size());
    return "NEW \u00b7 " + std::string(name);
  }
  return std::string(name);
}

}  // namespace lw
