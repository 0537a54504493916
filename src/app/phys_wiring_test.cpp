// The simulated effects' start-up step: the built-in rows' simulations can be made, and the export reads
// and clears the renderer's simulation export error and the hub's snapshots through its slots.
#include "app/phys_wiring.h"

#include <gtest/gtest.h>

#include "app/registration.h"
#include "effects/physics/phys_kinds.h"
#include "render/phys_hub.h"
#include "render/renderer.h"
#include "show/export/show_export.h"

namespace lw {
namespace {

TEST(PhysWiring, SimulationsAndExportErrorSlots) {
  ASSERT_TRUE(runStartupRegistration());
  for (const char* id : {"phys:airflow", "phys:biophilic"}) {
    const std::optional<physKind> k = physKindOf(id);
    ASSERT_TRUE(k.has_value()) << id;
    EXPECT_NE(k->mk(), nullptr) << id;
  }
  const ExportHooks h = exportHooks();
  ASSERT_TRUE(h.clearFrameError && h.frameError);
  auto r = newRenderer(std::make_shared<Project>(), "");
  EXPECT_FALSE(h.frameError(*r).has_value());
  r->physExportError = Error("render bake failed");
  ASSERT_TRUE(h.frameError(*r).has_value());
  EXPECT_EQ(h.frameError(*r)->message(), "render bake failed");
  h.clearFrameError(*r);
  EXPECT_FALSE(r->physExportError.has_value());
  // The export's snapshot reset empties the hub's aquarium and flight snapshots.
  auto hub = physHubFor(*r);
  hub->aquaSnap = std::make_shared<int>(1);
  hub->flySnap["xolo"] = std::make_shared<int>(2);
  ASSERT_TRUE(h.resetSimSnapshots);
  h.resetSimSnapshots(*r);
  EXPECT_EQ(hub->aquaSnap, nullptr);
  EXPECT_TRUE(hub->flySnap.empty());
  physHubsClearForTesting();
}

}  // namespace
}  // namespace lw
