// SPDX-License-Identifier: Apache-2.0
// The program's reader of raster page streams against libcups's on any
// stream: the input's first byte chooses how many bytes each read hands
// the reader, the second the stream's kind (a CUPS raster version and byte
// order, whose page header is made from the next 12 bytes and put before
// each of up to three stretches of the rest; Apple raster, whose 32-byte
// page headers are the input's own; or the input as it is). Both readers
// must give the same headers and lines, but for a line that cannot hold
// its pixels, which ours refuses; nothing may run past its buffers.
// The stream's pages are then printed by the raster filter's function
// over ours, when they are small enough to print quickly (nothing may
// crash, a failed job says why). libcups allocates a page's line when it
// reads the header, so it is
// asked only when no header (as ours reads them, a refused one included)
// asks for more than 16 KiB a line, and only as far as ours read.
#include <cups/raster.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cups/raster_pages.h"
#include "raster/raster_stream.h"
#include "support/raster_transcript.h"

namespace {

constexpr std::size_t most_lines = 512;
constexpr std::size_t most_bytes = 16 * 1024;

// The header as a stream holds it, its colour order and space the numbers
// given (any a sender may write, not only the enums' own).
std::string header_bytes(const cups_page_header2_t& h, bool big, std::uint32_t order,
                         std::uint32_t space) {
  std::string raw(reinterpret_cast<const char*>(&h), sizeof h);
  std::memcpy(raw.data() + offsetof(cups_page_header2_t, cupsColorOrder), &order, 4);
  std::memcpy(raw.data() + offsetof(cups_page_header2_t, cupsColorSpace), &space, 4);
  if (big != (std::endian::native == std::endian::big)) {
    for (std::size_t w = 256; w < 256 + 4 * 81; w += 4) {
      std::swap(raw[w], raw[w + 3]);
      std::swap(raw[w + 1], raw[w + 2]);
    }
  }
  return raw;
}

// Whether ours refused the line at `i` for not holding its pixels.
bool refused_short_line(const qvtest::raster_events& ours, std::size_t i) {
  if (i >= ours.size() || ours[i] != "no line") return false;
  for (std::size_t k = i; k-- > 0;) {
    if (ours[k].rfind("header ", 0) != 0) continue;
    const cups_page_header2_t h = qvtest::header_of(ours[k]);
    const unsigned bits = qv::raster::colour_order_of(h) == CUPS_ORDER_CHUNKED ? h.cupsBitsPerPixel
                                                                               : h.cupsBitsPerColor;
    return std::uint64_t{h.cupsWidth} * bits > std::uint64_t{h.cupsBytesPerLine} * 8;
  }
  return false;
}

long count_bytes(void* ctx, const void*, std::size_t n) {
  *static_cast<std::size_t*>(ctx) += n;
  return static_cast<long>(n);
}

// The stream's pages printed on the family, when every header read asks
// for a small page at a modest resolution on a small sheet.
void print_pages(const std::string& stream, const qvtest::raster_events& ours, uint8_t family) {
  for (const std::string& e : ours) {
    if (e.rfind("header ", 0) != 0) continue;
    const cups_page_header2_t h = qvtest::header_of(e);
    if (h.cupsWidth > 1024 || h.cupsHeight > 1024 || h.HWResolution[0] > 300 ||
        h.HWResolution[1] > 300 || h.PageSize[0] > 200 || h.PageSize[1] > 200)
      return;
  }
  qv::raster::memory_source m{stream.data(), stream.size()};
  qv::raster::raster_stream s;
  if (!qv::raster::open_raster_stream(s, qv::raster::read_memory, &m)) return;
  std::size_t written = 0;
  const qv::cups_raster::raster_outcome r = qv::cups_raster::print_raster_pages(
      s, static_cast<qv::family_id>(family % qv::family_count), count_bytes, &written);
  if (!std::memchr(r.message, '\0', sizeof r.message)) std::abort();
  if (!r.ok && r.message[0] == '\0') std::abort();
  if (r.pages > 0 && written == 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  static const std::size_t chunks[] = {1, 2, 7, 61, 4096, std::size_t{1} << 30};
  const std::size_t chunk = chunks[data[0] % 6];
  static const char* syncs[] = {"RaSt", "tSaR", "RaS3", "3SaR", "RaS2", "2SaR"};
  const unsigned kind = data[1] % 8;
  std::string stream;
  if (kind < 6) {
    const uint8_t* p = data + 2;
    static const unsigned bits[] = {1, 2, 4, 8, 16, 24, 32, 48};
    cups_page_header2_t h{};
    h.cupsWidth = 1 + (p[0] | (p[1] & 3u) << 8);
    h.cupsHeight = p[2] % 64;
    h.cupsBitsPerPixel = bits[p[3] % 8];
    h.cupsNumColors = p[4] % 5;
    h.cupsBitsPerColor = p[5] & 0x80 ? h.cupsBitsPerPixel : std::max(1u, h.cupsBitsPerPixel / 3);
    const std::uint32_t space = p[5] & 0x40 ? p[5] % 64 : p[5] << 8;
    const std::uint32_t order = p[6] % 4 == 3 ? p[6] << 8 : p[6] % 4;
    h.HWResolution[0] = h.HWResolution[1] = 300;
    const unsigned line_bits =
        order == CUPS_ORDER_CHUNKED ? h.cupsBitsPerPixel : h.cupsBitsPerColor;
    h.cupsBytesPerLine = (h.cupsWidth * line_bits + 7) / 8 + (p[7] % 4 == 3 ? p[8] % 5 : 0) -
                         (p[7] % 4 == 2 && h.cupsWidth > 1 ? 1 : 0);
    const bool big = syncs[kind][0] == 'R';
    const bool v1 = kind < 2;
    std::string head = header_bytes(h, big, order, space);
    if (v1) head.resize(sizeof(cups_page_header_t));
    const std::string rest(reinterpret_cast<const char*>(data + 14), size - 14);
    const std::size_t pages = 1 + p[9] % 3;
    stream = syncs[kind];
    for (std::size_t i = 0; i < pages; ++i)
      stream += head + rest.substr(i * rest.size() / pages, rest.size() / pages);
  } else if (kind == 6) {
    stream = std::string("UNIRAST\0", 8) + std::string(4, '\0') +
             std::string(reinterpret_cast<const char*>(data + 2), size - 2);
  } else {
    stream.assign(reinterpret_cast<const char*>(data + 2), size - 2);
  }

  std::size_t asked = 0;
  const qvtest::raster_events ours =
      qvtest::our_raster_events(stream, chunk, most_lines, most_bytes, &asked);
  if (asked > most_bytes) return 0;
  const qvtest::raster_events theirs =
      qvtest::libcups_raster_events(stream, most_lines, ours.size());
  for (std::size_t i = 0; i < ours.size() || i < theirs.size(); ++i) {
    if (i < ours.size() && i < theirs.size() && ours[i] == theirs[i]) continue;
    if (refused_short_line(ours, i) && i + 1 == ours.size() && i < theirs.size() &&
        theirs[i].rfind("line ", 0) == 0)
      return 0;
    std::fprintf(stderr, "%s\n", qvtest::first_difference(ours, theirs).c_str());
    std::abort();
  }
  print_pages(stream, ours, data[0] / 6);
  return 0;
}
