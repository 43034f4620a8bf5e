// SPDX-License-Identifier: Apache-2.0
// PWG and Apple raster documents printed from the spool (every document is
// spooled first, lock_order.h), read by the program's own reader
// (raster/raster_stream.h): each page's header checked before a line
// of it is read, its lines handed to the raster callbacks
// (raster_driver.h) in the client's own pixels, 1 or 8 bits of black or
// gray (or 24 of RGB), the whole document once for each of the job's
// copies (collated), and a document that ends before the lines or pages
// it declares ends aborted. A page that cannot be printed ends the job
// aborted with document-format-error and the reason as its message.
#pragma once

#include <cups/raster.h>
#include <pappl/pappl.h>

#include <cstddef>

namespace qv::printer_app {

// The largest form a printer takes, hundredths of a millimetre.
struct form_limits {
  int width = 0, length = 0;
};

// The largest width and the largest length of the media the driver data
// lists.
form_limits largest_form(const pappl_pr_driver_data_t& data);

// Why a page of this header cannot be printed on a printer taking forms up
// to `most` (its text in `why`), or false when it can: no pixels, a
// resolution of 0, pixels other than 1 or 8 bits of black or gray or 24 of
// RGB in chunky order, a line of other than its pixels' bytes, a page
// wider or longer than the largest form.
bool page_refused(const cups_page_header2_t& h, form_limits most, char* why, std::size_t size);

// The MIME filter of image/pwg-raster and image/urf to the family's native
// format.
bool print_raster(pappl_job_t* job, pappl_device_t* device, void* data);

// What a job whose page image ends before its declared lines or pages
// ends with.
inline constexpr const char* raster_ends_early = "The page image ends early.";

}  // namespace qv::printer_app
