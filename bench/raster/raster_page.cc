// SPDX-License-Identifier: Apache-2.0
// Page images on the LaserJet the way the printer application prints them
// (graphics/raster_printer.h), outside the server, so that their cost can
// stand beside other programs' from the same pages:
//   quivan_raster_page pwg IN.pwg OUT.pcl      every page of a PWG or CUPS raster stream
//   quivan_raster_page read IN.pwg            the stream's pages read, no more
//   quivan_raster_page cups-read IN.pwg       the same through libcups
//   quivan_raster_page png IN.png OUT.pcl      a PNG of 300 dpi, decoded to gray, one page
//   quivan_raster_page make-pwg IN.png N OUT   the PNG as N pages of 8-bit gray PWG raster
//   quivan_raster_page make-dithered IN.png N OUT
//                                              the PNG dithered by the same matrix, as N
//                                              pages of 1-bit CUPS raster (black is 1)
//   quivan_raster_page make-plain-pcl IN.png N OUT
//                                              the PNG dithered, as N LaserJet pages of
//                                              uncompressed raster rows
//   quivan_raster_page make-picture OUT.png OUT.pdf GRAIN
//                                              a photograph-like gray page at 300 dpi
//                                              (a pale sky, gradients, shapes and GRAIN levels of
//                                              noise, 0 to 15, inside white margins of
//                                              a quarter inch), and the PNG's own
//                                              compressed rows as a PDF page's one
//                                              image (Flate with the PNG predictors)
// The dither matrix is the 16 x 16 Bayer matrix; the sheet is Letter. The
// printing modes end by writing to standard error the CPU time spent in the
// graphics' calls ("graphics: N ms"), the rest being the reading of the
// input and the writing of the output.
#include <cups/raster.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "graphics/cups_pixels.h"
#include "graphics/raster_printer.h"
#include "raster/raster_stream.h"

namespace {

namespace g = qv::graphics;

struct gray_picture {
  std::size_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // 0 black to 255 white
};

// CPU time of this thread in the graphics' calls.
struct graphics_clock {
  double ns = 0;
  timespec started{};
  void start() { clock_gettime(CLOCK_THREAD_CPUTIME_ID, &started); }
  void stop() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    ns += static_cast<double>(now.tv_sec - started.tv_sec) * 1e9 +
          static_cast<double>(now.tv_nsec - started.tv_nsec);
  }
  ~graphics_clock() { std::fprintf(stderr, "graphics: %.3f ms\n", ns / 1e6); }
};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "quivan_raster_page: %s\n", why.c_str());
  std::exit(1);
}

void bayer(g::dither_matrix& m) {
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      int v = 0;
      for (int bit = 0; bit < 4; ++bit) {
        const int x = (c >> bit) & 1, y = (r >> bit) & 1;
        v |= ((x ^ y) << (2 * (3 - bit) + 1)) | (y << (2 * (3 - bit)));
      }
      m[r][c] = static_cast<std::uint8_t>(v);
    }
}

// Decodes as image_filter.cc does: expanded, 16 bits scaled, colour to gray.
gray_picture read_png(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) fail(std::string("cannot open ") + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) fail("bad PNG");
  png_init_io(png, f);
  png_read_info(png, info);
  gray_picture out;
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_strip_alpha(png);
  if (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR)
    png_set_rgb_to_gray_fixed(png, PNG_ERROR_ACTION_NONE, -1, -1);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != out.width) fail("not 8-bit gray after decoding");
  out.pixels.resize(out.width * out.height);
  std::vector<png_bytep> rows(out.height);
  for (std::size_t y = 0; y < out.height; ++y) rows[y] = out.pixels.data() + y * out.width;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return out;
}

void write_all(std::FILE* f, const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) fail("write failed");
}

// One line of a page through the graphics, their time on `clock`, the
// bytes written out in pieces of 64 KiB or more.
void print_line(g::raster_printer& p, const std::uint8_t* line, graphics_clock& clock,
                std::string& bytes, std::FILE* out) {
  clock.start();
  g::raster_page_line(p, line, bytes);
  clock.stop();
  if (bytes.size() >= 65536) {
    write_all(out, bytes);
    bytes.clear();
  }
}

// The stream's pages are read as the printer application reads them, by
// the program's own reader.
int print_pwg(const char* in, const char* out_path) {
  int fd = open(in, O_RDONLY);
  if (fd < 0) fail(std::string("cannot open ") + in);
  qv::raster::raster_stream ras;
  std::FILE* out = std::fopen(out_path, "wb");
  if (!qv::raster::open_raster_stream(ras, qv::raster::read_fd, &fd) || !out)
    fail("cannot open the stream or the output");
  g::dither_matrix dither;
  bayer(dither);
  graphics_clock clock;
  g::raster_printer p;
  std::string bytes;
  g::raster_job_start(p, qv::family_id::hp, {8.5, 11}, bytes);
  cups_page_header2_t h;
  while (qv::raster::read_page_header(ras, &h)) {
    g::page_image image;
    if (!g::pixel_format_of(h, &image.format)) fail("pixel format not taken");
    image.width = h.cupsWidth;
    image.height = h.cupsHeight;
    image.dpi_x = static_cast<int>(h.HWResolution[0]);
    image.dpi_y = static_cast<int>(h.HWResolution[1]);
    g::raster_page_start(p, image, dither, bytes);
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
      const std::uint8_t* line = qv::raster::read_line(ras);
      if (!line) fail("short page");
      print_line(p, line, clock, bytes, out);
    }
    g::raster_page_end(p, bytes);
  }
  g::raster_job_end(p, bytes);
  write_all(out, bytes);
  close(fd);
  return std::fclose(out) == 0 ? 0 : 1;
}

int read_pwg(const char* in) {
  int fd = open(in, O_RDONLY);
  qv::raster::raster_stream ras;
  if (fd < 0 || !qv::raster::open_raster_stream(ras, qv::raster::read_fd, &fd))
    fail(std::string("cannot open ") + in);
  cups_page_header2_t h;
  unsigned sum = 0;
  while (qv::raster::read_page_header(ras, &h)) {
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
      const std::uint8_t* line = qv::raster::read_line(ras);
      if (!line) fail("short page");
      sum += line[y % h.cupsBytesPerLine];
    }
  }
  close(fd);
  return sum == 1 ? 3 : 0;  // the lines are used
}

int cups_read_pwg(const char* in) {
  const int fd = open(in, O_RDONLY);
  cups_raster_t* ras = fd < 0 ? nullptr : cupsRasterOpen(fd, CUPS_RASTER_READ);
  if (!ras) fail(std::string("cannot open ") + in);
  cups_page_header2_t h;
  std::vector<std::uint8_t> line;
  unsigned sum = 0;
  while (cupsRasterReadHeader2(ras, &h)) {
    line.resize(h.cupsBytesPerLine);
    for (unsigned y = 0; y < h.cupsHeight; ++y) {
      if (cupsRasterReadPixels(ras, line.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine)
        fail("short page");
      sum += line[y % line.size()];
    }
  }
  cupsRasterClose(ras);
  close(fd);
  return sum == 1 ? 3 : 0;  // the lines are used
}

int print_png(const char* in, const char* out_path) {
  const gray_picture pic = read_png(in);
  std::FILE* out = std::fopen(out_path, "wb");
  if (!out) fail("cannot open the output");
  g::dither_matrix dither;
  bayer(dither);
  graphics_clock clock;
  g::raster_printer p;
  std::string bytes;
  g::raster_job_start(p, qv::family_id::hp, {8.5, 11}, bytes);
  g::raster_page_start(p, {g::pixel_format::gray_8, pic.width, pic.height, 300, 300}, dither,
                       bytes);
  for (std::size_t y = 0; y < pic.height; ++y) {
    print_line(p, pic.pixels.data() + y * pic.width, clock, bytes, out);
  }
  g::raster_page_end(p, bytes);
  g::raster_job_end(p, bytes);
  write_all(out, bytes);
  return std::fclose(out) == 0 ? 0 : 1;
}

int make_raster(const char* in, int pages, const char* out_path, bool dithered) {
  const gray_picture pic = read_png(in);
  const int fd = open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  cups_raster_t* ras =
      fd < 0 ? nullptr : cupsRasterOpen(fd, dithered ? CUPS_RASTER_WRITE : CUPS_RASTER_WRITE_PWG);
  if (!ras) fail("cannot open the output");
  cups_page_header2_t h;
  std::memset(&h, 0, sizeof h);
  std::strcpy(h.MediaClass, "PwgRaster");
  std::strcpy(h.cupsPageSizeName, "na_letter_8.5x11in");
  h.HWResolution[0] = h.HWResolution[1] = 300;
  h.PageSize[0] = 612;
  h.PageSize[1] = 792;
  h.cupsWidth = static_cast<unsigned>(pic.width);
  h.cupsHeight = static_cast<unsigned>(pic.height);
  h.cupsBitsPerColor = dithered ? 1 : 8;
  h.cupsBitsPerPixel = dithered ? 1 : 8;
  h.cupsBytesPerLine = dithered ? (h.cupsWidth + 7) / 8 : h.cupsWidth;
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.cupsColorSpace = dithered ? CUPS_CSPACE_K : CUPS_CSPACE_SW;
  h.cupsNumColors = 1;
  h.NumCopies = 1;
  h.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = static_cast<unsigned>(pages);
  g::dither_matrix dither;
  bayer(dither);
  std::vector<std::uint8_t> line(h.cupsBytesPerLine);
  for (int page = 0; page < pages; ++page) {
    if (!cupsRasterWriteHeader2(ras, &h)) fail("header not written");
    for (std::size_t y = 0; y < pic.height; ++y) {
      const std::uint8_t* gray = pic.pixels.data() + y * pic.width;
      if (dithered) {
        std::fill(line.begin(), line.end(), std::uint8_t{0});
        for (std::size_t x = 0; x < pic.width; ++x) {
          const unsigned dark = 255u - gray[x];
          if (dark > dither[y & 15][x & 15] || dark >= 255)
            line[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
      } else {
        std::memcpy(line.data(), gray, pic.width);
      }
      if (cupsRasterWritePixels(ras, line.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine)
        fail("pixels not written");
    }
  }
  cupsRasterClose(ras);
  return close(fd) == 0 ? 0 : 1;
}

int make_plain_pcl(const char* in, int pages, const char* out_path) {
  const gray_picture pic = read_png(in);
  std::FILE* out = std::fopen(out_path, "wb");
  if (!out) fail("cannot open the output");
  g::dither_matrix dither;
  bayer(dither);
  const std::size_t width = std::min<std::size_t>(pic.width, 2400);
  const std::size_t row_bytes = (width + 7) / 8;
  std::string bytes =
      "\x1b"
      "E";
  std::vector<char> row(row_bytes);
  for (int page = 0; page < pages; ++page) {
    bytes += "\x1b*t300R\x1b*p0x0Y\x1b*r1A";
    for (std::size_t y = 0; y < pic.height; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (std::size_t x = 0; x < width; ++x) {
        const unsigned dark = 255u - pic.pixels[y * pic.width + x];
        if (dark > dither[y & 15][x & 15] || dark >= 255)
          row[x / 8] = static_cast<char>(row[x / 8] | (0x80u >> (x % 8)));
      }
      bytes += "\x1b*b" + std::to_string(row_bytes) + "W";
      bytes.append(row.data(), row.size());
    }
    bytes += "\x1b*rB\f";
  }
  bytes +=
      "\x1b"
      "E";
  write_all(out, bytes);
  return std::fclose(out) == 0 ? 0 : 1;
}

int make_picture(const char* png_path, const char* pdf_path, int grain) {
  gray_picture pic;
  pic.width = 2550;
  pic.height = 3300;
  pic.pixels.resize(pic.width * pic.height);
  std::uint32_t seed = 12345;
  for (std::size_t y = 0; y < pic.height; ++y)
    for (std::size_t x = 0; x < pic.width; ++x) {
      const double fx = static_cast<double>(x), fy = static_cast<double>(y);
      double v = 140 + 70 * std::sin(fx / 157) * std::cos(fy / 211) +
                 45 * std::cos(std::hypot(fx - 900, fy - 1400) / 90);
      if (fy < 1100) v = 250 - fy / 110 + 3 * std::sin(fx / 60);  // a pale sky across the top
      if (std::hypot(fx - 1700, fy - 2300) < 500) v = 0.55 * v;   // a darker disc
      if (x > 300 && x < 700 && y > 2600 && y < 3000) v = 250;    // a bright patch
      seed = seed * 1664525u + 1013904223u;
      v += static_cast<double>(seed >> 28) * grain / 15.0 - grain / 2.0;  // grain
      pic.pixels[y * pic.width + x] = static_cast<std::uint8_t>(std::fmin(255, std::fmax(0, v)));
    }
  std::FILE* f = std::fopen(png_path, "wb");
  if (!f) fail("cannot write the PNG");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) fail("PNG not written");
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width), static_cast<png_uint_32>(pic.height),
               8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);  // 300 dpi
  png_write_info(png, info);
  for (std::size_t y = 0; y < pic.height; ++y)
    png_write_row(png, pic.pixels.data() + y * pic.width);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);

  // The PDF's image is the PNG's own compressed data, its rows filtered as
  // the PNG's are (Flate with the PNG predictors): a reader inflates and
  // unfilters it as a PNG decoder does.
  std::string png_bytes;
  {
    std::FILE* in = std::fopen(png_path, "rb");
    if (!in) fail("cannot read the PNG back");
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) png_bytes.append(buf, n);
    std::fclose(in);
  }
  std::string idat;
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(png_bytes[i]));
  };
  for (std::size_t at = 8; at + 12 <= png_bytes.size();) {
    const std::size_t length =
        byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if (png_bytes.compare(at + 4, 4, "IDAT") == 0) idat.append(png_bytes, at + 8, length);
    at += 12 + length;
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> at;
  const auto object = [&](const std::string& body) {
    at.push_back(pdf.size());
    pdf += std::to_string(at.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  const std::string content = "q 612 0 0 792 0 0 cm /Im0 Do Q\n";
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  object(
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 5 0 R "
      ">> >> /Contents 4 0 R >>");
  object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(pic.width) + " /Height " +
         std::to_string(pic.height) +
         " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << "
         "/Predictor 15 /Colors 1 /BitsPerComponent 8 /Columns " +
         std::to_string(pic.width) + " >> /Length " + std::to_string(idat.size()) +
         " >>\nstream\n" + idat + "\nendstream");
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(at.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : at) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(at.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::FILE* out = std::fopen(pdf_path, "wb");
  if (!out) fail("cannot write the PDF");
  write_all(out, pdf);
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "pwg" && argc == 4) return print_pwg(argv[2], argv[3]);
  if (mode == "read" && argc == 3) return read_pwg(argv[2]);
  if (mode == "cups-read" && argc == 3) return cups_read_pwg(argv[2]);
  if (mode == "png" && argc == 4) return print_png(argv[2], argv[3]);
  if ((mode == "make-pwg" || mode == "make-dithered") && argc == 5)
    return make_raster(argv[2], std::atoi(argv[3]), argv[4], mode == "make-dithered");
  if (mode == "make-plain-pcl" && argc == 5)
    return make_plain_pcl(argv[2], std::atoi(argv[3]), argv[4]);
  if (mode == "make-picture" && argc == 5)
    return make_picture(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "make-plain-pcl" && argc == 5)
    return make_plain_pcl(argv[2], std::atoi(argv[3]), argv[4]);
  if (mode == "make-picture" && argc == 5)
    return make_picture(argv[2], argv[3], std::atoi(argv[4]));
  std::fprintf(
      stderr,
      "usage: quivan_raster_page pwg|png IN OUT | read|cups-read IN.pwg | make-pwg|make-dithered "
      "IN.png PAGES OUT |\n"
      "       make-plain-pcl IN.png PAGES OUT | make-picture OUT.png OUT.pdf GRAIN\n");
  return 2;
}
