// Errors that live beside the subsystem that owns them are still recognised by identity when wrapped.
#include <gtest/gtest.h>

#include "localmodels/model_storage.h"
#include "show/export/show_export.h"

namespace lw {
namespace {

TEST(SharedErrors, RecognisedWhenWrapped) {
  Error wrapped = wrapError("export: " + errExportCancelled.message(), errExportCancelled);
  EXPECT_TRUE(errorIs(wrapped, errExportCancelled));
  EXPECT_FALSE(errorIs(wrapped, errDownloadCanceled));
  EXPECT_FALSE(errorIs(Error("export cancelled"), errExportCancelled));  // same text, other identity
}

}  // namespace
}  // namespace lw
