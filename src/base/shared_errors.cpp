#include "base/shared_errors.h"

namespace lw {

const Error errSurfaceDiskRecovery = Error::sentinel("surface disk recovery incomplete");
const Error errDownloadCanceled =
    Error::sentinel("canceled (the part already downloaded is kept, press the button again to resume)");
const Error errExportCancelled = Error::sentinel("export cancelled");
const Error errRuntimeNoRange = Error::sentinel("godot download: server does not support Range requests");
const Error errVcNeedsLensCheck = Error::sentinel(
    "vc: 3D calibration needs the phone lens check: automatic no-lens self-calibration is not validated, so it "
    "abstains instead of emitting unverified geometry; run the phone lens check to measure the camera intrinsics, "
    "then calibrate again");
const Error errCameraSessionOrphaned = Error::sentinel("camera session orphaned");
const Error errPixelBakeSuperseded = Error::sentinel("pixelfx bake queue full: superseded by newer requests");
const Error errResumeIgnored = Error::sentinel("server ignored the resume request");
const Error errLightsNotArmed = Error::sentinel("lights are not armed: the user must confirm that the lights may change");
const Error errControllerOtherSender = Error::sentinel(
    "the controller still reports realtime data after the dashboard stopped sending, so another sender owns it; "
    "nothing was written");
const Error errControllerChanged = Error::sentinel(
    "the controller was changed by someone else since the dashboard last wrote to it; the dashboard will not "
    "overwrite that change");
const Error errControllerUnrestorable = Error::sentinel("the controller is in a state the dashboard cannot restore");

}  // namespace lw
