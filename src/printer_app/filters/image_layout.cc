// SPDX-License-Identifier: Apache-2.0
#include "printer_app/filters/image_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace qv::printer_app {

namespace {

using wide = std::int64_t;  // PAPPL's int arithmetic, without its overflow

// Guards against sizes and products that 64-bit arithmetic holds but an int would not; place_image
// refuses the page when one turns up.
bool fits_int(wide v) {
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// The offsets PAPPL steps through, `count` of them from `first`: `step`
// pixels each and one `dir` more when the error passes `size`.
void steps(wide first, wide err, wide step, wide mod, wide dir, wide size, int count,
           std::vector<std::ptrdiff_t>* out) {
  // An error count picks the nearest pixel without a division at each dot. Enlarging 2 pixels to 5
  // dots gives step 0, mod 2 and a starting err of -1: err reaches 5 after the third dot, so the
  // offsets are 0, 0, 0, 1, 1. Shrinking 7 pixels to 3 dots gives step 2, mod 1 and offsets 0, 2,
  // 4.
  out->resize(static_cast<std::size_t>(std::max(count, 0)));
  for (auto& o : *out) {
    o = static_cast<std::ptrdiff_t>(first);
    first += step;
    err += mod;
    if (err >= size) {
      err -= size;
      first += dir;
    }
  }
}

}  // namespace

// Finds the printable box, then orientation and scaling, then the image's size in dots centred in
// that box, and last the offset tables. `options` is only read, so a caller can still hand it to
// PAPPL after a refusal. `out` may be partly filled by then, so its contents count only when true
// is returned.
bool place_image(const pappl_pr_options_t& options, int width, int height, int ppi,
                 image_placement* out) {
  const cups_page_header2_t& h = options.header;
  // K and CMYK count ink, so there 255 would print black where this layout means white. The limits
  // on the page's width and height let the later casts to int hold.
  if (h.cupsBitsPerPixel != 8 || h.cupsColorSpace == CUPS_CSPACE_K ||
      h.cupsColorSpace == CUPS_CSPACE_CMYK || h.cupsBytesPerLine < h.cupsWidth || width <= 0 ||
      height <= 0 || h.cupsWidth > INT32_MAX || h.cupsHeight > INT32_MAX)
    return false;
  const pappl_media_col_t& m = options.media;
  const wide res_x = options.printer_resolution[0], res_y = options.printer_resolution[1];
  const wide page_w = h.cupsWidth, page_h = h.cupsHeight;
  image_placement& p = *out;
  p.scaling = options.print_scaling;
  wide ileft = 0, itop = 0, iwidth = page_w, iheight = page_h;
  // Margins are hundredths of a millimetre, 2540 to the inch: 635 at 360 dpi is 90 dots. Fill
  // ignores them and keeps the whole page as its box.
  if (p.scaling != PAPPL_SCALING_FILL) {
    ileft = m.left_margin * res_x / 2540;
    itop = m.top_margin * res_y / 2540;
    iwidth = page_w - (wide{m.left_margin} + m.right_margin) * res_x / 2540;
    iheight = page_h - (wide{m.bottom_margin} + m.top_margin) * res_y / 2540;
  }
  if (iwidth <= 0 || iheight <= 0 || !fits_int(iwidth) || !fits_int(iheight)) return false;

  p.orientation = options.orientation_requested;
  // Only a wide image on a tall page is turned; a square image, or a page at least as wide as it
  // is tall, stays portrait.
  if (p.orientation == IPP_ORIENT_NONE)
    p.orientation = width > height && page_w < page_h ? IPP_ORIENT_LANDSCAPE : IPP_ORIENT_PORTRAIT;
  const bool turned =
      p.orientation == IPP_ORIENT_LANDSCAPE || p.orientation == IPP_ORIENT_REVERSE_LANDSCAPE;
  if (!turned && p.orientation != IPP_ORIENT_PORTRAIT &&
      p.orientation != IPP_ORIENT_REVERSE_PORTRAIT)
    return false;

  const wide w = width, ht = height;
  wide xsize = 0, ysize = 0, dpi = ppi;
  if (p.scaling == PAPPL_SCALING_AUTO || p.scaling == PAPPL_SCALING_AUTO_FIT) {
    // Without a recorded resolution the size is set one dot past the box, so the test below always
    // chooses fit or fill. With one, 600 pixels at 300 ppi on a 360 dpi page come to 720 dots.
    if (dpi <= 0) {
      xsize = iwidth + 1;
      ysize = iheight + 1;
    } else {
      xsize = (turned ? ht : w) * res_x / dpi;
      ysize = (turned ? w : ht) * res_y / dpi;
    }
    if (xsize > iwidth || ysize > iheight) {
      // Fill is chosen here only when every margin is 0, and then the box worked out above is
      // already the whole page, so it need not be computed again.
      const bool borderless =
          m.bottom_margin == 0 && m.left_margin == 0 && m.right_margin == 0 && m.top_margin == 0;
      p.scaling =
          p.scaling == PAPPL_SCALING_AUTO && borderless ? PAPPL_SCALING_FILL : PAPPL_SCALING_FIT;
    } else {
      // Reached only with a recorded resolution, since a missing one made the size too large; the
      // division by dpi further down relies on that.
      p.scaling = PAPPL_SCALING_NONE;
    }
  } else if (p.scaling == PAPPL_SCALING_NONE && dpi <= 0) {
    // An image wanted at its own size that records no resolution is taken at 200 pixels an inch,
    // which also keeps a zero out of the division below.
    dpi = 200;
  }

  // The image turned: its columns and rows, and the steps between them.
  const wide img_w = turned ? ht : w, img_h = turned ? w : ht;
  // base is the pixel at the turned image's top left, xdir the step to the next column and ydir to
  // the next row. For a 3 x 2 image in landscape they are 2, 3 and -1: the rows read pixels 2 5,
  // then 1 4, then 0 3.
  wide base = 0, xdir = 1, ydir = w;
  switch (p.orientation) {
    case IPP_ORIENT_REVERSE_PORTRAIT:
      base = w * ht - 1, xdir = -1, ydir = -w;
      break;
    case IPP_ORIENT_LANDSCAPE:
      base = w - 1, xdir = w, ydir = -1;
      break;
    case IPP_ORIENT_REVERSE_LANDSCAPE:
      base = (ht - 1) * w, xdir = -w, ydir = 1;
      break;
    default:
      break;
  }
  if (p.scaling == PAPPL_SCALING_NONE) {
    xsize = img_w * res_x / dpi;
    ysize = img_h * res_y / dpi;
  } else {
    // The width is tried first and the height takes over if the result is too tall for fit or too
    // short for fill. A 400 x 300 image in an 800 x 1000 box becomes 800 x 600 for fit, and 1333 x
    // 1000 for fill.
    xsize = iwidth;
    ysize = xsize * img_h / img_w;
    if ((ysize > iheight && p.scaling == PAPPL_SCALING_FIT) ||
        (ysize < iheight && p.scaling == PAPPL_SCALING_FILL)) {
      ysize = iheight;
      xsize = ysize * img_w / img_h;
    }
  }
  // A very thin image can round to no dots at all: 5000 x 1 fitted to 800 columns is 0 rows high.
  // The divisions and remainders below need both sizes above zero.
  if (xsize <= 0 || ysize <= 0 || !fits_int(xsize) || !fits_int(ysize)) return false;

  // The start is negative when fill overflows the box: 1333 dots on an 800 dot page start at
  // column -266 and are cut at 800.
  const wide xstart = ileft + (iwidth - xsize) / 2, ystart = itop + (iheight - ysize) / 2;
  const wide xend = std::min(xstart + xsize, page_w), yend = std::min(ystart + ysize, page_h);
  const wide xmod = img_w % xsize, xstep = img_w / xsize * xdir;
  const wide ymod = img_h % ysize, ystep = img_h / ysize * ydir;
  if (!fits_int(xstart * xmod) || !fits_int(ystart * ymod)) return false;

  // The visible range is clamped to the page, and an end never falls before its start, so the
  // table lengths below are never negative.
  p.first_row = static_cast<int>(std::max<wide>(ystart, 0));
  p.end_row = static_cast<int>(std::max<wide>(yend, p.first_row));
  p.first_column = static_cast<int>(std::max<wide>(xstart, 0));
  p.end_column = static_cast<int>(std::max<wide>(xend, p.first_column));
  // The tables: a word a row and a column of the page, or PAPPL's layout
  // when even they cannot be had.
  try {
    if (ystart < 0)
      steps(base - (ystart * ymod / ysize) * ydir, -ymod / 2 - (ystart * ymod) % ysize, ystep, ymod,
            ydir, ysize, p.end_row - p.first_row, &p.row_start);
    else
      steps(base, -ymod / 2, ystep, ymod, ydir, ysize, p.end_row - p.first_row, &p.row_start);
    if (xstart < 0)
      steps(-(xstart * xmod / xsize) * xdir, -xmod / 2 - (xstart * xmod) % xsize, xstep, xmod, xdir,
            xsize, p.end_column - p.first_column, &p.column_step);
    else
      steps(0, -xmod / 2, xstep, xmod, xdir, xsize, p.end_column - p.first_column, &p.column_step);
  } catch (const std::bad_alloc&) {
    return false;
  }

  // Every pixel read within the image: the least row and column offsets
  // together, and the greatest.
  if (!p.row_start.empty() && !p.column_step.empty()) {
    const auto [row_lo, row_hi] = std::minmax_element(p.row_start.begin(), p.row_start.end());
    const auto [col_lo, col_hi] = std::minmax_element(p.column_step.begin(), p.column_step.end());
    if (wide{*row_lo} + *col_lo < 0 || wide{*row_hi} + *col_hi >= w * ht) return false;
  }
  // Holds for an unturned image at one pixel a dot, which placed_row can then copy whole.
  p.runs = true;
  for (std::size_t i = 0; i < p.column_step.size() && p.runs; ++i)
    p.runs = p.column_step[i] == static_cast<std::ptrdiff_t>(i);
  return true;
}

// Touches only the image's columns, so whatever `line` holds on either side stays; the caller has
// whitened it beforehand.
void placed_row(const image_placement& p, const unsigned char* pixels, int y, unsigned char* line) {
  const std::ptrdiff_t row = p.row_start[static_cast<std::size_t>(y - p.first_row)];
  unsigned char* out = line + p.first_column;
  if (p.runs) {
    if (!p.column_step.empty()) std::memcpy(out, pixels + row, p.column_step.size());
    return;
  }
  for (const std::ptrdiff_t c : p.column_step) *out++ = pixels[row + c];
}

bool print_placed_image(pappl_job_t* job, pappl_device_t* device, pappl_pr_options_t* options,
                        const unsigned char* pixels, int width, int height, int ppi) {
  image_placement p;
  // Asked before any callback runs or any option changes, so PAPPL can still print the whole job
  // itself.
  if (!place_image(*options, width, height, ppi, &p))
    return papplJobFilterImage(job, device, options, pixels, width, height, 1, ppi, false);
  papplJobSetImpressions(job, 1);
  if (options->orientation_requested == IPP_ORIENT_NONE)
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Auto-orientation: %s",
                p.orientation == IPP_ORIENT_LANDSCAPE ? "landscape" : "portrait");
  options->print_scaling = p.scaling;
  options->orientation_requested = IPP_ORIENT_PORTRAIT;  // turned here, not by the driver
  papplLogJob(job, PAPPL_LOGLEVEL_DEBUG, "Image rows %d to %d, columns %d to %d of the page",
              p.first_row, p.end_row, p.first_column, p.end_column);

  pappl_pr_driver_data_t driver;
  papplPrinterGetDriverData(papplJobGetPrinter(job), &driver);
  const cups_page_header2_t& h = options->header;
  // Allocated before the job starts, so a failure here leaves nothing for rendjob_cb to end. The
  // size is cupsBytesPerLine because the callbacks get whole lines, which may be longer than the
  // image's columns.
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[h.cupsBytesPerLine]);
  if (!buffer) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to allocate memory for raster line.");
    return false;
  }
  unsigned char* const line = buffer.get();
  const auto blank = [line, &h] { std::memset(line, 0xff, h.cupsBytesPerLine); };
  if (!driver.rstartjob_cb(job, options, device)) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to start raster job.");
    return false;
  }
  // For failures once rstartjob_cb has succeeded: the job is still ended, so that the driver can
  // let go of what it set up.
  const auto abort_job = [&](const char* message, int y) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, message, y);
    driver.rendjob_cb(job, options, device);
    return false;
  };
  const int page_rows = static_cast<int>(h.cupsHeight);
  for (int copy = 0; copy < options->copies; ++copy) {
    if (!driver.rstartpage_cb(job, options, device, 1))
      return abort_job("Unable to start raster page.", 0);
    // One blanking serves all the image rows, as each overwrites the same columns and the margins
    // stay white.
    blank();
    int y = 0;
    for (; y < p.first_row; ++y)
      if (!driver.rwriteline_cb(job, options, device, static_cast<unsigned>(y), line))
        return abort_job("Unable to write raster line %u.", y);
    // Cancelling ends only the image; the loop after this one carries on from the same y and fills
    // the page with white.
    for (; y < p.end_row && !papplJobIsCanceled(job); ++y) {
      placed_row(p, pixels, y, line);
      if (!driver.rwriteline_cb(job, options, device, static_cast<unsigned>(y), line))
        return abort_job("Unable to write raster line %u.", y);
    }
    // Clears the last image row from the buffer, which would otherwise be repeated down the bottom
    // margin.
    blank();
    for (; y < page_rows; ++y)
      if (!driver.rwriteline_cb(job, options, device, static_cast<unsigned>(y), line))
        return abort_job("Unable to write raster line %u.", y);
    if (!driver.rendpage_cb(job, options, device, 1))
      return abort_job("Unable to end raster page.", 0);
    papplJobSetImpressionsCompleted(job, 1);
  }
  if (!driver.rendjob_cb(job, options, device)) {
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "Unable to end raster job.");
    return false;
  }
  return true;
}

}  // namespace qv::printer_app
