// SPDX-License-Identifier: Apache-2.0
#include "cups/raster_pages.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/cups_pixels.h"
#include "graphics/raster_printer.h"

namespace qv::cups_raster {

namespace {

constexpr std::size_t send_at = 64 * 1024;  // bytes held before they are written
// The largest page taken: a side of 100 inches, a line of 16 MiB (the
// widest sheet at 2400 dpi in 24-bit colour needs under 2 MiB). A header
// is the sender's; these keep its numbers from asking for the memory of
// the machine.
constexpr unsigned most_points = 7200;
constexpr std::size_t most_line_bytes = std::size_t{16} << 20;
// The most pixels a page may have with the white before its imageable
// area: a Legal sheet at 600 dots an inch, twice the finest the printers
// take. A box placed far into a large sheet at a fine resolution would
// otherwise ask for hours of work.
constexpr std::uint64_t most_pixels = std::uint64_t{64} << 20;

struct job {
  stream_writer write;
  void* ctx;
  std::string out;
  raster_outcome result;
};

bool send(job& j) {
  if (!j.out.empty() && j.write(j.ctx, j.out.data(), j.out.size()) < 0) {
    std::snprintf(j.result.message, sizeof j.result.message, "cannot write the printer stream: %s",
                  std::strerror(errno));
    j.out.clear();
    return false;
  }
  j.out.clear();
  return true;
}

bool fail(job& j, const char* what, unsigned a, unsigned b) {
  std::snprintf(j.result.message, sizeof j.result.message, what, j.result.pages + 1, a, b);
  return false;
}

// The image of a page from its header, or false with the reason.
bool page_image_of(job& j, const cups_page_header2_t& h, graphics::page_image* image) {
  if (!graphics::pixel_format_of(h, &image->format))
    return fail(j, "page %ld: unsupported page image of %u bits a pixel in color space %u",
                h.cupsBitsPerPixel, raster::colour_space_of(h));
  if (h.HWResolution[0] == 0 || h.HWResolution[1] == 0 || h.HWResolution[0] > INT_MAX ||
      h.HWResolution[1] > INT_MAX)
    return fail(j, "page %ld: unsupported resolution %ux%u dots an inch", h.HWResolution[0],
                h.HWResolution[1]);
  image->width = h.cupsWidth;
  image->height = h.cupsHeight;
  image->dpi_x = static_cast<int>(h.HWResolution[0]);
  image->dpi_y = static_cast<int>(h.HWResolution[1]);
  if (h.cupsBytesPerLine < graphics::line_bytes(*image))
    return fail(j, "page %ld: %u pixels a line do not fit in %u bytes", h.cupsWidth,
                h.cupsBytesPerLine);
  if (h.PageSize[0] > most_points || h.PageSize[1] > most_points)
    return fail(j, "page %ld: unsupported page size of %ux%u points", h.PageSize[0], h.PageSize[1]);
  return true;
}

// Where the page's image starts on the sheet, in its pixels: the print
// system's raster filters render the imageable area alone, and say so by
// its bounding box (points from the bottom left corner); an image of the
// whole sheet starts at its corner.
struct placement {
  std::size_t left = 0, top = 0;
};

placement placement_of(const cups_page_header2_t& h) {
  double box[4];
  for (int i = 0; i < 4; ++i) box[i] = h.cupsImagingBBox[i];
  if (!(box[2] > box[0] && box[3] > box[1])) {
    for (int i = 0; i < 4; ++i) box[i] = h.ImagingBoundingBox[i];
  }
  placement at;
  const double width = h.cupsWidth * 72.0 / h.HWResolution[0];
  const double height = h.cupsHeight * 72.0 / h.HWResolution[1];
  const double pixel_x = 72.0 / h.HWResolution[0], pixel_y = 72.0 / h.HWResolution[1];
  // Only an image the box's size is the box; the box must lie on the sheet.
  if (box[2] > box[0] && box[0] >= 0 && box[2] <= h.PageSize[0] + pixel_x &&
      std::fabs(box[2] - box[0] - width) <= pixel_x + 1)
    at.left = static_cast<std::size_t>(std::lround(box[0] / pixel_x));
  // (A box that ends within a pixel above the sheet's top starts at it.)
  if (box[3] > box[1] && box[1] >= 0 && box[3] <= h.PageSize[1] + pixel_y &&
      std::fabs(box[3] - box[1] - height) <= pixel_y + 1)
    at.top =
        static_cast<std::size_t>(std::max(0L, std::lround((h.PageSize[1] - box[3]) / pixel_y)));
  return at;
}

// `line` with `left` white pixels before it, in its format, into `out`.
void widen(graphics::pixel_format format, std::size_t width, std::size_t left,
           const std::uint8_t* line, std::vector<std::uint8_t>& out) {
  using graphics::pixel_format;
  switch (format) {
    case pixel_format::black_1:
    case pixel_format::white_1: {
      const std::uint8_t white = format == pixel_format::white_1 ? 0xff : 0x00;
      std::fill(out.begin(), out.end(), white);
      for (std::size_t x = 0; x < width; ++x) {
        const bool set = line[x / 8] & (0x80u >> (x % 8));
        const std::size_t to = x + left;
        if (set)
          out[to / 8] |= static_cast<std::uint8_t>(0x80u >> (to % 8));
        else
          out[to / 8] &= static_cast<std::uint8_t>(~(0x80u >> (to % 8)));
      }
      return;
    }
    case pixel_format::black_8:
    case pixel_format::gray_8:
    case pixel_format::rgb_24: {
      const std::size_t size = format == pixel_format::rgb_24 ? 3 : 1;
      const std::uint8_t white = format == pixel_format::black_8 ? 0 : 255;
      std::fill(out.begin(), out.begin() + static_cast<long>(left * size), white);
      if (width > 0) std::memcpy(out.data() + left * size, line, width * size);
      return;
    }
  }
}

}  // namespace

void ordered_dither(std::uint8_t (&matrix)[16][16]) {
  // The threshold of (x, y) is the bits of x ^ y and y interleaved and
  // read from the lowest: every 2 x 2, 4 x 4 and 8 x 8 tile spreads its
  // thresholds evenly.
  for (unsigned y = 0; y < 16; ++y) {
    for (unsigned x = 0; x < 16; ++x) {
      const unsigned a = x ^ y;
      unsigned v = 0;
      for (unsigned bit = 0; bit < 4; ++bit) {
        v |= ((a >> bit) & 1u) << (7 - 2 * bit);
        v |= ((y >> bit) & 1u) << (6 - 2 * bit);
      }
      matrix[y][x] = static_cast<std::uint8_t>(v);
    }
  }
}

namespace {

// The pages as libcups reads them.
struct libcups_pages {
  cups_raster_t* in;
  std::vector<std::uint8_t> line;
  bool header(cups_page_header2_t* h) { return cupsRasterReadHeader2(in, h) != 0; }
  const std::uint8_t* next_line(unsigned bytes) {
    line.resize(bytes);
    return cupsRasterReadPixels(in, line.data(), bytes) == bytes ? line.data() : nullptr;
  }
};

// The pages as the program's own reader reads them.
struct own_pages {
  raster::raster_stream& in;
  bool header(cups_page_header2_t* h) { return raster::read_page_header(in, h); }
  const std::uint8_t* next_line(unsigned) { return raster::read_line(in); }
};

template <typename pages>
raster_outcome print_pages(pages& in, family_id family, stream_writer write, void* ctx,
                           page_done done, void* done_ctx) {
  job j{write, ctx, {}, {}};
  graphics::dither_matrix dither;
  ordered_dither(dither);
  auto printer = std::make_unique<graphics::raster_printer>();
  std::vector<std::uint8_t> wide;
  bool started = false;
  cups_page_header2_t h;
  while (in.header(&h)) {
    graphics::page_image image;
    if (!page_image_of(j, h, &image)) return j.result;
    // The image as the whole sheet's from its top left corner, white
    // before the imageable area.
    const placement at = placement_of(h);
    const std::size_t own_width = image.width;
    image.width += at.left;
    image.height += at.top;
    if (h.cupsBytesPerLine > most_line_bytes || graphics::line_bytes(image) > most_line_bytes) {
      fail(j, "page %ld: a line of %u pixels (%u bytes) is more than this filter takes",
           h.cupsWidth, h.cupsBytesPerLine);
      return j.result;
    }
    if (std::uint64_t{image.width} * image.height > most_pixels) {
      fail(j, "page %ld: %u by %u pixels, placed on the sheet, are more than this filter takes",
           static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
      return j.result;
    }
    if (!started) {
      graphics::sheet_size sheet{h.PageSize[0] / 72.0, h.PageSize[1] / 72.0};
      if (h.PageSize[0] == 0 || h.PageSize[1] == 0) sheet = {8.5, 11};
      graphics::raster_job_start(*printer, family, sheet, j.out);
      started = true;
    }
    graphics::raster_page_start(*printer, image, dither, j.out);
    wide.resize(graphics::line_bytes(image));
    if (at.top > 0) {
      widen(image.format, 0, own_width + at.left, nullptr, wide);
      for (std::size_t y = 0; y < at.top; ++y)
        graphics::raster_page_line(*printer, wide.data(), j.out);
    }
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
      const std::uint8_t* line = in.next_line(h.cupsBytesPerLine);
      if (!line) {
        fail(j, "page %ld ends after %u of its %u lines", y, h.cupsHeight);
        send(j);
        return j.result;
      }
      if (at.left > 0) widen(image.format, own_width, at.left, line, wide);
      graphics::raster_page_line(*printer, at.left > 0 ? wide.data() : line, j.out);
      if (j.out.size() >= send_at && !send(j)) return j.result;
    }
    graphics::raster_page_end(*printer, j.out);
    if (!send(j)) return j.result;
    ++j.result.pages;
    if (done) done(done_ctx, j.result.pages);
  }
  if (started) graphics::raster_job_end(*printer, j.out);
  j.result.ok = send(j);
  return j.result;
}

}  // namespace

raster_outcome print_raster_pages(raster::raster_stream& in, family_id family, stream_writer write,
                                  void* ctx, page_done done, void* done_ctx) {
  own_pages pages{in};
  return print_pages(pages, family, write, ctx, done, done_ctx);
}

raster_outcome print_raster_pages(cups_raster_t* in, family_id family, stream_writer write,
                                  void* ctx, page_done done, void* done_ctx) {
  libcups_pages pages{in, {}};
  return print_pages(pages, family, write, ctx, done, done_ctx);
}

}  // namespace qv::cups_raster
