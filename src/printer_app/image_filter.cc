// SPDX-License-Identifier: Apache-2.0
#include "printer_app/image_filter.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "printer_app/filter_run.h"

namespace qv::papp {

namespace {

// Prints PNG and JPEG documents by decoding them whole into 8-bit gray and giving the pixels to
// PAPPL's image layout. print_png and print_jpeg each open the spool file, decode it and pass the
// result to print_gray, which first puts the page on square dots. Both decoding libraries report
// fatal errors by a long jump back into the reading function, which then cleans up and returns
// false.
struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// A decoded image: a byte a pixel, 0 black to 255 white, rows from the top.
struct gray_pixels {
  int width = 0, height = 0;
  // Zero in both counts as equal, so an image without a recorded resolution passes the aspect test
  // in print_gray.
  int dpi_x = 0, dpi_y = 0;  // as recorded, 0 when none is
  std::vector<unsigned char> pixels;
};

// An empty pointer means that the failure has already been reported.
file_ptr open_document(pappl_job_t* job, const char* kind) {
  const char* filename = papplJobGetFilename(job);
  file_ptr f(std::fopen(filename, "rb"));
  if (!f) fail_job(job, "Unable to open %s file '%s': %s", kind, filename, std::strerror(errno));
  return f;
}

// Also true for an image without width or height. It sets the job's reason and message itself, so
// callers need only stop.
bool too_large(pappl_job_t* job, const char* kind, long width, long height) {
  int max_width = 0, max_height = 0;
  const std::size_t max_size = papplSystemGetMaxImageSize(
      papplPrinterGetSystem(papplJobGetPrinter(job)), &max_width, &max_height);
  // The sides are checked first, then the pixel count, multiplied as size_t so that it does not
  // overflow an int. At a byte a pixel, the count is also the size of the gray image.
  if (width >= 1 && height >= 1 && width <= max_width && height <= max_height &&
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) <= max_size)
    return false;
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
  fail_job(job, "%s image is too large to print.", kind);
  return true;
}

// The image on the job's media through PAPPL's layout and the raster
// callbacks.
bool print_gray(pappl_job_t* job, pappl_device_t* device, const gray_pixels& image,
                const char* kind, bool smoothing) {
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "%s image dimensions are %dx%d, resolution %dx%ddpi", kind,
              image.width, image.height, image.dpi_x, image.dpi_y);
  // papplJobFilterImage takes a single resolution for both directions, so an image whose two
  // differ cannot be passed on.
  if (image.dpi_x != image.dpi_y) {
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
    return fail_job(job, "%s image has non-square aspect ratio - not currently supported.", kind);
  }
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  if (!options) return false;
  // Must come before the layout, which works from the page header changed here.
  square_page_grid(options);
  const bool ok = papplJobFilterImage(job, device, options, image.pixels.data(), image.width,
                                      image.height, 1, image.dpi_x, smoothing);
  papplJobDeletePrintOptions(options);
  return ok;
}

// The manager must stay the first member: jpeg_fail gets only a pointer to it and casts that back
// to the whole structure.
struct jpeg_failure {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpeg_fail(j_common_ptr info) {
  jpeg_failure* f = reinterpret_cast<jpeg_failure*>(info->err);
  (f->manager.format_message)(info, f->message);
  // libjpeg does not expect error_exit to return, so control goes back to the setjmp in read_jpeg.
  std::longjmp(f->back, 1);
}

void png_fail(png_structp png, png_const_charp message) {
  // The error pointer is the job that read_png gave to png_create_read_struct. The message is set
  // here, before the jump, as the text is not kept for later.
  fail_job(static_cast<pappl_job_t*>(png_get_error_ptr(png)), "Unable to read the PNG image: %s",
           message);
  png_longjmp(png, 1);
}

void png_warn(png_structp png, png_const_charp message) {
  papplLogJob(static_cast<pappl_job_t*>(png_get_error_ptr(png)), PAPPL_LOGLEVEL_WARN, "PNG: %s",
              message);
}

// Decodes a PNG; the pixels of its last good row stand for rows it could
// not read. False with the reason logged.
bool read_png(pappl_job_t* job, std::FILE* file, gray_pixels* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, png_fail, png_warn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // This one test covers both allocations, since info stays null when png is.
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return fail_job(job, "Unable to allocate memory for the PNG image.");
  }
  // Nothing local changes between the jump point and a jump back to it:
  // the rows are on the heap, the outcome is volatile.
  struct rows_read {
    std::vector<unsigned char> decoded;
    std::vector<png_bytep> rows;
  };
  const auto work = std::make_unique<rows_read>();
  std::vector<unsigned char>& decoded = work->decoded;
  std::vector<png_bytep>& rows = work->rows;
  volatile bool ok = false;
  // Zero on the first pass; an error in any libpng call below returns here with 1 and takes the
  // else branch.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
#if defined(PNG_SKIP_sRGB_CHECK_PROFILE) && defined(PNG_SET_OPTION_SUPPORTED)
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
#endif
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Checked from the header alone, before memory is taken for the pixels.
    if (!too_large(job, "PNG", static_cast<long>(width), static_cast<long>(height))) {
      // Palette and low bit depths to 8-bit gray or RGB, transparency to
      // alpha, 16 bits to 8, colour to gray by its luminance.
      png_set_expand(png);
      png_set_scale_16(png);
      if (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR)
        png_set_rgb_to_gray_fixed(png, PNG_ERROR_ACTION_NONE, -1, -1);
      // Lets png_read_image make all the passes of an interlaced image; it has to be set before
      // the info is updated.
      png_set_interlace_handling(png);
      png_read_update_info(png, info);
      // Read after the update, because the conversions above change the channels and the row size.
      const std::size_t channels = png_get_channels(png, info);  // gray, or gray and alpha
      const std::size_t row_bytes = png_get_rowbytes(png, info);
      decoded.resize(row_bytes * height);
      rows.resize(height);
      // These pointers lead into decoded, which must not be resized from here on.
      for (png_uint_32 y = 0; y < height; ++y) rows[y] = decoded.data() + y * row_bytes;
      png_read_image(png, rows.data());
      out->width = static_cast<int>(width);
      out->height = static_cast<int>(height);
      out->dpi_x = static_cast<int>(png_get_x_pixels_per_inch(png, info));
      out->dpi_y = static_cast<int>(png_get_y_pixels_per_inch(png, info));
      out->pixels.resize(static_cast<std::size_t>(width) * height);
      for (std::size_t i = 0; i < out->pixels.size(); ++i) {
        const unsigned gray = decoded[i * channels];
        const unsigned alpha = channels == 2 ? decoded[i * channels + 1] : 255;
        // Lays the pixel over white paper. Gray 100 with alpha 128 gives (12800 + 32385) / 255 =
        // 177; alpha 0 gives 255 and alpha 255 leaves the gray as it was.
        out->pixels[i] = static_cast<unsigned char>((gray * alpha + 255 * (255 - alpha)) / 255);
      }
      ok = true;
    }
  } else {
    // png_fail has already set the message, so only the reason is added.
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

// Decodes a JPEG as gray. False with the reason logged.
bool read_jpeg(pappl_job_t* job, std::FILE* file, gray_pixels* out) {
  jpeg_decompress_struct info{};
  jpeg_failure failure{};
  info.err = jpeg_std_error(&failure.manager);
  // Set after jpeg_std_error, which fills the manager with defaults and would overwrite it.
  failure.manager.error_exit = jpeg_fail;
  volatile bool ok = false;
  // Stands before jpeg_create_decompress, so that an error in creating the decoder also has a
  // place to jump to.
  if (setjmp(failure.back) == 0) {
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // libjpeg then delivers one byte a pixel, which the row arithmetic below relies on.
    info.out_color_space = JCS_GRAYSCALE;
    info.quantize_colors = FALSE;
    // Works out the output size without starting to decode, so that the limits are tested before
    // the pixels are allocated.
    jpeg_calc_output_dimensions(&info);
    if (!too_large(job, "JPEG", info.output_width, info.output_height)) {
      out->width = static_cast<int>(info.output_width);
      out->height = static_cast<int>(info.output_height);
      out->pixels.resize(static_cast<std::size_t>(info.output_width) * info.output_height);
      jpeg_start_decompress(&info);
      while (info.output_scanline < info.output_height) {
        // libjpeg advances output_scanline with each row it delivers, which both places the next
        // row and ends the loop.
        JSAMPROW row = out->pixels.data() + std::size_t{info.output_scanline} * info.output_width;
        jpeg_read_scanlines(&info, &row, 1);
      }
      if (info.density_unit == 1) {  // dots an inch
        out->dpi_x = info.X_density;
        out->dpi_y = info.Y_density;
      } else if (info.density_unit == 2) {  // dots a centimetre
        // An inch is 2.54 cm, and the division rounds down: 118 dots a centimetre give 29972 / 100
        // = 299 dpi. Any other unit leaves both values at 0.
        out->dpi_x = info.X_density * 254 / 100;
        out->dpi_y = info.Y_density * 254 / 100;
      }
      jpeg_finish_decompress(&info);
      ok = true;
    }
  } else {
    fail_job(job, "Unable to read the JPEG image: %s", failure.message);
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
  }
  jpeg_destroy_decompress(&info);
  return ok;
}

}  // namespace

// Raises the coarser direction to the finer one's resolution and works the page's measures out
// again to match. At 120 by 72 dpi both become 120; a page that is square already is left
// untouched.
void square_page_grid(pappl_pr_options_t* options) {
  cups_page_header2_t& h = options->header;
  const unsigned dpi = std::max(h.HWResolution[0], h.HWResolution[1]);
  if (h.HWResolution[0] == dpi && h.HWResolution[1] == dpi) return;
  const auto dots = [dpi](int hundredths_mm) {
    // 2540 hundredths of a millimetre make an inch: a letter page, 21590 by 27940, is 1020 by 1320
    // dots at 120 dpi.
    return static_cast<unsigned>(static_cast<long>(hundredths_mm) * dpi / 2540);
  };
  options->printer_resolution[0] = options->printer_resolution[1] = static_cast<int>(dpi);
  h.HWResolution[0] = h.HWResolution[1] = dpi;
  h.cupsWidth = dots(options->media.size_width);
  h.cupsHeight = dots(options->media.size_length);
  // Rounded up to whole bytes: 1020 dots take 1020 bytes at 8 bits and 128 at one bit.
  h.cupsBytesPerLine = (h.cupsWidth * h.cupsBitsPerPixel + 7) / 8;
  h.cupsInteger[CUPS_RASTER_PWG_ImageBoxLeft] = dots(options->media.left_margin);
  h.cupsInteger[CUPS_RASTER_PWG_ImageBoxTop] = h.cupsHeight - dots(options->media.top_margin);
  h.cupsInteger[CUPS_RASTER_PWG_ImageBoxRight] = h.cupsWidth - dots(options->media.right_margin);
  h.cupsInteger[CUPS_RASTER_PWG_ImageBoxBottom] = dots(options->media.bottom_margin);
}

bool print_png(pappl_job_t* job, pappl_device_t* device, void*) {
  file_ptr file = open_document(job, "PNG");
  gray_pixels image;
  // The null test comes first, so the decoder never gets a missing file.
  if (!file || !read_png(job, file.get(), &image)) return false;
  // The pixels are all in memory by now, so the file need not stay open while the page prints.
  file.reset();
  // Sharp pixels, as PAPPL prints PNG: screenshots and drawings.
  return print_gray(job, device, image, "PNG", false);
}

bool print_jpeg(pappl_job_t* job, pappl_device_t* device, void*) {
  file_ptr file = open_document(job, "JPEG");
  gray_pixels image;
  if (!file || !read_jpeg(job, file.get(), &image)) return false;
  file.reset();
  // Photographs: smoothed between pixels, as PAPPL prints JPEG.
  return print_gray(job, device, image, "JPEG", true);
}

}  // namespace qv::papp
