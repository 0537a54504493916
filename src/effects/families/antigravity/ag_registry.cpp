#include "effects/families/antigravity/ag_registry.h"

#include <map>

namespace lw {

namespace {

struct AgRegistry {
  std::mutex mu;
  std::vector<AgEffectDef> defs;
  std::map<std::string, std::vector<double>> knobs;
};

AgRegistry& agReg() {
  static AgRegistry r;
  return r;
}

}  // namespace

void RegisterAgEffect(AgEffectDef def) {
  AgRegistry& r = agReg();
  std::lock_guard lk(r.mu);
  for (AgEffectDef& d : r.defs) {
    if (d.ID == def.ID) {
      d = std::move(def);
      return;
    }
  }
  r.defs.push_back(std::move(def));
}

std::vector<AgEffectDef> GetAgEffects() {
  AgRegistry& r = agReg();
  std::lock_guard lk(r.mu);
  return r.defs;
}

std::vector<double> GetAgKnobValues(const std::string& id) {
  AgRegistry& r = agReg();
  std::lock_guard lk(r.mu);
  auto it = r.knobs.find(id);
  return it == r.knobs.end() ? std::vector<double>{} : it->second;
}

void SetAgKnobValues(const std::string& id, std::vector<double> values) {
  AgRegistry& r = agReg();
  std::lock_guard lk(r.mu);
  r.knobs[id] = std::move(values);
}

void ClearAgEffectsForTesting() {
  AgRegistry& r = agReg();
  std::lock_guard lk(r.mu);
  r.defs.clear();
  r.knobs.clear();
}

std::shared_ptr<const agRoomField> agBuildRoomField(int w, int h, const depthMap*, std::span<const fxOutline>, bool) {
  if (w <= 0 || h <= 0 || w > 2048 || h > 2048 || static_cast<std::int64_t>(w) * h > 4194304) return nullptr;
  auto f = std::make_shared<agRoomField>();
  f->W = w;
  f->H = h;
  f->Aspect = static_cast<double>(w) / h;
  f->Height.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f);
  return f;
}

std::vector<fxOutline> agAuthoredLayout323(const Project&, bool) { return {}; }

}  // namespace lw
