// SPDX-License-Identifier: Apache-2.0
// JPEG and PNG documents as page images. The image is decoded here into
// gray (colour by its luminance, transparency over white) and laid out on
// the job's media by PAPPL's papplJobFilterImage, which scales it as if the
// printer's dots were square: so the page it lays out has square dots, the
// finer of the family's two resolutions both ways, and the raster driver
// (raster_driver.h) averages that onto the family's own grid. (PAPPL 1.3's
// own image filters lay an image out on the 120 x 72 dpi grid of the
// dot-matrix printers, where its fit stretches a picture 5/3 times down
// the sheet and cuts off the top and bottom fifth.) An image is placed at
// the resolution it records, or fitted to the sheet when it records none.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// The MIME filters for image/jpeg and image/png to the family's native
// format (PAPPL takes those before its own); false, with the reason in
// the log and the job's reasons, for a document that cannot be read or is
// too large.
bool print_jpeg(pappl_job_t* job, pappl_device_t* device, void* data);
bool print_png(pappl_job_t* job, pappl_device_t* device, void* data);

// Turns the page PAPPL's print options describe into one of square dots,
// the finer of its two resolutions both ways (the header's size, bytes a
// line and image box with it).
void square_page_grid(pappl_pr_options_t* options);

}  // namespace qv::printer_app
