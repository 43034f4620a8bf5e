// SPDX-License-Identifier: Apache-2.0
// Draws the printer application's printer icon, a dot-matrix printer with
// a sheet of continuous paper (its feed holes along both edges) coming out
// of it, as PNG images of 48, 128 and 512 pixels square, and writes them as
// C++ arrays for the program: make_printer_icons OUTPUT.inc. Run at build
// time; the drawing is a few shapes, each pixel sampled 4 x 4 times.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns a drawing described in unit-square coordinates into PNG bytes, printed as C++ array
// source. For each size, draw averages samples of colour_at into RGBA pixels, and encode has
// libpng pass the compressed image to append, which collects it in memory. main gathers the text
// of all sizes before it opens the output, so a failed encoding leaves an existing file untouched.
struct rgba {
  double r, g, b, a;  // 0..1, not premultiplied
};

constexpr rgba clear{0, 0, 0, 0};
constexpr rgba sheet{0.98, 0.98, 0.97, 1};
constexpr rgba sheet_edge{0.62, 0.66, 0.70, 1};
constexpr rgba ink{0.55, 0.60, 0.66, 1};
constexpr rgba body{0.29, 0.33, 0.38, 1};
constexpr rgba body_top{0.38, 0.43, 0.48, 1};
constexpr rgba slot{0.13, 0.16, 0.18, 1};
constexpr rgba light{0.24, 0.78, 0.35, 1};

// The left and top edges belong to the rectangle, the right and bottom ones do not.
bool in_rect(double x, double y, double x0, double y0, double x1, double y1) {
  return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// Measures the distance to the nearest point of the rectangle shrunk by r; along the straight
// sides that distance never exceeds r, so only the corners are cut. For the printer body, point
// (0.07, 0.37) has its nearest point at (0.13, 0.43): 0.0072 is more than 0.0049, so it lies
// outside.
bool in_rounded(double x, double y, double x0, double y0, double x1, double y1, double r) {
  if (!in_rect(x, y, x0, y0, x1, y1)) return false;
  const double cx = x < x0 + r ? x0 + r : (x > x1 - r ? x1 - r : x);
  const double cy = y < y0 + r ? y0 + r : (y > y1 - r ? y1 - r : y);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool in_circle(double x, double y, double cx, double cy, double r) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// A sheet with its edge, lines of text and the feed holes of continuous
// paper.
bool on_sheet(double x, double y, double x0, double y0, double x1, double y1, rgba* out) {
  // A point off the sheet leaves *out unset, so callers may read it only after a true result.
  if (!in_rect(x, y, x0, y0, x1, y1)) return false;
  const double edge = 0.012;
  if (!in_rect(x, y, x0 + edge, y0 + edge, x1 - edge, y1 - edge)) {
    *out = sheet_edge;
    return true;
  }
  // The first match wins, so the holes are tested before the text and the plain paper.
  for (double hy = y0 + 0.04; hy < y1 - 0.02; hy += 0.06) {
    if (in_circle(x, y, x0 + 0.04, hy, 0.014) || in_circle(x, y, x1 - 0.04, hy, 0.014)) {
      *out = sheet_edge;
      return true;
    }
  }
  const double left = x0 + 0.09, right = x1 - 0.09;
  int line = 0;
  // A line is drawn only if its full height fits above the bottom margin. The printed form, from
  // 0.63 to 0.96, gets five, starting at 0.69.
  for (double ly = y0 + 0.06; ly + 0.024 < y1 - 0.02; ly += 0.055, ++line) {
    // Every third line stops at 60% of the width, like the end of a paragraph.
    const double end = line % 3 == 2 ? left + (right - left) * 0.6 : right;
    if (in_rect(x, y, left, ly, end, ly + 0.024)) {
      *out = ink;
      return true;
    }
  }
  *out = sheet;
  return true;
}

// The colour at a point of the unit square, the shapes laid over each
// other from the back.
rgba colour_at(double x, double y) {
  rgba c = clear;
  rgba s;
  if (on_sheet(x, y, 0.26, 0.06, 0.74, 0.44, &s)) c = s;  // paper going in
  // The body starts at 0.36 and hides the lower end of the back sheet, which reaches 0.44. Slot
  // and light are tested only inside the body.
  if (in_rounded(x, y, 0.06, 0.36, 0.94, 0.80, 0.07)) {
    c = y < 0.47 ? body_top : body;
    if (in_rect(x, y, 0.17, 0.60, 0.83, 0.655)) c = slot;
    if (in_circle(x, y, 0.83, 0.43, 0.032)) c = light;
  }
  // Laid last, with its top edge at 0.63 inside the slot (0.60 to 0.655), so that the form seems
  // to come out of it.
  if (on_sheet(x, y, 0.22, 0.63, 0.78, 0.96, &s)) c = s;  // the printed form
  return c;
}

std::vector<uint8_t> draw(int size) {
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
  constexpr int n = 4;
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          // Samples sit at the centres of a 4 x 4 grid within the pixel; at size 48 the first is
          // at 0.125 / 48.
          const rgba c = colour_at((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size);
          // Weighting by alpha keeps transparent samples from darkening the edges. With 4 of 16
          // samples on the body, red sums to 1.16, and 1.16 / 4 gives back 0.29, while alpha
          // becomes 0.25.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      uint8_t* p = &pixels[(static_cast<size_t>(py) * size + px) * 4];
      auto byte = [](double v) { return static_cast<uint8_t>(std::lround(v * 255)); };
      // A pixel with no opaque sample has a zero weight, which must not be divided by.
      p[0] = a > 0 ? byte(r / a) : 0;
      p[1] = a > 0 ? byte(g / a) : 0;
      p[2] = a > 0 ? byte(b / a) : 0;
      p[3] = byte(a / (n * n));
    }
  }
  return pixels;
}

// libpng calls this repeatedly with successive pieces; the pointer it returns is the vector given
// to png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

bool encode(int size, const std::vector<uint8_t>& pixels, std::vector<uint8_t>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error in the calls below jumps back here and ends in the cleanup. The null test comes
  // first because png_jmpbuf needs a valid png.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, out, append, nullptr);
  png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  // Rows go from the top down, each size * 4 bytes with no padding, matching draw's layout.
  for (int y = 0; y < size; ++y)
    png_write_row(png, const_cast<png_bytep>(&pixels[static_cast<size_t>(y) * size * 4]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_printer_icons OUTPUT.inc\n");
    return 2;
  }
  std::string text =
      "// Made by tools/make_printer_icons.cc at build time: the printer icon\n"
      "// as PNG images of 48, 128 and 512 pixels.\n";
  for (const int size : {48, 128, 512}) {
    std::vector<uint8_t> png;
    if (!encode(size, draw(size), &png)) {
      std::fprintf(stderr, "make_printer_icons: the %d-pixel image could not be made\n", size);
      return 1;
    }
    text += "inline constexpr unsigned char printer_icon_" + std::to_string(size) + "[] = {";
    for (size_t i = 0; i < png.size(); ++i) {
      // Breaks the line before every sixteenth value, the first included.
      text += (i % 16 == 0 ? "\n   " : "") + (" " + std::to_string(png[i]) + ",");
    }
    text += "\n};\n";
  }
  FILE* f = std::fopen(argv[1], "w");
  // fclose is checked too, since buffered bytes may fail to reach the disk only then.
  if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_printer_icons: %s could not be written\n", argv[1]);
    return 1;
  }
  return 0;
}
