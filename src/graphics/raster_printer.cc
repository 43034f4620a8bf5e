// SPDX-License-Identifier: Apache-2.0
#include "graphics/raster_printer.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::graphics {

namespace {

// The first pixel of dot `d` when `dots` dots stand for `pixels` pixels of
// `from` to `to` an inch: pixel d * from / to, the rows and columns of an
// image at a finer resolution shared out among the dots.
std::size_t first_pixel(std::size_t d, int from, int to) {
  return d * static_cast<std::size_t>(from) / static_cast<std::size_t>(to);
}

// A dot's average is its pixels' total times the inverse of their count,
// shifted down: (total * ceil(2^48 / n)) >> 48 is total / n rounded down
// for every total up to 255 n while 255 n (n - 1) < 2^48, that is for
// counts below 2^20. A wider span (an image of over a million pixels a
// dot) keeps 0 and is divided.
constexpr int inverse_shift = 48;
constexpr std::size_t max_inverted_count = std::size_t{1} << 20;

std::uint64_t inverse_of(std::size_t count) {
  if (count >= max_inverted_count) return 0;
  return ((std::uint64_t{1} << inverse_shift) + count - 1) / count;
}

// The darkness of the line's first n pixels, 0 white to 255 black.
void pixel_darkness(pixel_format format, const std::uint8_t* line, std::size_t n,
                    std::uint8_t* dark) {
  switch (format) {
    case pixel_format::black_1:
    case pixel_format::white_1: {
      const unsigned flip = format == pixel_format::white_1 ? 0xFFu : 0u;
      for (std::size_t x = 0; x < n; ++x)
        dark[x] = (((line[x / 8] ^ flip) >> (7 - x % 8)) & 1u) ? 255 : 0;
      return;
    }
    case pixel_format::black_8:
      std::memcpy(dark, line, n);
      return;
    case pixel_format::gray_8: {
      // 255 - v is v with every bit flipped: eight at a time.
      std::size_t x = 0;
      for (; x + 8 <= n; x += 8) {
        std::uint64_t v;
        std::memcpy(&v, line + x, 8);
        v = ~v;
        std::memcpy(dark + x, &v, 8);
      }
      for (; x < n; ++x) dark[x] = static_cast<std::uint8_t>(255 - line[x]);
      return;
    }
    case pixel_format::rgb_24:
      for (std::size_t x = 0; x < n; ++x) {
        const std::uint8_t* q = line + 3 * x;
        dark[x] = static_cast<std::uint8_t>(255 - ((77u * q[0] + 150u * q[1] + 29u * q[2]) >> 8));
      }
      return;
  }
}

// The line's darkness a value per dot: its own pixels where the grids are
// the same, else each dot's span averaged.
void dot_darkness(raster_printer& p, const std::uint8_t* line) {
  const std::size_t w = p.width;
  if (w == 0) return;
  if (p.same_columns) {
    pixel_darkness(p.image.format, line, w, p.darkness.data());
    return;
  }
  const std::uint32_t* start = p.column_start.data();
  pixel_darkness(p.image.format, line, p.pixel_dark.size(), p.pixel_dark.data());
  const std::uint8_t* dark = p.pixel_dark.data();
  std::size_t c = 0;
  // Dots of pixels 2c and 2c + 1 (an image of twice the printer's dots an
  // inch): the pair's total halved, rounded down.
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi16(0xFF);
  for (; c + 16 <= p.pair_columns; c += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dark + 2 * c));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dark + 2 * c + 16));
    const __m128i ha =
        _mm_srli_epi16(_mm_add_epi16(_mm_and_si128(a, low), _mm_srli_epi16(a, 8)), 1);
    const __m128i hb =
        _mm_srli_epi16(_mm_add_epi16(_mm_and_si128(b, low), _mm_srli_epi16(b, 8)), 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p.darkness.data() + c), _mm_packus_epi16(ha, hb));
  }
#endif
  for (; c < p.pair_columns; ++c)
    p.darkness[c] = static_cast<std::uint8_t>((dark[2 * c] + dark[2 * c + 1]) >> 1);
  if (p.single_columns) {
    for (; c < w; ++c) p.darkness[c] = dark[start[c]];
    return;
  }
  for (; c < w; ++c) {
    const std::size_t from = start[c];
    const std::size_t to = std::max(from + 1, std::size_t{start[c + 1]});
    std::uint32_t total = 0;
    for (std::size_t x = from; x < to; ++x) total += dark[x];
    const std::uint64_t inverse = p.column_inverse[c];
    p.darkness[c] = static_cast<std::uint8_t>(inverse ? (total * inverse) >> inverse_shift
                                                      : total / (to - from));
  }
}

// The line's darkness added to the sums of the dots, or put there when
// `first`.
void add_row(std::uint32_t* sum, const std::uint8_t* dark, std::size_t w, bool first) {
  std::size_t c = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; c + 16 <= w; c += 16) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dark + c));
    const __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
    const __m128i q[4] = {_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero),
                          _mm_unpacklo_epi16(hi, zero), _mm_unpackhi_epi16(hi, zero)};
    for (int k = 0; k < 4; ++k) {
      __m128i* to = reinterpret_cast<__m128i*>(sum + c + 4 * k);
      _mm_storeu_si128(to, first ? q[k] : _mm_add_epi32(_mm_loadu_si128(to), q[k]));
    }
  }
#endif
  for (; c < w; ++c) sum[c] = (first ? 0 : sum[c]) + dark[c];
}

// A dot is black when its darkness, rows_summed rows of it added up in
// `value`, is above its threshold or full: when the sum is at least
// min(threshold + 1, 255) times the rows, which is the same test on the
// average rounded down.
struct row_limits {
  std::uint32_t at[16];
};

row_limits limits_of(const std::uint8_t* thresholds, std::uint32_t rows) {
  row_limits l;
  for (int k = 0; k < 16; ++k) l.at[k] = std::min<std::uint32_t>(thresholds[k] + 1u, 255u) * rows;
  return l;
}

// The row of dots of `width`, dot c black when value(c) >= limits at c % 16.
template <class Value>
void dither_row(std::uint8_t* dots, std::size_t width, const row_limits& l, Value value) {
  std::size_t c = 0;
  for (; c + 8 <= width; c += 8) {
    const std::uint32_t* lim = l.at + (c & 8);
    unsigned bits = 0;
    for (std::size_t k = 0; k < 8; ++k) bits = bits << 1 | (value(c + k) >= lim[k] ? 1u : 0u);
    dots[c / 8] = static_cast<std::uint8_t>(bits);
  }
  if (c < width) {
    unsigned bits = 0;
    for (std::size_t k = 0; k < 8; ++k)
      bits = bits << 1 | (c + k < width && value(c + k) >= l.at[(c + k) & 15] ? 1u : 0u);
    dots[c / 8] = static_cast<std::uint8_t>(bits);
  }
}

// A byte's bits in the other order: a mask of compares has the first
// dot in its low bit, a row of dots in the high one.
constexpr std::array<std::uint8_t, 256> reversed_bits = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned v = 0; v < 256; ++v) {
    unsigned r = 0;
    for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1u) << (7 - b);
    t[v] = static_cast<std::uint8_t>(r);
  }
  return t;
}();

// A row's limits as bytes, for lines of 8-bit pixels.
struct row_bounds {
  std::uint8_t at[16];
};

// The limits of a row of one line (1 to 255) as bytes.
row_bounds bounds_of(const row_limits& l) {
  row_bounds b;
  for (int k = 0; k < 16; ++k) b.at[k] = static_cast<std::uint8_t>(l.at[k]);
  return b;
}

// A row of 8-bit pixels on the printer's grid, dithered: with `lighter` a
// dot is black where the pixel is at most the bound at its place (gray, 0
// black), else where it is at least the bound (0 white).
void dither_bytes(std::uint8_t* dots, std::size_t width, const std::uint8_t* line,
                  const row_bounds& bounds, bool lighter) {
  const std::uint8_t* bound = bounds.at;
  std::size_t c = 0;
#if defined(__SSE2__)
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bound));
  for (; c + 16 <= width; c += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + c));
    const __m128i black = _mm_cmpeq_epi8(lighter ? _mm_min_epu8(v, b) : _mm_max_epu8(v, b), v);
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(black));
    dots[c / 8] = reversed_bits[mask & 0xFF];
    dots[c / 8 + 1] = reversed_bits[mask >> 8];
  }
#endif
  for (; c < width; c += 8) {
    unsigned bits = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      const std::size_t x = c + k;
      const bool black =
          x < width && (lighter ? line[x] <= bound[x & 15] : line[x] >= bound[x & 15]);
      bits = bits << 1 | (black ? 1u : 0u);
    }
    dots[c / 8] = static_cast<std::uint8_t>(bits);
  }
}

// The next row of dots from this line alone, to the language.
void put_line_row(raster_printer& p, const std::uint8_t* line, bool have_darkness,
                  std::string& out) {
  const std::size_t w = p.width;
  const row_limits l = limits_of(p.dither[p.row & 15], 1);
  std::uint8_t* dots = p.dots.data();
  const pixel_format f = p.image.format;
  if (p.same_columns && !have_darkness) {
    // The line's pixels are the row's dots: a 1-bit line is the row as it
    // is (0 is never above a threshold, 255 is always black).
    if (f == pixel_format::black_1 || f == pixel_format::white_1) {
      const std::size_t n = (w + 7) / 8;
      if (f == pixel_format::black_1) {
        std::memcpy(dots, line, n);
      } else {
        for (std::size_t b = 0; b < n; ++b) dots[b] = static_cast<std::uint8_t>(~line[b]);
      }
      if (w % 8) dots[n - 1] &= static_cast<std::uint8_t>(0xFF00u >> (w % 8));
    } else if (f == pixel_format::gray_8 || f == pixel_format::black_8) {
      // Black where 255 - gray >= limit, that is gray <= 255 - limit; the
      // limits are 1 to 255.
      const bool gray = f == pixel_format::gray_8;
      row_bounds b = bounds_of(l);
      if (gray)
        for (auto& v : b.at) v = static_cast<std::uint8_t>(255 - v);
      dither_bytes(dots, w, line, b, gray);
    } else {
      dot_darkness(p, line);
      dither_bytes(dots, w, p.darkness.data(), bounds_of(l), false);
    }
  } else {
    dither_bytes(dots, w, p.darkness.data(), bounds_of(l), false);
  }
  p.language->page_line(p.state, dots, out);
  ++p.row;
}

// The next row of dots from the sums of rows_summed lines, to the language.
void put_summed_row(raster_printer& p, std::string& out) {
  const row_limits l = limits_of(p.dither[p.row & 15], p.rows_summed);
  const std::uint32_t* s = p.sum.data();
  std::size_t done = 0;
#if defined(__SSE2__)
  // Sums and limits stay below 2^31 (255 times the lines of a row), so the
  // signed compare of sum > limit - 1 is the test.
  if (p.rows_summed < (1u << 31) / 255) {
    __m128i below[4];
    for (int q = 0; q < 4; ++q)
      below[q] = _mm_setr_epi32(
          static_cast<int>(l.at[4 * q] - 1), static_cast<int>(l.at[4 * q + 1] - 1),
          static_cast<int>(l.at[4 * q + 2] - 1), static_cast<int>(l.at[4 * q + 3] - 1));
    std::uint8_t* dots = p.dots.data();
    for (; done + 16 <= p.width; done += 16) {
      __m128i black[4];
      for (int q = 0; q < 4; ++q)
        black[q] = _mm_cmpgt_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + done + 4 * q)), below[q]);
      const __m128i bytes =
          _mm_packs_epi16(_mm_packs_epi32(black[0], black[1]), _mm_packs_epi32(black[2], black[3]));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(bytes));
      dots[done / 8] = reversed_bits[mask & 0xFF];
      dots[done / 8 + 1] = reversed_bits[mask >> 8];
    }
  }
#endif
  dither_row(p.dots.data() + done / 8, p.width - done, l,
             [s, done](std::size_t c) { return s[done + c]; });
  p.language->page_line(p.state, p.dots.data(), out);
  ++p.row;
}

}  // namespace

std::size_t line_bytes(const page_image& im) {
  switch (im.format) {
    case pixel_format::black_1:
    case pixel_format::white_1:
      return (im.width + 7) / 8;
    case pixel_format::black_8:
    case pixel_format::gray_8:
      return im.width;
    case pixel_format::rgb_24:
      return 3 * im.width;
  }
  return 0;
}

void raster_job_start(raster_printer& p, family_id family, sheet_size sheet, std::string& out) {
  p.language = &raster_language_of(family);
  p.language->job_start(p.state, sheet, out);
}

void raster_page_start(raster_printer& p, const page_image& image, const dither_matrix& dither,
                       std::string& out) {
  const raster_language& lang = *p.language;
  p.image = image;
  std::memcpy(p.dither, dither, sizeof p.dither);
  p.width = std::min(lang.max_width, image.width * lang.dpi_x / image.dpi_x);
  p.height = image.height * lang.dpi_y / image.dpi_y;
  p.column_start.resize(p.width + 1);
  for (std::size_t c = 0; c <= p.width; ++c)
    p.column_start[c] =
        static_cast<std::uint32_t>(std::min(image.width, first_pixel(c, image.dpi_x, lang.dpi_x)));
  p.same_columns = image.dpi_x == lang.dpi_x;
  p.pair_columns = 0;
  p.single_columns = false;
  p.column_inverse.clear();
  std::size_t pixels = 0;  // the pixels a line's dots take, where they are averaged
  if (!p.same_columns) {
    p.column_inverse.resize(p.width);
    std::size_t singles = 0;
    for (std::size_t c = 0; c < p.width; ++c) {
      const std::size_t from = p.column_start[c];
      const std::size_t to = std::max(from + 1, std::size_t{p.column_start[c + 1]});
      p.column_inverse[c] = inverse_of(to - from);
      pixels = std::max(pixels, to);
      if (p.pair_columns == c && from == 2 * c && to == 2 * c + 2) ++p.pair_columns;
      singles += to - from == 1;
    }
    p.single_columns = singles == p.width;
    if (p.width == 0) pixels = 0;
  }
  p.pixel_dark.assign(std::min(pixels, image.width), 0);
  p.row = p.pixel_rows = 0;
  p.darkness.assign(p.width, 0);
  p.sum.assign(p.width, 0);
  p.rows_summed = 0;
  p.dots.assign((p.width + 7) / 8, 0);
  lang.page_start(p.state, p.width, out);
}

void raster_page_line(raster_printer& p, const std::uint8_t* line, std::string& out) {
  const raster_language& lang = *p.language;
  const std::size_t y = p.pixel_rows++;
  if (y >= p.image.height || p.row >= p.height) return;
  bool have_darkness = false;
  const auto darkness = [&] {
    if (!have_darkness) dot_darkness(p, line);
    have_darkness = true;
  };
  // Every row of dots whose pixels begin at or before this line and end with
  // it takes it: one row when the image is finer, several when it is coarser.
  while (p.row < p.height && first_pixel(p.row, p.image.dpi_y, lang.dpi_y) <= y) {
    const std::size_t end = std::max(first_pixel(p.row, p.image.dpi_y, lang.dpi_y) + 1,
                                     first_pixel(p.row + 1, p.image.dpi_y, lang.dpi_y));
    const bool ends_row = y + 1 >= end;
    if (p.rows_summed == 0 && ends_row) {
      // A row of this line alone needs no sum.
      if (!p.same_columns) darkness();
      put_line_row(p, line, have_darkness, out);
      continue;
    }
    darkness();
    const std::size_t w = p.width;
    add_row(p.sum.data(), p.darkness.data(), w, p.rows_summed == 0);
    ++p.rows_summed;
    if (!ends_row) break;
    put_summed_row(p, out);
    p.rows_summed = 0;
  }
}

void raster_page_end(raster_printer& p, std::string& out) { p.language->page_end(p.state, out); }

void raster_job_end(raster_printer& p, std::string& out) { p.language->job_end(p.state, out); }

}  // namespace qv::graphics
