// SPDX-License-Identifier: Apache-2.0
#include "raster/raster_stream.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qv::raster {

namespace {

// The header as the stream holds it: four texts of 64 bytes, 81 words (the
// numbers, floats among them) in the writer's byte order, the texts of the
// second version. Version 1 streams stop after the words.
constexpr std::size_t words_at = 256;
constexpr std::size_t word_count = 81;
static_assert(sizeof(cups_page_header2_t) == 1796);
static_assert(sizeof(cups_page_header_t) == words_at + 4 * 41);
static_assert(offsetof(cups_page_header2_t, AdvanceDistance) == words_at);
static_assert(offsetof(cups_page_header2_t, cupsString) == words_at + 4 * word_count);

constexpr std::size_t buffer_size = std::size_t{256} << 10;
constexpr std::size_t line_room = 16;
constexpr bool host_big = std::endian::native == std::endian::big;

// The media types of an Apple page header, by their number.
constexpr const char* apple_media_types[] = {"auto",
                                             "stationery",
                                             "transparency",
                                             "envelope",
                                             "cardstock",
                                             "labels",
                                             "stationery-letterhead",
                                             "disc",
                                             "photographic-matte",
                                             "photographic-satin",
                                             "photographic-semi-gloss",
                                             "photographic-glossy",
                                             "photographic-high-gloss",
                                             "other"};

// Refills the buffer, which is empty: false at the end or on an error.
bool refill(raster_stream& s) {
  s.at = s.end = 0;
  if (s.ended) return false;
  const long got = s.read(s.ctx, s.buffer.get(), buffer_size);
  if (got <= 0) {
    s.ended = true;
    return false;
  }
  s.end = std::min(static_cast<std::size_t>(got), buffer_size);
  return true;
}

// The next n bytes into `to`; false when the stream ends first.
bool take(raster_stream& s, std::uint8_t* to, std::size_t n) {
  while (n > 0) {
    if (s.at == s.end) {
      if (n >= buffer_size && !s.ended) {
        // A long stretch goes straight where it is wanted.
        const long got = s.read(s.ctx, to, n);
        if (got <= 0) {
          s.ended = true;
          return false;
        }
        const std::size_t k = std::min(static_cast<std::size_t>(got), n);
        to += k;
        n -= k;
        continue;
      }
      if (!refill(s)) return false;
    }
    const std::size_t k = std::min(n, s.end - s.at);
    std::memcpy(to, s.buffer.get() + s.at, k);
    s.at += k;
    to += k;
    n -= k;
  }
  return true;
}

int next_byte(raster_stream& s) {
  if (s.at == s.end && !refill(s)) return -1;
  return s.buffer[s.at++];
}

// The first pixel at `to` (bpp bytes) repeated over n bytes, n a multiple
// of bpp: copies that double each time.
void spread(std::uint8_t* to, std::size_t bpp, std::size_t n) {
  if (bpp == 1) {
    std::memset(to + 1, to[0], n - 1);
    return;
  }
  for (std::size_t done = bpp; done < n;) {
    const std::size_t k = std::min(done, n - done);
    std::memcpy(to + done, to, k);
    done += k;
  }
}

// One line of runs into out (bpl bytes, a multiple of s.bpp): a code byte,
// then a pixel repeated 1 to 128 times (0 to 127), 1 to 128 literal pixels
// (255 to 129) or the rest of the line cleared (128). A run longer than
// what is left of the line is cut at its end.
bool decode_runs(raster_stream& s, std::uint8_t* out, std::size_t bpl) {
  const std::size_t bpp = s.bpp;
  const std::size_t most_run = 1 + 128 * bpp;  // the most bytes one run takes
  std::size_t x = 0;
  while (x < bpl) {
    if (s.end - s.at >= most_run) {
      // Every run that starts before `last` lies whole in the buffer.
      const std::uint8_t* p = s.buffer.get() + s.at;
      const std::uint8_t* const last = s.buffer.get() + s.end - most_run;
#if defined(__SSE2__)
      if (bpp == 1) {
        // Sixteen bytes of either kind of run stored at once, whichever
        // it is (the line has room past its end for them), the rest of
        // a longer run after them: no branch on the kind of a short run.
        while (x < bpl && p <= last) {
          const unsigned code = *p;
          if (code == 128) {
            std::memset(out + x, s.fill, bpl - x);
            x = bpl;
            ++p;
            break;
          }
          // The next run's place hangs on this one's code alone, worked out
          // without a branch (the kinds of runs come in no order a branch
          // could guess); a run cut at the line's end (the last) is taken
          // apart.
          const std::size_t literal = (code + 127) >> 8;  // 1 for 129 to 255, else 0
          const std::size_t mask = 0 - literal;
          const std::size_t want = code + 1 + (mask & (256 - 2 * std::size_t{code}));
          const std::size_t step = 2 + (mask & (256 - std::size_t{code}));
          const __m128i pick = _mm_set1_epi8(static_cast<char>(mask));
          const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
          const __m128i same = _mm_set1_epi8(static_cast<char>(p[1]));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                           _mm_or_si128(_mm_and_si128(pick, bytes), _mm_andnot_si128(pick, same)));
          if (want > 16 || want >= bpl - x) {
            const std::size_t n = std::min(want, bpl - x);
            if (literal != 0)
              std::memcpy(out + x, p + 1, n);
            else
              std::memset(out + x, p[1], n);
            p += literal != 0 ? 1 + n : 2;
            x += n;
            continue;
          }
          p += step;
          x += want;
        }
        s.at = static_cast<std::size_t>(p - s.buffer.get());
        continue;
      }
#endif
      while (x < bpl && p <= last) {
        const unsigned code = *p++;
        if (code == 128) {
          std::memset(out + x, s.fill, bpl - x);
          x = bpl;
        } else if (code > 128) {
          const std::size_t n = std::min((257 - code) * bpp, bpl - x);
          std::memcpy(out + x, p, n);
          p += n;
          x += n;
        } else {
          const std::size_t n = std::min((code + 1) * bpp, bpl - x);
          if (bpp == 1) {
            std::memset(out + x, *p, n);
          } else {
            std::memcpy(out + x, p, bpp);
            spread(out + x, bpp, n);
          }
          p += bpp;
          x += n;
        }
      }
      s.at = static_cast<std::size_t>(p - s.buffer.get());
      continue;
    }
    // Near the buffer's end: each byte asked for.
    const int code = next_byte(s);
    if (code < 0) return false;
    if (code == 128) {
      std::memset(out + x, s.fill, bpl - x);
      x = bpl;
    } else if (code > 128) {
      const std::size_t n = std::min((257 - static_cast<std::size_t>(code)) * bpp, bpl - x);
      if (!take(s, out + x, n)) return false;
      x += n;
    } else {
      const std::size_t n = std::min((static_cast<std::size_t>(code) + 1) * bpp, bpl - x);
      if (!take(s, out + x, bpp)) return false;
      spread(out + x, bpp, n);
      x += n;
    }
  }
  return true;
}

void swap_pairs(std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i + 1 < n; i += 2) std::swap(p[i], p[i + 1]);
}

std::uint32_t big_word(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void copy_text(char (&to)[64], const char* from) {
  std::strncpy(to, from, sizeof to - 1);
  to[sizeof to - 1] = '\0';
}

// An Apple page header of 32 bytes as libcups fills the page header from it.
void apple_header(const std::uint8_t (&a)[32], cups_page_header2_t& h) {
  static const cups_cspace_t spaces[] = {CUPS_CSPACE_SW,       CUPS_CSPACE_SRGB, CUPS_CSPACE_CIELab,
                                         CUPS_CSPACE_ADOBERGB, CUPS_CSPACE_W,    CUPS_CSPACE_RGB,
                                         CUPS_CSPACE_CMYK};
  static const unsigned colours[] = {1, 3, 3, 3, 1, 3, 4};
  copy_text(h.MediaClass, "PwgRaster");
  h.cupsBitsPerPixel = a[0];
  const bool known = a[1] < std::size(spaces);
  h.cupsColorSpace = known ? spaces[a[1]] : CUPS_CSPACE_DEVICE1;
  h.cupsNumColors = known ? colours[a[1]] : 1;
  h.cupsBitsPerColor = h.cupsBitsPerPixel / h.cupsNumColors;
  h.cupsWidth = big_word(a + 12);
  h.cupsHeight = big_word(a + 16);
  // (Bytes a line in 32 bits, rounded down, as libcups reckons them.)
  h.cupsBytesPerLine = h.cupsWidth * h.cupsBitsPerPixel / 8;
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.HWResolution[0] = h.HWResolution[1] = big_word(a + 20);
  if (h.HWResolution[0] > 0) {
    h.PageSize[0] = h.cupsWidth * 72 / h.HWResolution[0];
    h.PageSize[1] = h.cupsHeight * 72 / h.HWResolution[1];
    h.cupsPageSize[0] = static_cast<float>(h.cupsWidth * 72.0 / h.HWResolution[0]);
    h.cupsPageSize[1] = static_cast<float>(h.cupsHeight * 72.0 / h.HWResolution[1]);
  }
  // The stream's own page count is not read: 0, as libcups leaves it.
  h.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = 0;
  h.cupsInteger[CUPS_RASTER_PWG_AlternatePrimary] = 0xffffff;
  h.cupsInteger[CUPS_RASTER_PWG_PrintQuality] = a[3];
  if (a[2] >= 2) h.Duplex = CUPS_TRUE;
  if (a[2] == 2) h.Tumble = CUPS_TRUE;
  h.MediaPosition = a[5];
  copy_text(h.MediaType, a[4] < std::size(apple_media_types) ? apple_media_types[a[4]] : "other");
}

// The colours of a colour space, or 0 for one libcups does not know.
unsigned colours_of(unsigned space, unsigned bits_per_pixel) {
  switch (space) {
    case CUPS_CSPACE_W:
    case CUPS_CSPACE_K:
    case CUPS_CSPACE_WHITE:
    case CUPS_CSPACE_GOLD:
    case CUPS_CSPACE_SILVER:
    case CUPS_CSPACE_SW:
      return 1;
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_CMY:
    case CUPS_CSPACE_YMC:
    case CUPS_CSPACE_CIEXYZ:
    case CUPS_CSPACE_CIELab:
    case CUPS_CSPACE_SRGB:
    case CUPS_CSPACE_ADOBERGB:
      return 3;
    case CUPS_CSPACE_RGBA:
    case CUPS_CSPACE_RGBW:
    case CUPS_CSPACE_CMYK:
    case CUPS_CSPACE_YMCK:
    case CUPS_CSPACE_KCMY:
    case CUPS_CSPACE_GMCK:
    case CUPS_CSPACE_GMCS:
      return 4;
    case CUPS_CSPACE_KCMYcm:
      return bits_per_pixel < 8 ? 6 : 4;
    default:
      break;
  }
  if (space >= CUPS_CSPACE_ICC1 && space <= CUPS_CSPACE_ICCF) return 3;
  if (space >= CUPS_CSPACE_DEVICE1 && space <= CUPS_CSPACE_DEVICEF)
    return space - CUPS_CSPACE_DEVICE1 + 1;
  return 0;
}

// The bytes a run that clears the line's rest fills it with: white.
std::uint8_t fill_of(unsigned space) {
  switch (space) {
    case CUPS_CSPACE_W:
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_SW:
    case CUPS_CSPACE_SRGB:
    case CUPS_CSPACE_RGBW:
    case CUPS_CSPACE_ADOBERGB:
      return 0xff;
    default:
      return 0x00;
  }
}

}  // namespace

long read_fd(void* ctx, void* buf, std::size_t n) {
  const int fd = *static_cast<const int*>(ctx);
  for (;;) {
    const ssize_t got = ::read(fd, buf, n);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
}

long read_memory(void* ctx, void* buf, std::size_t n) {
  memory_source* m = static_cast<memory_source*>(ctx);
  const std::size_t k = std::min(n, m->size - m->at);
  std::memcpy(buf, static_cast<const unsigned char*>(m->data) + m->at, k);
  m->at += k;
  return static_cast<long>(k);
}

ssize_t read_memory_for_cups(void* ctx, unsigned char* buf, std::size_t n) {
  return read_memory(ctx, buf, n);
}

bool open_raster_stream(raster_stream& s, read_function read, void* ctx) {
  s.read = read;
  s.ctx = ctx;
  s.kind = stream_kind::none;
  s.at = s.end = 0;
  s.ended = false;
  s.page = false;
  s.held = nullptr;
  s.repeats = s.lines_left = 0;
  if (!s.buffer) s.buffer = std::make_unique<std::uint8_t[]>(buffer_size);
  std::uint8_t sync[4];
  if (!take(s, sync, sizeof sync)) return false;
  struct known {
    char bytes[5];
    stream_kind kind;
    bool big;
  };
  static const known kinds[] = {
      {"RaSt", stream_kind::plain_v1, true}, {"tSaR", stream_kind::plain_v1, false},
      {"RaS3", stream_kind::plain, true},    {"3SaR", stream_kind::plain, false},
      {"RaS2", stream_kind::runs, true},     {"2SaR", stream_kind::runs, false},
      {"UNIR", stream_kind::apple, true},    {"RINU", stream_kind::apple, false}};
  stream_kind kind = stream_kind::none;
  for (const known& k : kinds) {
    if (std::memcmp(sync, k.bytes, 4) == 0) {
      kind = k.kind;
      s.swapped = k.big != host_big;
    }
  }
  if (kind == stream_kind::none) return false;
  if (kind == stream_kind::apple) {
    // The rest of "UNIRAST" and the page count, which libcups does not keep.
    std::uint8_t rest[8];
    if (!take(s, rest, sizeof rest)) return false;
  }
  s.kind = kind;
  return true;
}

bool read_page_header(raster_stream& s, cups_page_header2_t* h) {
  std::memset(h, 0, sizeof *h);
  s.page = false;
  s.held = nullptr;
  s.repeats = s.lines_left = 0;
  cups_page_header2_t& hd = s.header;
  std::memset(&hd, 0, sizeof hd);
  if (s.kind == stream_kind::none) return false;
  if (s.kind == stream_kind::apple) {
    std::uint8_t a[32];
    if (!take(s, a, sizeof a)) return false;
    apple_header(a, hd);
  } else {
    std::uint8_t raw[sizeof(cups_page_header2_t)] = {};
    const std::size_t size =
        s.kind == stream_kind::plain_v1 ? sizeof(cups_page_header_t) : sizeof raw;
    if (!take(s, raw, size)) return false;
    if (s.swapped) {
      for (std::size_t w = words_at; w < words_at + 4 * word_count; w += 4) {
        std::swap(raw[w], raw[w + 3]);
        std::swap(raw[w + 1], raw[w + 2]);
      }
    }
    std::memcpy(&hd, raw, sizeof hd);
    if (s.kind == stream_kind::plain_v1 || hd.cupsNumColors == 0) {
      hd.cupsNumColors = colours_of(colour_space_of(hd), hd.cupsBitsPerPixel);
      if (hd.cupsNumColors == 0) return false;
    }
  }
  const unsigned order = colour_order_of(hd);
  s.chunked = order == CUPS_ORDER_CHUNKED;
  const unsigned bits = s.chunked ? hd.cupsBitsPerPixel : hd.cupsBitsPerColor;
  s.bpp = std::max(1u, (bits + 7) / 8);
  if (!(hd.cupsBitsPerPixel > 0 && hd.cupsBitsPerPixel <= 240 && hd.cupsBitsPerColor > 0 &&
        hd.cupsBitsPerColor <= 16 && hd.cupsBytesPerLine > 0 && hd.cupsBytesPerLine <= 0x7fffffff &&
        hd.cupsHeight != 0 && hd.cupsBytesPerLine % s.bpp == 0))
    return false;
  s.lines_left = order == CUPS_ORDER_PLANAR ? hd.cupsHeight * hd.cupsNumColors : hd.cupsHeight;
  s.fill = fill_of(colour_space_of(hd));
  s.swap_samples = s.swapped && (hd.cupsBitsPerColor == 16 || hd.cupsBitsPerPixel == 12 ||
                                 hd.cupsBitsPerPixel == 16);
  s.page = true;
  *h = hd;
  return true;
}

const std::uint8_t* read_line(raster_stream& s) {
  if (!s.page || s.lines_left == 0) return nullptr;
  const cups_page_header2_t& h = s.header;
  const std::size_t bpl = h.cupsBytesPerLine;
  const unsigned bits = s.chunked ? h.cupsBitsPerPixel : h.cupsBitsPerColor;
  if (bpl > s.most_line_bytes || std::uint64_t{h.cupsWidth} * bits > std::uint64_t{bpl} * 8) {
    s.page = false;
    return nullptr;
  }
  if (s.repeats > 0) {
    --s.repeats;
    --s.lines_left;
    return s.held;
  }
  // (Room past the line's end for the runs stored sixteen bytes at once.)
  if (s.line.size() < bpl + line_room) s.line.resize(bpl + line_room);
  std::uint8_t* const out = s.line.data();
  if (s.kind == stream_kind::runs || s.kind == stream_kind::apple) {
    const int repeat = next_byte(s);
    if (repeat < 0 || !decode_runs(s, out, bpl)) {
      s.page = false;
      return nullptr;
    }
    s.repeats = static_cast<unsigned>(repeat);
  } else if (!s.swap_samples && s.end - s.at >= bpl) {
    // A plain line lying whole in the buffer is handed from there.
    s.held = s.buffer.get() + s.at;
    s.at += bpl;
    --s.lines_left;
    return s.held;
  } else if (!take(s, out, bpl)) {
    s.page = false;
    return nullptr;
  }
  if (s.swap_samples) swap_pairs(out, bpl);
  s.held = out;
  --s.lines_left;
  return out;
}

}  // namespace qv::raster
