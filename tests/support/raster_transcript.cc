// SPDX-License-Identifier: Apache-2.0
#include "support/raster_transcript.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "raster/raster_stream.h"

namespace qvtest {

namespace {

// Turns a raster stream held in memory into a list of tagged events, once through the program's
// reader and once through libcups, and words the first place where two such lists part. Both paths
// pull their bytes through the same cursor, which moves on with each read, and both build headers
// and line counts with the same helpers. A list ends early at a failed line or at the caller's
// limits, with an event that says so except where most_events cuts it.
struct memory {
  const std::string* bytes;
  std::size_t at = 0;
  std::size_t chunk = 0;
};

// Gives the least of what is asked, the chunk and what is left. With 10 bytes left, a chunk of 4
// and n at 8, the calls return 4, 4, 2 and then 0 for the end of the stream.
long read_memory(void* ctx, void* buf, std::size_t n) {
  memory* m = static_cast<memory*>(ctx);
  const std::size_t k = std::min({n, m->chunk, m->bytes->size() - m->at});
  std::memcpy(buf, m->bytes->data() + m->at, k);
  m->at += k;
  return static_cast<long>(k);
}

ssize_t read_memory_cups(void* ctx, unsigned char* buf, std::size_t n) {
  return read_memory(ctx, buf, n);
}

std::string header_event(const cups_page_header2_t& h) {
  return "header " + std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

// A planar page sends each colour as its own set of lines: a cupsHeight of 100 with 4 colours
// gives 400. The height is widened to size_t before the product is taken.
std::size_t lines_of(const cups_page_header2_t& h) {
  return qv::raster::colour_order_of(h) == CUPS_ORDER_PLANAR
             ? std::size_t{h.cupsHeight} * h.cupsNumColors
             : h.cupsHeight;
}

std::string said(const std::string& event) {
  if (event.rfind("header ", 0) == 0) {
    const cups_page_header2_t h = header_of(event);
    return "header of " + std::to_string(h.cupsWidth) + "x" + std::to_string(h.cupsHeight) + ", " +
           std::to_string(h.cupsBitsPerPixel) + " bits, " + std::to_string(h.cupsBytesPerLine) +
           " bytes a line";
  }
  if (event.rfind("line ", 0) == 0) {
    std::string text = "line of " + std::to_string(event.size() - 5) + " bytes:";
    static const char hex[] = "0123456789abcdef";
    for (std::size_t i = 5; i < event.size() && i < 5 + 24; ++i) {
      // Unsigned first: a negative char would index in front of the hex table.
      const auto b = static_cast<unsigned char>(event[i]);
      text += ' ';
      text += hex[b >> 4];
      text += hex[b & 15];
    }
    return text + (event.size() > 5 + 24 ? " ..." : "");
  }
  return event;
}

}  // namespace

cups_page_header2_t header_of(const std::string& event) {
  cups_page_header2_t h{};
  // 7 is the length of "header ". An event of any other size gives an all-zero header. The bytes
  // are copied out because offset 7 is not aligned for the struct.
  if (event.size() == 7 + sizeof h) std::memcpy(&h, event.data() + 7, sizeof h);
  return h;
}

raster_events our_raster_events(const std::string& stream, std::size_t chunk,
                                std::size_t most_lines, std::size_t most_line_bytes,
                                std::size_t* most_asked) {
  std::size_t asked = 0;
  // A local stands in when the caller wants no figure, so the loop can write without asking.
  if (!most_asked) most_asked = &asked;
  *most_asked = 0;
  raster_events events;
  memory m{&stream, 0, chunk};
  qv::raster::raster_stream s;
  s.most_line_bytes = most_line_bytes;
  if (!qv::raster::open_raster_stream(s, read_memory, &m)) return {"no stream"};
  std::size_t lines = 0;
  cups_page_header2_t h;
  for (;;) {
    const bool read = qv::raster::read_page_header(s, &h);
    *most_asked = std::max<std::size_t>(*most_asked, s.header.cupsBytesPerLine);
    if (!read) break;
    events.push_back(header_event(h));
    for (std::size_t y = 0; y < lines_of(h); ++y) {
      // The count runs across pages. With most_lines at 2, two lines are listed and the attempt at
      // a third adds "enough"; a stream of exactly two lines ends without it.
      if (lines++ == most_lines) {
        events.push_back("enough");
        return events;
      }
      const std::uint8_t* line = qv::raster::read_line(s);
      if (!line) {
        events.push_back("no line");
        return events;
      }
      events.push_back("line " +
                       std::string(reinterpret_cast<const char*>(line), h.cupsBytesPerLine));
    }
  }
  events.push_back("no header");
  return events;
}

raster_events libcups_raster_events(const std::string& stream, std::size_t most_lines,
                                    std::size_t most_events) {
  raster_events events;
  // A chunk one larger than the stream is never the smallest of the three limits, so libcups gets
  // all it asks for until the bytes run out.
  memory m{&stream, 0, stream.size() + 1};
  cups_raster_t* r = cupsRasterOpenIO(read_memory_cups, &m, CUPS_RASTER_READ);
  if (!r) return {"no stream"};
  std::size_t lines = 0;
  cups_page_header2_t h;
  std::vector<unsigned char> line;
  while (events.size() < most_events && cupsRasterReadHeader2(r, &h)) {
    events.push_back(header_event(h));
    line.assign(h.cupsBytesPerLine, 0);
    for (std::size_t y = 0; y < lines_of(h) && events.size() < most_events; ++y) {
      if (lines++ == most_lines) {
        events.push_back("enough");
        cupsRasterClose(r);
        return events;
      }
      if (cupsRasterReadPixels(r, line.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine) {
        events.push_back("no line");
        cupsRasterClose(r);
        return events;
      }
      events.push_back("line " + std::string(line.begin(), line.end()));
    }
  }
  // A list cut at most_events gets no closing event.
  if (events.size() < most_events) events.push_back("no header");
  cupsRasterClose(r);
  return events;
}

std::string first_difference(const raster_events& ours, const raster_events& theirs) {
  for (std::size_t i = 0; i < std::max(ours.size(), theirs.size()); ++i) {
    // "nothing" stands in past the end of the shorter list, so lists of 3 and 5 events that agree
    // so far differ at event 3.
    const std::string a = i < ours.size() ? ours[i] : "nothing";
    const std::string b = i < theirs.size() ? theirs[i] : "nothing";
    if (a != b) return "event " + std::to_string(i) + ": " + said(a) + ", against " + said(b);
  }
  return "";
}

}  // namespace qvtest
