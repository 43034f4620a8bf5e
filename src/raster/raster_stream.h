// SPDX-License-Identifier: Apache-2.0
// Raster page streams read as they come, from a caller's read function (a
// spool file, standard input): PWG raster (sync word "RaS2", big-endian
// page headers of 1796 bytes, each line a repeat count and runs of
// repeated or literal pixels), Apple raster ("UNIRAST", page headers of 32
// bytes, the same runs), and CUPS raster in either byte order ("RaSt" v1
// and "RaS3" v3 as plain lines, "RaS2" v2 in runs; "tSaR", "3SaR", "2SaR"
// reversed). Each page's header is filled in as libcups 2.4's
// cupsRasterReadHeader2 fills it (Apple's fields included), refused where
// it refuses one, and the lines are the ones its cupsRasterReadPixels
// gives a line at a time: a run that reaches past the line's end is cut
// there, a line repeated past the page's last line is dropped at the next
// header.
//
// The stream is read in large blocks into one buffer of the reader's and
// decoded from it: a line's runs are filled and copied whole, a repeated
// line is handed again from where it was decoded, a plain line lying whole
// in the buffer is handed from there. A line is given out only when its
// bytes hold its pixels and it is no longer than the reader's limit;
// nothing is allocated for a page before its first line is asked for, so a
// caller that checks a header first bounds the memory a sender can ask for.
#pragma once

#include <cups/raster.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/header_numbers.h"

namespace qv::raster {

// Reads up to n bytes into buf: how many (at least 1), 0 at the end, or
// -1 on an error.
using read_function = long (*)(void* ctx, void* buf, std::size_t n);

// read_function over a file descriptor: ctx points to the int. Interrupted
// and not-yet-ready reads are tried again.
long read_fd(void* ctx, void* buf, std::size_t n);

// A stream held in memory, read from `at` on by read_memory (ctx points
// to the record).
struct memory_source {
  const void* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
};
long read_memory(void* ctx, void* buf, std::size_t n);
// The same for libcups's cupsRasterOpenIO, which compares with its reader.
ssize_t read_memory_for_cups(void* ctx, unsigned char* buf, std::size_t n);

// The reader's limit on a line unless its caller sets another: 64 MiB, far
// past any sheet the front ends take.
inline constexpr std::size_t default_most_line_bytes = std::size_t{64} << 20;

enum class stream_kind : std::uint8_t { none, plain_v1, plain, runs, apple };

// A stream being read: its kind, the buffer of what has been read, the
// page whose header was read last and where its lines are.
struct raster_stream {
  read_function read = nullptr;
  void* ctx = nullptr;
  stream_kind kind = stream_kind::none;
  bool swapped = false;  // the stream's words are not in this machine's order
  std::size_t most_line_bytes = default_most_line_bytes;

  std::unique_ptr<std::uint8_t[]> buffer;
  std::size_t at = 0, end = 0;  // what is unread of it
  bool ended = false;           // the read function has said the end, or failed

  cups_page_header2_t header{};
  bool page = false;                   // header is a page read whole, its lines to come
  unsigned bpp = 1;                    // bytes of a pixel (chunked) or a colour, as runs count
  std::uint8_t fill = 0;               // the bytes of a run that clears the line's rest
  bool swap_samples = false;           // 16-bit samples turned into this machine's order
  bool chunked = true;                 // the colours of a pixel together, a pixel's bits counted
  unsigned lines_left = 0;             // lines the page still has
  unsigned repeats = 0;                // times the held line is still to be handed again
  const std::uint8_t* held = nullptr;  // the line handed last
  std::vector<std::uint8_t> line;      // where lines are decoded, with room past them
};

// Starts reading: the sync word (and an Apple stream's file header). False
// for a stream of no kind above, or one that ends before its sync word.
bool open_raster_stream(raster_stream& s, read_function read, void* ctx);

// The next page's header into *h, as cupsRasterReadHeader2 gives it; at
// the stream's end, or for a header libcups refuses (no lines, bits of a
// pixel outside 1 to 240 or of a colour outside 1 to 16, a line of no bytes,
// of more than 2^31 - 1, or not whole pixels, an unknown colour space), false
// with *h zeroed. The header is read where the stream is: after the last
// line of the page before (whose repeats past the page are dropped).
bool read_page_header(raster_stream& s, cups_page_header2_t* h);

// The page's next line, cupsBytesPerLine bytes that stay as they are until
// the next call on the stream; null when the page has no more lines, when
// the stream ends or fails within the line, or when the line's bytes do not
// hold its pixels (cupsWidth times the bits of a pixel, or of a colour for
// banded and planar pages) or are more than s.most_line_bytes.
const std::uint8_t* read_line(raster_stream& s);

}  // namespace qv::raster
