#include "interaction/shape_mapping_publish.h"

namespace lw {

void hmStartupPublish() {}

}  // namespace lw
