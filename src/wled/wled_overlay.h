// The realtime overlay session: the program streams pixels over the controller's own program and writes
// nothing but a lone "live": false at hand-back. Also the four session entry points that choose between an
// overlay and a controller effect session by the record's kind.
#pragma once

#include "wled/wled_policy.h"

namespace lw {

bool wledIsOverlay(const WLEDRestorePoint& rp);

Result<WLEDCaptured> wledCaptureSession(const CancelToken& ctx, WLEDClient& c, bool overlay,
                                        Clock& clock = realClock());
WLEDClient::Guard wledSessionGuard(const WLEDRestorePoint& rp);
Status wledCheckSession(const CancelToken& ctx, WLEDClient& c, const WLEDRestorePoint& rp,
                        Clock& clock = realClock());
Status wledRestoreSession(const CancelToken& ctx, WLEDClient& c, const WLEDRestorePoint& rp,
                          Clock& clock = realClock());

}  // namespace lw
