// Distinguished error values that several subsystems return and their callers recognise by identity
// (errorIs), also when wrapped. The calibration rig's and solver's own values live beside them in
// calibration/vc.
#pragma once

#include "base/error.h"

namespace lw {

extern const Error errSurfaceDiskRecovery;      // "surface disk recovery incomplete"
extern const Error errDownloadCanceled;         // "canceled (the part already downloaded is kept, ...)"
extern const Error errExportCancelled;          // "export cancelled"
extern const Error errRuntimeNoRange;           // "godot download: server does not support Range requests"
extern const Error errVcNeedsLensCheck;         // "vc: 3D calibration needs the phone lens check: ..."
extern const Error errCameraSessionOrphaned;    // "camera session orphaned"
extern const Error errPixelBakeSuperseded;      // "pixelfx bake queue full: superseded by newer requests"
extern const Error errResumeIgnored;            // "server ignored the resume request"
extern const Error errLightsNotArmed;           // "lights are not armed: ..."
extern const Error errControllerOtherSender;    // "the controller still reports realtime data ..."
extern const Error errControllerChanged;        // "the controller was changed by someone else ..."
extern const Error errControllerUnrestorable;   // "the controller is in a state the dashboard cannot restore"

}  // namespace lw
