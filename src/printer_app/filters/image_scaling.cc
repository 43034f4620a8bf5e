// SPDX-License-Identifier: Apache-2.0
#include "printer_app/filters/image_scaling.h"

namespace qv::printer_app {

// Only auto depends on the media, and a single margin above 0 is enough to make it fit rather than
// fill.
pappl_scaling_t resolved_scaling(pappl_scaling_t requested, const pappl_media_col_t& media) {
  if (requested != PAPPL_SCALING_AUTO) return requested;
  const bool borderless = media.left_margin == 0 && media.right_margin == 0 &&
                          media.top_margin == 0 && media.bottom_margin == 0;
  return borderless ? PAPPL_SCALING_FILL : PAPPL_SCALING_FIT;
}

}  // namespace qv::printer_app
