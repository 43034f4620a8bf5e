// SPDX-License-Identifier: Apache-2.0
// What print-scaling a JPEG or PNG is laid out by. PAPPL 1.3's image
// layout (papplJobFilterImage) takes `auto` as `auto-fit`: a picture that
// records its resolution and is smaller than the printable area printed
// at its size, not fitted. Here `auto` becomes `fill` on a sheet without
// margins and `fit` on one with them, before PAPPL lays the picture out;
// `auto-fit` (fit when larger, its size otherwise), `fill`, `fit` and
// `none` stay PAPPL's.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// The scaling that `requested` is for the job's media (hundredths of a
// millimetre of margin on each side).
pappl_scaling_t resolved_scaling(pappl_scaling_t requested, const pappl_media_col_t& media);

}  // namespace qv::printer_app
