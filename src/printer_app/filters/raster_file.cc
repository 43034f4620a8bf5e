// SPDX-License-Identifier: Apache-2.0
#include "printer_app/filters/raster_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "graphics/cups_pixels.h"
#include "printer_app/filters/filter_run.h"
#include "printer_app/filters/raster_driver.h"
#include "raster/raster_stream.h"

namespace qv::printer_app {

namespace {

// Prints a spooled page-image document by passing each page's lines to the raster callbacks.
// Control runs from opening the file, through a check of the first header, to one
// raster_start_job, then a start, lines and end for each page of each copy, and one
// raster_end_job. The same header check runs on later pages before they start. The flag `ok`
// carries a failure out of the nested loops, so that the job's record and options are still
// released.
bool refuse(char* why, std::size_t size, const char* text) {
  std::snprintf(why, size, "%s", text);
  // True means refused, so page_refused can return this call directly.
  return true;
}

// Whether `pixels` at `dpi` reach past `hundredths_mm`, with a pixel to
// spare for the rounding of a page made to the form's size.
bool past(unsigned pixels, unsigned dpi, int hundredths_mm) {
  // The products are taken in 64 bits so that a huge pixel count cannot wrap and pass. For 21590
  // (8.5 inches) at 300 dpi the form is 2550 pixels: 2551 still passes, 2552 is past.
  return std::uint64_t{pixels} * 2540 >
         std::uint64_t(std::max(hundredths_mm, 0)) * dpi + std::uint64_t{2540};
}

// Closes the document on every return path; a failed open leaves a negative number, which is not
// closed.
struct fd_closer {
  int fd;
  ~fd_closer() {
    if (fd >= 0) ::close(fd);
  }
};

// Fails the job as a document that cannot be printed.
bool format_error(pappl_job_t* job, const char* why) {
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
  return fail_job(job, "%s", why);
}

}  // namespace

// Width and length are maximised separately, so they may come from different media: 21000 by 29700
// and 21590 by 27940 give 21590 by 29700. Empty or unknown names are skipped, and with no known
// media the result stays 0 by 0.
form_limits largest_form(const pappl_pr_driver_data_t& data) {
  form_limits most;
  for (int i = 0; i < data.num_media && i < PAPPL_MAX_MEDIA; ++i) {
    const pwg_media_t* pwg = data.media[i] ? pwgMediaForPWG(data.media[i]) : nullptr;
    if (!pwg) continue;
    most.width = std::max(most.width, pwg->width);
    most.length = std::max(most.length, pwg->length);
  }
  return most;
}

bool page_refused(const cups_page_header2_t& h, form_limits most, char* why, std::size_t size) {
  if (h.cupsWidth == 0 || h.cupsHeight == 0) return refuse(why, size, "The page image is empty.");
  // Must come before the size message below, which divides by both resolutions.
  if (h.HWResolution[0] == 0 || h.HWResolution[1] == 0)
    return refuse(why, size, "The page image's resolution is 0 dots an inch.");
  graphics::pixel_format format;
  if (!graphics::pixel_format_of(h, &format)) {
    std::snprintf(why, size,
                  "The page image's pixels cannot be printed: %u bits a pixel, color space %d "
                  "(1 or 8 bits of black or gray, or 24 of RGB, are printed).",
                  h.cupsBitsPerPixel, static_cast<int>(raster::colour_space_of(h)));
    return true;
  }
  // Bits are rounded up to whole bytes: 2550 pixels of 1 bit need 319 bytes. The product is
  // widened first so that it cannot overflow 32 bits.
  if (h.cupsBytesPerLine != (std::uint64_t{h.cupsWidth} * h.cupsBitsPerPixel + 7) / 8)
    return refuse(why, size, "The page image's lines are not as long as its pixels.");
  if (past(h.cupsWidth, h.HWResolution[0], most.width) ||
      past(h.cupsHeight, h.HWResolution[1], most.length)) {
    std::snprintf(why, size,
                  "The page is %.1f by %.1f inches, larger than the largest form this printer "
                  "takes (%.1f by %.1f inches).",
                  double(h.cupsWidth) / h.HWResolution[0], double(h.cupsHeight) / h.HWResolution[1],
                  most.width / 2540.0, most.length / 2540.0);
    return true;
  }
  return false;
}

bool print_raster(pappl_job_t* job, pappl_device_t* device, void*) {
  const char* filename = papplJobGetFilename(job);
  if (!filename) return fail_job(job, "The document cannot be opened: the job has no file.");
  fd_closer document{::open(filename, O_RDONLY | O_CLOEXEC)};
  if (document.fd < 0)
    return fail_job(job, "The document cannot be opened: %s", std::strerror(errno));
  // The document is the client's: read by the program's own reader, each
  // page's header checked before its first line is (the reader allocates
  // a line when it is read).
  auto ras = std::make_unique<raster::raster_stream>();
  cups_page_header2_t header;
  if (!raster::open_raster_stream(*ras, raster::read_fd, &document.fd) ||
      !raster::read_page_header(*ras, &header))
    return format_error(job, "The document is not a page image that can be read.");

  pappl_printer_t* printer = papplJobGetPrinter(job);
  auto data = std::make_unique<pappl_pr_driver_data_t>();
  papplPrinterGetDriverData(printer, data.get());
  // Read once, so every page and copy is held to the same limits even if the printer's media
  // change meanwhile.
  const form_limits most = largest_form(*data);
  char why[512];
  // The first page is checked before the job starts: nothing reaches the
  // printer for a document refused at once.
  if (page_refused(header, most, why, sizeof why)) return format_error(job, why);

  // A count of 0 means the document declares none; the job's impressions are then set after
  // printing, from the pages counted in the first copy.
  const unsigned declared_pages = header.cupsInteger[CUPS_RASTER_PWG_TotalPageCount];
  if (declared_pages > 0) papplJobSetImpressions(job, static_cast<int>(declared_pages));
  pappl_pr_options_t* options =
      papplJobCreatePrintOptions(job, declared_pages ? declared_pages : 1, false);
  if (!options) return fail_job(job, "The job's options cannot be read.");
  if (!raster_start_job(job, options, device)) {
    // The job never started here, so raster_end_job is not called, but the options still have to
    // be freed.
    papplJobDeletePrintOptions(options);
    return false;
  }
  // Every copy reads the whole document again, so that the copies of a
  // document of several pages are collated.
  const int copies = options->copies > 0 ? options->copies : 1;
  bool ok = true;
  unsigned page = 0;  // of the first copy
  for (int copy = 0; copy < copies && ok && !papplJobIsCanceled(job); ++copy) {
    if (copy > 0) {
      // The reader pulls from this descriptor, so it goes back to the start before the reader is
      // opened afresh and the first header read again.
      if (lseek(document.fd, 0, SEEK_SET) != 0) {
        ok = fail_job(job, "Unable to read the document again: %s", std::strerror(errno));
        break;
      }
      if (!raster::open_raster_stream(*ras, raster::read_fd, &document.fd) ||
          !raster::read_page_header(*ras, &header)) {
        ok = format_error(job, "The document is not a page image that can be read.");
        break;
      }
    }
    unsigned pages = 0;  // of this copy
    // The header of the first page is already read on entry, so the body runs before the loop asks
    // for the next one.
    do {
      if (papplJobIsCanceled(job)) break;
      if (page_refused(header, most, why, sizeof why)) {
        ok = format_error(job, why);
        break;
      }
      ++pages;
      papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Copy %d, page %u raster data is %ux%ux%u.", copy + 1,
                  pages, header.cupsWidth, header.cupsHeight, header.cupsBitsPerPixel);
      // The page as the client made it: its pixels, size and resolution.
      options->header = header;
      if (!raster_start_page(job, options, device, pages)) {
        ok = false;
        break;
      }
      // Stays below cupsHeight when the reader runs out of lines, which is how a short page is
      // recognised after the loop.
      unsigned y = 0;
      for (; y < header.cupsHeight && ok && !papplJobIsCanceled(job); ++y) {
        const unsigned char* line = raster::read_line(*ras);
        if (!line) break;
        ok = raster_write_line(job, options, device, y, line);
      }
      // Called for every page that started, including one cut short or cancelled, so that starts
      // and ends stay paired.
      if (!raster_end_page(job, options, device, pages)) ok = false;
      if (ok && !papplJobIsCanceled(job) && y < header.cupsHeight) {
        ok = format_error(job, raster_ends_early);
        break;
      }
      papplJobSetImpressionsCompleted(job, 1);
    } while (ok && raster::read_page_header(*ras, &header));
    // Catches a document that stops between pages: 3 declared and 2 read fails, though both pages
    // were complete.
    if (ok && !papplJobIsCanceled(job) && declared_pages > pages)
      ok = format_error(job, raster_ends_early);
    if (copy == 0) page = pages;
  }
  // Runs after a failure or a cancel too, since it ends the job's record; it can turn success into
  // failure but not the reverse.
  if (!raster_end_job(job, options, device)) ok = false;
  if (ok && declared_pages == 0) papplJobSetImpressions(job, static_cast<int>(page));
  papplJobDeletePrintOptions(options);
  return ok;
}

}  // namespace qv::printer_app
