// SPDX-License-Identifier: Apache-2.0
#include "printer_app/filters/raster_driver.h"

#include <climits>
#include <memory>
#include <string>

#include "graphics/cups_pixels.h"
#include "graphics/raster_printer.h"
#include "printer_app/options/driver_names.h"
#include "printer_app/filters/filter_run.h"
#include "printer_app/filters/job_output.h"
#include "raster/header_numbers.h"

namespace qv::printer_app {

namespace {

// One raster job: the page being printed and the bytes not yet sent.
struct raster_job {
  // Carries the printer's state from one callback to the next; the graphics calls append their
  // bytes to `out`.
  graphics::raster_printer printer;
  std::string out;
  job_output output;    // the device, claimed or the job's own (job_output.h)
  bool failed = false;  // a write failed: the rest is not sent
};

// A threshold, not a limit: a line is appended whole before the size is checked, so `out` can grow
// past it.
constexpr std::size_t send_at = 64 * 1024;  // bytes held before they go to the device

// Null before raster_start_job has succeeded and after raster_end_job, so the other callbacks test
// for it.
raster_job* job_record(pappl_job_t* job) { return static_cast<raster_job*>(papplJobGetData(job)); }

// Empties `out` whether or not the write worked. After one failure later bytes are dropped and
// each call returns false, so the reason is reported once; a cancelled job is not reported as
// failed.
bool send(pappl_job_t* job, raster_job& r, pappl_device_t*) {
  if (!r.failed && !r.out.empty() && write_output(&r.output, r.out.data(), r.out.size()) < 0) {
    if (!r.output.canceled) fail_job(job, "%s", r.output.error);
    r.failed = true;
  }
  r.out.clear();
  return !r.failed;
}


}  // namespace

// The record reaches the job only after the device is open and the opening bytes are sent. On an
// earlier return the unique_ptr frees it, and the job has no record for later callbacks to find.
bool raster_start_job(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
  const printer_family* family =
      family_of_driver(papplPrinterGetDriverName(papplJobGetPrinter(job)));
  if (!family) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer has no QUIVAN driver.");
    return false;
  }
  auto r = std::make_unique<raster_job>();
  if (!open_output(job, device, &r->output)) return fail_job(job, "%s", r->output.error);
  // Media sizes are in hundredths of a millimetre.
  const graphics::sheet_size sheet{options->media.size_width / 2540.0,
                                   options->media.size_length / 2540.0};
  // A letter sheet, 21590 x 27940 in PAPPL's units, gives 8.5 x 11 inches; a size with either side
  // missing is taken as that too.
  graphics::raster_job_start(
      r->printer, family->id,
      sheet.width > 0 && sheet.height > 0 ? sheet : graphics::sheet_size{8.5, 11}, r->out);
  if (!send(job, *r, device)) {
    // The record is about to be freed, so the device has to be closed or released here.
    close_output(&r->output);
    return false;
  }
  // The job's data now owns the record, until raster_end_job takes it back.
  papplJobSetData(job, r.release());
  return true;
}

// The header is checked in full before raster_page_start, so a refused page adds nothing to `out`.
// Each refusal logs the figures and gives the job a shorter message.
bool raster_start_page(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device,
                       unsigned) {
  raster_job* r = job_record(job);
  if (!r) return false;
  const cups_page_header2_t& h = options->header;
  graphics::page_image image;
  if (h.HWResolution[0] == 0 || h.HWResolution[1] == 0) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unsupported page image: a resolution of %ux%u.",
                h.HWResolution[0], h.HWResolution[1]);
    papplJobSetMessage(job, "The page image's resolution is 0 dots an inch.");
    return false;
  }
  if (!graphics::pixel_format_of(h, &image.format)) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR,
                "Unsupported page image: %u bits a pixel, color space %d.", h.cupsBitsPerPixel,
                static_cast<int>(raster::colour_space_of(h)));
    papplJobSetMessage(job, "The page image's colors cannot be printed.");
    return false;
  }
  // These fields and the format must be set before line_bytes, which works out from them how many
  // bytes a line needs.
  image.width = h.cupsWidth;
  image.height = h.cupsHeight;
  image.dpi_x = static_cast<int>(h.HWResolution[0]);
  image.dpi_y = static_cast<int>(h.HWResolution[1]);
  // The header is the client's: every line handed to raster_write_line has
  // cupsBytesPerLine bytes, and the pixels are read from it by the width.
  if (h.HWResolution[0] > INT_MAX || h.HWResolution[1] > INT_MAX ||
      h.cupsBytesPerLine < graphics::line_bytes(image)) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR,
                "Unsupported page image: %u pixels a line in %u bytes, %ux%u dots an inch.",
                h.cupsWidth, h.cupsBytesPerLine, h.HWResolution[0], h.HWResolution[1]);
    papplJobSetMessage(job, "The page image cannot be printed.");
    return false;
  }
  graphics::raster_page_start(r->printer, image, options->dither, r->out);
  return send(job, *r, device);
}

// Most calls may only add to `out`: with 65000 bytes held, true is returned and the device is not
// touched; from 65536 on, all of it is sent. False therefore can concern earlier lines too.
bool raster_write_line(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device, unsigned,
                       const unsigned char* line) {
  raster_job* r = job_record(job);
  if (!r) return false;
  graphics::raster_page_line(r->printer, line, r->out);
  return r->out.size() < send_at || send(job, *r, device);
}

bool raster_end_page(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device, unsigned) {
  raster_job* r = job_record(job);
  if (!r) return false;
  graphics::raster_page_end(r->printer, r->out);
  // Sends whatever is held, however little, so a finished page does not wait for the next one.
  return send(job, *r, device);
}

bool raster_end_job(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
  // Takes the record back, so it is freed on every return, and the cleared job data keeps a later
  // callback from finding it.
  std::unique_ptr<raster_job> r(job_record(job));
  papplJobSetData(job, nullptr);
  if (!r) return false;
  graphics::raster_job_end(r->printer, r->out);
  // The result is kept rather than returned at once, because close_output has to run even after a
  // failed write.
  const bool ok = send(job, *r, device);
  // Every byte on the device before the job counts as done.
  const bool all_written = close_output(&r->output);
  // Reports only a shortfall found at closing; a failed write was already reported by send, and a
  // cancelled job is no failure.
  if (ok && !all_written && !papplJobIsCanceled(job)) return fail_job(job, "%s", r->output.error);
  return ok && all_written;
}

}  // namespace qv::printer_app
