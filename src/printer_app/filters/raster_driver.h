// SPDX-License-Identifier: Apache-2.0
// The drivers' raster callbacks: the page images PAPPL hands a driver line
// by line (PWG and Apple raster as the client sent them, JPEG and PNG as
// image_filter.h lays them out on the job's media) printed as the family's
// bit-image graphics (graphics/raster_printer.h). Each job keeps its state in a
// record of its own, the job's data from the start of the job to its end;
// the bytes go to the device as they are made, a page at most held back,
// through the job's output (job_output.h), which checks that all arrive.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// The sheet and the printer's language for the job; fails the job for a
// printer that is none of the families.
bool raster_start_job(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
// A page of the image PAPPL's page header describes; fails for pixels that
// are not gray, black or RGB of 1, 8 or 24 bits.
bool raster_start_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                       unsigned page);
bool raster_write_line(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                       unsigned y, const unsigned char* line);
bool raster_end_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                     unsigned page);
// Sends what is left, flushes the device and ends the job's record.
bool raster_end_job(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

}  // namespace qv::printer_app
