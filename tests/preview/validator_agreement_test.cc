// SPDX-License-Identifier: Apache-2.0
// The preview's dots against independent interpreters of the same bytes:
// GhostPCL for PCL raster, PrinterToPDF for ESC/P and Proprinter bit
// images. Each family prints the frame-and-bars picture through its own
// bit-image language, black only and with dithered gray patches (and PCL
// once more with every row uncompressed); the
// preview's PNG and the interpreter's are sampled at the centre of every
// dot of the family's grid, and every black dot of one must have a black
// dot within one dot in the other.
//
// The interpreters are no part of the build: the tests run when GPCL6,
// PRINTERTOPDF and PRINTERTOPDF_FONT name them (as the validators script
// prints them) and pdftoppm is installed, and are skipped otherwise.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/pcl_raster.h"
#include "support.h"
#include "support/frame_picture.h"

namespace qv::preview::testing {
namespace {

std::string program_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string dir = rest.substr(0, colon);
    if (!dir.empty() && file_exists(dir + "/" + name)) return dir + "/" + name;
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  return {};
}

// Black or not at the centre of every dot of a grid of dpi_x by dpi_y on
// an 8.5 by 11 inch sheet, from a PNG of `png_dpi`.
struct dot_grid {
  int width = 0, height = 0;
  std::vector<char> black;
  bool at(int c, int r) const {
    return c >= 0 && r >= 0 && c < width && r < height && black[r * width + c];
  }
};

dot_grid sample(const std::string& png, double png_dpi, int dpi_x, int dpi_y) {
  dot_grid g;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    ADD_FAILURE() << "cannot read " << png;
    cairo_surface_destroy(s);
    return g;
  }
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const cairo_format_t format = cairo_image_surface_get_format(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  g.width = static_cast<int>(8.5 * dpi_x);
  g.height = 11 * dpi_y;
  g.black.assign(static_cast<std::size_t>(g.width) * g.height, 0);
  for (int r = 0; r < g.height; ++r)
    for (int c = 0; c < g.width; ++c) {
      const int x = static_cast<int>((c + 0.5) / dpi_x * png_dpi);
      const int y = static_cast<int>((r + 0.5) / dpi_y * png_dpi);
      if (x >= w || y >= h) continue;
      const unsigned char* row = data + static_cast<std::size_t>(y) * stride;
      int level;
      if (format == CAIRO_FORMAT_A8) {
        level = row[x];
      } else {
        const unsigned v = reinterpret_cast<const unsigned*>(row)[x];
        level = static_cast<int>(((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255)) / 3;
      }
      g.black[static_cast<std::size_t>(r) * g.width + c] = level < 128;
    }
  cairo_surface_destroy(s);
  return g;
}

struct agreement {
  long dots_a = 0, dots_b = 0, both = 0;  // black dots of each, and of both at the same place
  long a_alone = 0, b_alone = 0;          // black with no black within one dot in the other
};

agreement compare(const dot_grid& a, const dot_grid& b) {
  auto near = [](const dot_grid& g, int c, int r) {
    for (int y = r - 1; y <= r + 1; ++y)
      for (int x = c - 1; x <= c + 1; ++x)
        if (g.at(x, y)) return true;
    return false;
  };
  agreement out;
  for (int r = 0; r < a.height; ++r)
    for (int c = 0; c < a.width; ++c) {
      const bool in_a = a.at(c, r), in_b = b.at(c, r);
      out.dots_a += in_a;
      out.dots_b += in_b;
      out.both += in_a && in_b;
      if (in_a && !in_b && !near(b, c, r)) ++out.a_alone;
      if (in_b && !in_a && !near(a, c, r)) ++out.b_alone;
    }
  return out;
}

void expect_agreement(const std::string& what, const dot_grid& preview, const dot_grid& other) {
  const agreement a = compare(preview, other);
  std::printf("%s: preview %ld dots, interpreter %ld, same place %ld, beyond one dot %ld + %ld\n",
              what.c_str(), a.dots_a, a.dots_b, a.both, a.a_alone, a.b_alone);
  EXPECT_GT(a.dots_a, 10000) << what;
  EXPECT_EQ(a.a_alone, 0) << what << ": preview dots the interpreter has not near";
  EXPECT_EQ(a.b_alone, 0) << what << ": interpreter dots the preview has not near";
}

std::string preview_png(const scratch_dir& dir, const std::string& stream_path, int dpi) {
  const process_result r =
      run_process({QV_PREVIEW_BINARY, "--png=" + dir.path, "--dpi=" + std::to_string(dpi), "-o",
                   dir.file("preview.pdf"), stream_path},
                  {}, dir.path);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return dir.file("preview-001.png");
}

// The picture's PCL with every row uncompressed (mode 0), blank rows sent too.
std::string pcl_mode0_picture() {
  const auto lines = qv::test::dot_lines(
      qv::test::gray_picture(8.5, 11, graphics::pcl_dpi, graphics::pcl_dpi, false));
  const graphics::pcl_sheet& sheet = graphics::pcl_letter;
  std::string out;
  graphics::pcl_job_start(sheet, out);
  out += "\x1b*t300R\x1b*p0x0Y\x1b*r1A\x1b*b0M";
  std::vector<std::uint8_t> row(static_cast<std::size_t>(sheet.width) / 8);
  for (const auto& line : lines) {
    for (std::size_t b = 0; b < row.size(); ++b) {
      row[b] = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const std::size_t dot = sheet.offset + b * 8 + bit;
        if (line[dot / 8] & (0x80u >> (dot % 8))) row[b] |= static_cast<std::uint8_t>(0x80u >> bit);
      }
    }
    out += "\x1b*b" + std::to_string(row.size()) + "W";
    out.append(row.begin(), row.end());
  }
  out +=
      "\x1b*rB\f\x1b"
      "E";
  return out;
}

TEST(ValidatorAgreement, PclRasterAsGhostPclPrintsIt) {
  const char* gpcl6 = file_named_by("GPCL6");
  if (!gpcl6) GTEST_SKIP() << "GPCL6 does not name GhostPCL's gpcl6";
  const std::pair<const char*, std::string> streams[] = {
      {"modes 2 and 3", qv::test::picture_stream(family_id::hp, {8.5, 11})},
      {"dithered gray", qv::test::picture_stream(family_id::hp, {8.5, 11}, true)},
      {"mode 0", pcl_mode0_picture()},
  };
  for (const auto& [name, stream] : streams) {
    SCOPED_TRACE(name);
    scratch_dir dir;
    write_file(dir.file("stream.prn"), stream);
    const process_result r =
        run_process({gpcl6, "-dNOPAUSE", "-dQUIET", "-sDEVICE=pnggray", "-r300", "-o",
                     dir.file("gpcl6.png"), dir.file("stream.prn")},
                    {}, dir.path);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    expect_agreement(std::string("PCL, ") + name,
                     sample(preview_png(dir, dir.file("stream.prn"), 300), 300, 300, 300),
                     sample(dir.file("gpcl6.png"), 300, 300, 300));
  }
}

TEST(ValidatorAgreement, DotMatrixBitImagesAsPrinterToPdfPrintsThem) {
  const char* p2p = file_named_by("PRINTERTOPDF");
  const char* font = file_named_by("PRINTERTOPDF_FONT");
  const std::string pdftoppm = program_on_path("pdftoppm");
  if (!p2p || !font || pdftoppm.empty())
    GTEST_SKIP() << "PRINTERTOPDF, PRINTERTOPDF_FONT or pdftoppm missing";
  for (auto [fam, gray] : {std::pair{family_id::epson, false},
                           {family_id::epson, true},
                           {family_id::ibm, false},
                           {family_id::ibm, true}}) {
    const bool ibm = fam == family_id::ibm;
    const std::string what =
        std::string(ibm ? "Proprinter" : "ESC/P") + (gray ? ", dithered gray" : "");
    SCOPED_TRACE(what);
    scratch_dir dir;
    write_file(dir.file("stream.prn"), qv::test::picture_stream(fam, {8.5, 11}, gray));
    std::vector<std::string> args{p2p, "-o", dir.file("p2p"), "-f", font, "-9"};
    if (ibm) args.push_back("-I");
    for (const char* a : {"-q", "-p", "215.91,279.42", "-m", "0,12.7,0,0"}) args.push_back(a);
    args.push_back(dir.file("stream.prn"));
    const process_result r = run_process(args, {}, dir.path);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_TRUE(file_exists(dir.file("p2p/pdf/page1.pdf")));
    EXPECT_FALSE(file_exists(dir.file("p2p/pdf/page2.pdf")));
    const process_result png = run_process({pdftoppm, "-r", "360", "-gray", "-png", "-singlefile",
                                            dir.file("p2p/pdf/page1.pdf"), dir.file("p2p")},
                                           {}, dir.path);
    ASSERT_EQ(png.exit_code, 0) << png.err;
    expect_agreement(what, sample(preview_png(dir, dir.file("stream.prn"), 360), 360, 120, 72),
                     sample(dir.file("p2p.png"), 360, 120, 72));
  }
}

}  // namespace
}  // namespace qv::preview::testing
