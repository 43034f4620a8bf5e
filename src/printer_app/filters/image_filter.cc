// SPDX-License-Identifier: Apache-2.0
#include "printer_app/filters/image_filter.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "printer_app/filters/filter_run.h"
#include "printer_app/filters/image_bands.h"
#include "printer_app/filters/image_layout.h"
#include "printer_app/filters/image_scaling.h"

namespace qv::printer_app {

namespace {

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// A decoded image: a byte a pixel, 0 black to 255 white, rows from the top.
struct gray_pixels {
  int width = 0, height = 0;
  int dpi_x = 0, dpi_y = 0;  // as recorded, 0 when none is
  std::vector<unsigned char> pixels;
};

// What an image whose decoding needs it whole (an interlaced PNG, a
// progressive JPEG) may take; other images take their reduced rows alone.
constexpr std::size_t image_memory_budget = std::size_t{48} << 20;

file_ptr open_document(pappl_job_t* job, const char* kind) {
  const char* filename = papplJobGetFilename(job);
  file_ptr f(std::fopen(filename, "rb"));
  if (!f) fail_job(job, "Unable to open %s file '%s': %s", kind, filename, std::strerror(errno));
  return f;
}

bool too_large(pappl_job_t* job, const char* kind, long width, long height) {
  int max_width = 0, max_height = 0;
  const std::size_t max_size = papplSystemGetMaxImageSize(
      papplPrinterGetSystem(papplJobGetPrinter(job)), &max_width, &max_height);
  if (width >= 1 && height >= 1 && width <= max_width && height <= max_height &&
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) <= max_size)
    return false;
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
  fail_job(job, "%s image is too large to print.", kind);
  return true;
}

// The image on the job's media (`options`, on square dots) laid out as
// PAPPL lays it out (image_layout.h) and through the raster callbacks.
bool print_gray(pappl_job_t* job, pappl_device_t* device, pappl_pr_options_t* options,
                const gray_pixels& image, const char* kind, bool smoothing) {
  papplLogJob(job, PAPPL_LOGLEVEL_INFO, "%s image dimensions are %dx%d, resolution %dx%ddpi", kind,
              image.width, image.height, image.dpi_x, image.dpi_y);
  if (image.dpi_x != image.dpi_y) {
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
    return fail_job(job, "%s image has non-square aspect ratio - not currently supported.", kind);
  }
  options->print_scaling = resolved_scaling(options->print_scaling, options->media);
  if (!smoothing)
    return print_placed_image(job, device, options, image.pixels.data(), image.width,
                              image.height, image.dpi_x);
  return papplJobFilterImage(job, device, options, image.pixels.data(), image.width, image.height,
                             1, image.dpi_x, smoothing);
}

// The reduced image as the one to print, of an image `width` pixels wide
// as recorded; a recorded resolution shrinks with it.
void take_reduced(image_reduction& r, std::size_t width, int dpi_x, int dpi_y, gray_pixels* out) {
  const auto shrink = [&r, width](int dpi) {
    if (dpi <= 0 || r.width == width) return dpi;
    return std::max(1,
                    static_cast<int>(std::lround(double(dpi) * double(r.width) / double(width))));
  };
  out->width = static_cast<int>(r.width);
  out->height = static_cast<int>(r.height);
  out->dpi_x = shrink(dpi_x);
  out->dpi_y = shrink(dpi_y);
  out->pixels = std::move(r.pixels);
}

bool refuse_memory(pappl_job_t* job, const char* kind, const char* what, unsigned long width,
                   unsigned long height) {
  papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
  return fail_job(job,
                  "%s image is too large to print: %lux%lu pixels %s, which is decoded whole "
                  "(up to %zu MB is).",
                  kind, width, height, what, image_memory_budget >> 20);
}

struct jpeg_failure {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpeg_fail(j_common_ptr info) {
  jpeg_failure* f = reinterpret_cast<jpeg_failure*>(info->err);
  (f->manager.format_message)(info, f->message);
  std::longjmp(f->back, 1);
}

void png_fail(png_structp png, png_const_charp message) {
  fail_job(static_cast<pappl_job_t*>(png_get_error_ptr(png)), "Unable to read the PNG image: %s",
           message);
  png_longjmp(png, 1);
}

void png_warn(png_structp png, png_const_charp message) {
  papplLogJob(static_cast<pappl_job_t*>(png_get_error_ptr(png)), PAPPL_LOGLEVEL_WARN, "PNG: %s",
              message);
}

// A decoded row of gray, or gray and alpha, as gray over white.
void over_white(const unsigned char* row, std::size_t width, std::size_t channels,
                unsigned char* gray) {
  for (std::size_t x = 0; x < width; ++x) {
    const unsigned value = row[x * channels];
    const unsigned alpha = channels == 2 ? row[x * channels + 1] : 255;
    gray[x] = static_cast<unsigned char>((value * alpha + 255 * (255 - alpha)) / 255);
  }
}

// Decodes a PNG a row at a time, reduced to fit within `most` pixels
// both ways (image_bands.h); an interlaced one, which libpng decodes whole,
// only when it fits in the image memory. False with the reason logged.
bool read_png(pappl_job_t* job, std::FILE* file, std::size_t most, gray_pixels* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, png_fail, png_warn);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return fail_job(job, "Unable to allocate memory for the PNG image.");
  }
  // Nothing local changes between the jump point and a jump back to it:
  // the rows are on the heap, the outcome is volatile.
  struct rows_read {
    std::vector<unsigned char> row, gray, whole;
    std::vector<png_bytep> rows;
    image_reduction reduction;
  };
  const auto work = std::make_unique<rows_read>();
  volatile bool ok = false;
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
#if defined(PNG_SKIP_sRGB_CHECK_PROFILE) && defined(PNG_SET_OPTION_SUPPORTED)
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
#endif
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!too_large(job, "PNG", static_cast<long>(width), static_cast<long>(height))) {
      // Palette and low bit depths to 8-bit gray or RGB, transparency to
      // alpha, 16 bits to 8, colour to gray by its luminance.
      png_set_expand(png);
      png_set_scale_16(png);
      if (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR)
        png_set_rgb_to_gray_fixed(png, PNG_ERROR_ACTION_NONE, -1, -1);
      const bool interlaced = png_set_interlace_handling(png) > 1;
      png_read_update_info(png, info);
      const std::size_t channels = png_get_channels(png, info);  // gray, or gray and alpha
      const std::size_t row_bytes = png_get_rowbytes(png, info);
      image_reduction& r = work->reduction;
      work->gray.resize(width);
      if (interlaced && row_bytes * height > image_memory_budget) {
        refuse_memory(job, "PNG", "interlaced", width, height);
      } else {
        start_reduction(r, width, height, reduction_factor(width, height, most));
        if (interlaced) {
          work->whole.resize(row_bytes * height);
          work->rows.resize(height);
          for (png_uint_32 y = 0; y < height; ++y)
            work->rows[y] = work->whole.data() + y * row_bytes;
          png_read_image(png, work->rows.data());
        } else {
          work->row.resize(row_bytes);
        }
        png_uint_32 rows_done = 0;
        if (!interlaced && channels == 1 && row_bytes == width && r.factor == 1) {
          // Gray rows, printed as they are: decoded straight into the image.
          r.pixels.resize(row_bytes * height);
          for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, r.pixels.data() + y * row_bytes, nullptr);
          r.rows_in = rows_done = height;
        }
        for (png_uint_32 y = rows_done; y < height; ++y) {
          png_bytep row = interlaced ? work->rows[y] : work->row.data();
          if (!interlaced) png_read_row(png, row, nullptr);
          over_white(row, width, channels, work->gray.data());
          add_row(r, work->gray.data());
        }
        take_reduced(r, width, static_cast<int>(png_get_x_pixels_per_inch(png, info)),
                     static_cast<int>(png_get_y_pixels_per_inch(png, info)), out);
        ok = true;
      }
    }
  } else {
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_FORMAT_ERROR, PAPPL_JREASON_NONE);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return ok;
}

// Bytes libjpeg holds for a progressive JPEG, which it keeps whole: every
// component's coefficients, 64 of two bytes a block.
std::size_t coefficient_bytes(const jpeg_decompress_struct& info) {
  std::size_t bytes = 0;
  for (int c = 0; c < info.num_components; ++c)
    bytes += std::size_t{info.comp_info[c].width_in_blocks} * info.comp_info[c].height_in_blocks *
             64 * sizeof(JCOEF);
  return bytes;
}

// Decodes a JPEG as gray a row at a time, scaled down by libjpeg and then
// reduced to fit within `most` pixels both ways (image_bands.h); a
// progressive one, which libjpeg decodes whole, only when it fits in the
// image memory. False with the reason logged.
bool read_jpeg(pappl_job_t* job, std::FILE* file, std::size_t most, gray_pixels* out) {
  jpeg_decompress_struct info{};
  jpeg_failure failure{};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = jpeg_fail;
  struct rows_read {
    std::vector<unsigned char> row;
    image_reduction reduction;
  };
  const auto work = std::make_unique<rows_read>();
  volatile bool ok = false;
  if (setjmp(failure.back) == 0) {
    jpeg_create_decompress(&info);
    // What libjpeg may take for itself, past which it fails.
    info.mem->max_memory_to_use = static_cast<long>(image_memory_budget);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (too_large(job, "JPEG", info.image_width, info.image_height)) {
      // refused, with the reason
    } else if (jpeg_has_multiple_scans(&info) && coefficient_bytes(info) > image_memory_budget) {
      refuse_memory(job, "JPEG", "progressive", info.image_width, info.image_height);
    } else {
      info.out_color_space = JCS_GRAYSCALE;
      info.quantize_colors = FALSE;
      // libjpeg's own scaling first, by 1/2, 1/4 or 1/8, within the factor.
      const std::size_t wanted = reduction_factor(info.image_width, info.image_height, most);
      unsigned denominator = 1;
      while (denominator < 8 && denominator * 2 <= wanted) denominator *= 2;
      info.scale_num = 1;
      info.scale_denom = denominator;
      jpeg_calc_output_dimensions(&info);
      image_reduction& r = work->reduction;
      start_reduction(r, info.output_width, info.output_height,
                      reduction_factor(info.output_width, info.output_height, most));
      work->row.resize(info.output_width);
      jpeg_start_decompress(&info);
      while (info.output_scanline < info.output_height) {
        JSAMPROW row = work->row.data();
        if (jpeg_read_scanlines(&info, &row, 1) == 1) add_row(r, row);
      }
      int dpi_x = 0, dpi_y = 0;
      if (info.density_unit == 1) {  // dots an inch
        dpi_x = info.X_density;
        dpi_y = info.Y_density;
      } else if (info.density_unit == 2) {  // dots a centimetre
        dpi_x = info.X_density * 254 / 100;
        dpi_y = info.Y_density * 254 / 100;
      }
      take_reduced(r, info.image_width, dpi_x, dpi_y, out);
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

using image_reader = bool (*)(pappl_job_t* job, std::FILE* file, std::size_t most,
                              gray_pixels* out);

// Decodes the job's document onto the page's square dots and prints it.
bool print_image(pappl_job_t* job, pappl_device_t* device, const char* kind, image_reader read,
                 bool smoothing) {
  file_ptr file = open_document(job, kind);
  if (!file) return false;
  pappl_pr_options_t* options = papplJobCreatePrintOptions(job, 1, false);
  if (!options) return false;
  square_page_grid(options);
  // No image needs more pixels than the page has dots, whichever way it
  // is turned.
  const std::size_t most = std::max(options->header.cupsWidth, options->header.cupsHeight);
  gray_pixels image;
  bool ok = read(job, file.get(), most, &image);
  file.reset();
  if (ok) ok = print_gray(job, device, options, image, kind, smoothing);
  papplJobDeletePrintOptions(options);
  return ok;
}

}  // namespace

void square_page_grid(pappl_pr_options_t* options) {
  cups_page_header2_t& h = options->header;
  const unsigned dpi = std::max(h.HWResolution[0], h.HWResolution[1]);
  if (h.HWResolution[0] == dpi && h.HWResolution[1] == dpi) return;
  const auto dots = [dpi](int hundredths_mm) {
    return static_cast<unsigned>(static_cast<long>(hundredths_mm) * dpi / 2540);
  };
  options->printer_resolution[0] = options->printer_resolution[1] = static_cast<int>(dpi);
  h.HWResolution[0] = h.HWResolution[1] = dpi;
  h.cupsWidth = dots(options->media.size_width);
  h.cupsHeight = dots(options->media.size_length);
  h.cupsBytesPerLine = (h.cupsWidth * h.cupsBitsPerPixel + 7) / 8;
  h.cupsInteger[CUPS_RASTER_PWG_ImageBoxLeft] = dots(options->media.left_margin);
  h.cupsInteger[CUPS_RASTER_PWG_ImageBoxTop] = h.cupsHeight - dots(options->media.top_margin);
  h.cupsInteger[CUPS_RASTER_PWG_ImageBoxRight] = h.cupsWidth - dots(options->media.right_margin);
  h.cupsInteger[CUPS_RASTER_PWG_ImageBoxBottom] = dots(options->media.bottom_margin);
}

bool print_png(pappl_job_t* job, pappl_device_t* device, void*) {
  // Sharp pixels, as PAPPL prints PNG: screenshots and drawings.
  return print_image(job, device, "PNG", read_png, false);
}

bool print_jpeg(pappl_job_t* job, pappl_device_t* device, void*) {
  // Photographs: smoothed between pixels, as PAPPL prints JPEG.
  return print_image(job, device, "JPEG", read_jpeg, true);
}

}  // namespace qv::printer_app
