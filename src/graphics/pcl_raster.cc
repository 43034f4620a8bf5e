// SPDX-License-Identifier: Apache-2.0
#include "graphics/pcl_raster.h"

#include <algorithm>
#include <cstdio>

namespace qv::graphics {

std::size_t pack_bits(const std::uint8_t* row, std::size_t n, std::uint8_t* out) {
  std::size_t i = 0, o = 0;
  while (i < n) {
    std::size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out[o++] = static_cast<std::uint8_t>(257 - run);  // -(run - 1)
      out[o++] = row[i];
      i += run;
      continue;
    }
    // Literal bytes up to the next run of three: a pair inside costs no
    // more as literals than as a run, and a literal cut short costs a byte.
    std::size_t len = 1;
    while (
        i + len < n && len < 128 &&
        !(i + len + 2 < n && row[i + len] == row[i + len + 1] && row[i + len] == row[i + len + 2]))
      ++len;
    out[o++] = static_cast<std::uint8_t>(len - 1);
    std::copy(row + i, row + i + len, out + o);
    o += len;
    i += len;
  }
  return o;
}

std::size_t delta_row(const std::uint8_t* row, const std::uint8_t* seed, std::size_t n,
                      std::uint8_t* out) {
  std::size_t i = 0, o = 0, from = 0;  // from: where the offset counts from
  while (i < n) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    std::size_t count = 1;
    while (count < 8 && i + count < n && row[i + count] != seed[i + count]) ++count;
    std::size_t offset = i - from;
    const std::uint8_t head = static_cast<std::uint8_t>((count - 1) << 5);
    if (offset < 31) {
      out[o++] = static_cast<std::uint8_t>(head | offset);
    } else {
      out[o++] = static_cast<std::uint8_t>(head | 31);
      for (offset -= 31; offset >= 255; offset -= 255) out[o++] = 255;
      out[o++] = static_cast<std::uint8_t>(offset);
    }
    std::copy(row + i, row + i + count, out + o);
    o += count;
    i += count;
    from = i;
  }
  return o;
}

namespace {

void command(std::string& out, const char* format, long value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, format, value);
  out.append(text, static_cast<std::size_t>(n));
}

// Dots [skip, skip + width) of the line, from its high bit, into row.
void take_dots(const std::uint8_t* line, std::size_t skip, std::size_t width, std::uint8_t* row,
               std::size_t row_bytes) {
  const std::size_t shift = skip % 8;
  const std::uint8_t* from = line + skip / 8;
  const std::size_t line_bytes = (skip + width + 7) / 8 - skip / 8;
  for (std::size_t b = 0; b < row_bytes; ++b) {
    const unsigned hi = b < line_bytes ? from[b] : 0u;
    const unsigned lo = b + 1 < line_bytes ? from[b + 1] : 0u;
    row[b] = static_cast<std::uint8_t>(shift ? (hi << shift | lo >> (8 - shift)) : hi);
  }
  if (width % 8) row[row_bytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
}

}  // namespace

void pcl_job_start(const pcl_sheet& sheet, std::string& out) {
  out +=
      "\x1b"
      "E";
  command(out, "\x1b&l%ldA", sheet.size_code);
  out += "\x1b&l0E";  // no top margin: ESC *p0Y is the sheet's top edge
}

void pcl_page_start(pcl_page& page, const pcl_sheet& sheet, std::size_t line_width,
                    std::string& out) {
  const std::size_t skip = static_cast<std::size_t>(sheet.offset);
  page.skip = skip;
  page.width = line_width > skip ? std::min(line_width - skip, std::size_t(sheet.width)) : 0;
  page.row_bytes = (page.width + 7) / 8;
  page.row.assign(page.row_bytes, 0);
  page.seed.assign(page.row_bytes, 0);
  page.packed.assign(page.row_bytes + page.row_bytes / 128 + 2, 0);
  page.delta.assign(2 * page.row_bytes + page.row_bytes / 255 + 2, 0);
  page.mode = -1;
  page.blank_rows = 0;
  out += "\x1b*t300R\x1b*p0x0Y\x1b*r1A";
}

void pcl_page_line(pcl_page& page, const std::uint8_t* line, std::string& out) {
  if (page.row_bytes == 0) return;
  take_dots(line, page.skip, page.width, page.row.data(), page.row_bytes);
  std::size_t used = page.row_bytes;
  while (used && page.row[used - 1] == 0) --used;
  if (used == 0) {
    ++page.blank_rows;
    return;
  }
  if (page.blank_rows) {
    command(out, "\x1b*b%ldY", page.blank_rows);
    page.blank_rows = 0;
    std::fill(page.seed.begin(), page.seed.end(), std::uint8_t{0});
  }
  const std::size_t packed = pack_bits(page.row.data(), used, page.packed.data());
  const std::size_t delta =
      delta_row(page.row.data(), page.seed.data(), page.row_bytes, page.delta.data());
  // A change of mode costs its command, five bytes.
  const std::size_t cost2 = packed + (page.mode == 2 ? 0 : 5);
  const std::size_t cost3 = delta + (page.mode == 3 ? 0 : 5);
  const int mode = cost3 < cost2 ? 3 : 2;
  if (mode != page.mode) command(out, "\x1b*b%ldM", mode);
  page.mode = mode;
  const std::size_t n = mode == 3 ? delta : packed;
  command(out, "\x1b*b%ldW", static_cast<long>(n));
  out.append(reinterpret_cast<const char*>(mode == 3 ? page.delta.data() : page.packed.data()), n);
  page.seed.swap(page.row);
}

void pcl_page_end(pcl_page& page, std::string& out) {
  page.blank_rows = 0;
  out += "\x1b*rB\f";
}

void pcl_job_end(std::string& out) {
  out +=
      "\x1b"
      "E";
}

}  // namespace qv::graphics
