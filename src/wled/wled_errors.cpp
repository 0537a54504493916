#include "wled/wled_errors.h"

namespace lw {

const Error errLightsNotArmed = Error::sentinel("lights are not armed: the user must confirm that the lights may change");
const Error errControllerOtherSender = Error::sentinel(
    "the controller still reports realtime data after the dashboard stopped sending, so another sender owns it; "
    "nothing was written");
const Error errControllerChanged = Error::sentinel(
    "the controller was changed by someone else since the dashboard last wrote to it; the dashboard will not "
    "overwrite that change");
const Error errControllerUnrestorable = Error::sentinel("the controller is in a state the dashboard cannot restore");

}  // namespace lw
