// SPDX-License-Identifier: Apache-2.0
// The program's reader of raster page streams against libcups's: a table
// of small streams (PWG, Apple and CUPS raster of each version, both byte
// orders, 1, 8, 16 and 24 bits, runs cut at a line's end, repeated lines,
// a last line repeated past its page, headers libcups refuses) and long
// streams of random runs, whole and cut at every byte, handed to ours in
// reads of 1, 7, 1000 bytes and all at once, give libcups's headers and
// lines; where libcups would hand out a line shorter than its pixels, or
// one a reader's limit forbids, ours gives none.
#include "raster/raster_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/raster_transcript.h"

namespace {

using qvtest::first_difference;
using qvtest::libcups_raster_events;
using qvtest::our_raster_events;

constexpr std::size_t chunks[] = {1, 7, 1000, std::size_t{1} << 30};

// A CUPS raster page header as a stream holds it: its words in the byte
// order asked for, the first 420 bytes alone for version 1.
std::string header_bytes(const cups_page_header2_t& h, bool big, bool v1 = false) {
  std::string raw(reinterpret_cast<const char*>(&h), sizeof h);
  if (big != (std::endian::native == std::endian::big)) {
    for (std::size_t w = 256; w < 256 + 4 * 81; w += 4) {
      std::swap(raw[w], raw[w + 3]);
      std::swap(raw[w + 1], raw[w + 2]);
    }
  }
  return v1 ? raw.substr(0, sizeof(cups_page_header_t)) : raw;
}

cups_page_header2_t page(unsigned width, unsigned height, unsigned bits, cups_cspace_t space,
                         unsigned colours = 1, unsigned bytes = 0) {
  cups_page_header2_t h{};
  std::strcpy(h.MediaClass, "PwgRaster");
  std::strcpy(h.cupsPageSizeName, "na_letter_8.5x11in");
  h.HWResolution[0] = h.HWResolution[1] = 300;
  h.PageSize[0] = 612;
  h.PageSize[1] = 792;
  h.cupsWidth = width;
  h.cupsHeight = height;
  h.cupsBitsPerPixel = bits;
  h.cupsBitsPerColor = bits / colours;
  h.cupsNumColors = colours;
  h.cupsColorSpace = space;
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.cupsBytesPerLine = bytes ? bytes : (width * bits + 7) / 8;
  h.cupsInteger[CUPS_RASTER_PWG_TotalPageCount] = 2;
  return h;
}

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// An Apple stream's file header for `pages`, and a page header.
std::string apple_start(unsigned pages) {
  return std::string("UNIRAST\0", 8) + bytes({0, 0, 0, static_cast<int>(pages)});
}

std::string apple_page(int bits, int space, unsigned width, unsigned height, int duplex = 0,
                       int quality = 4, int media = 0, int tray = 0) {
  std::string h(32, '\0');
  h[0] = static_cast<char>(bits);
  h[1] = static_cast<char>(space);
  h[2] = static_cast<char>(duplex);
  h[3] = static_cast<char>(quality);
  h[4] = static_cast<char>(media);
  h[5] = static_cast<char>(tray);
  for (int i = 0; i < 4; ++i) {
    h[12 + i] = static_cast<char>(width >> (24 - 8 * i));
    h[16 + i] = static_cast<char>(height >> (24 - 8 * i));
    h[20 + i] = static_cast<char>(300u >> (24 - 8 * i));
  }
  return h;
}

struct stream_case {
  const char* name;
  std::string stream;
};

std::vector<stream_case> small_streams() {
  std::vector<stream_case> cases;
  // Five lines of six 8-bit pixels: a line handed twice (repeats, then
  // literals), a line cleared to white, a repeat cut at the line's end, a
  // literal run of eight pixels cut after six (its last two bytes, 0 and
  // 128, are the next line: once, cleared).
  const std::string gray_lines = bytes({1, 2, 0x10, 0xfe, 0xa, 0xb, 0xc}) + bytes({0, 0x80}) +
                                 bytes({0, 0xfd, 1, 2, 3, 4, 5, 0x77}) +
                                 bytes({0, 0xf9, 1, 2, 3, 4, 5, 6, 0, 0x80});
  // A page of three lines whose one line is handed 256 times, then a page
  // of one cleared line right after it.
  const std::string past_the_page = bytes({0xff, 5, 0x42});
  for (bool big : {true, false}) {
    const char* sync2 = big ? "RaS2" : "2SaR";
    cases.push_back({big ? "PWG 8-bit gray, big-endian" : "CUPS v2 8-bit gray, little-endian",
                     sync2 + header_bytes(page(6, 5, 8, CUPS_CSPACE_SW), big) + gray_lines +
                         header_bytes(page(6, 3, 8, CUPS_CSPACE_SW), big) + past_the_page +
                         header_bytes(page(6, 1, 8, CUPS_CSPACE_K), big) + bytes({0, 0x80})});
    // 1-bit black, 20 pixels in 3 bytes: cleared to 0.
    cases.push_back({"v2 1-bit black", sync2 + header_bytes(page(20, 3, 1, CUPS_CSPACE_K), big) +
                                           bytes({0, 0xfe, 0xf0, 0x0f, 0x55}) +
                                           bytes({1, 0, 0xaa, 0x80})});
    // 24-bit RGB: a repeated pixel cut at the line's end, literal pixels
    // cut at it (the rest of the run read as the next line's codes).
    cases.push_back({"v2 24-bit RGB",
                     sync2 + header_bytes(page(4, 3, 24, CUPS_CSPACE_RGB, 3), big) +
                         bytes({0, 0x07, 1, 2, 3}) +
                         bytes({0, 0xfe, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0xfc, 1, 1, 1, 0, 0x80, 9}) +
                         bytes({0, 0x80})});
    // 16-bit gray: the samples turned into this machine's order.
    cases.push_back({"v2 16-bit gray", sync2 + header_bytes(page(3, 2, 16, CUPS_CSPACE_W), big) +
                                           bytes({1, 0xfd, 1, 2, 3, 4, 5, 6})});
    // Planar RGB: each colour's line in turn, the page's lines three times
    // its height.
    cups_page_header2_t planar = page(4, 2, 24, CUPS_CSPACE_RGB, 3, 4);
    planar.cupsColorOrder = CUPS_ORDER_PLANAR;
    cases.push_back({"v2 planar RGB", sync2 + header_bytes(planar, big) + bytes({2, 3, 0x11}) +
                                          bytes({0, 0xfc, 1, 2, 3, 4, 1, 0x80})});
    // Version 1: no colour count (it comes from the colour space), plain
    // lines; version 3: plain lines of the whole header.
    cups_page_header2_t v1 = page(16, 2, 1, CUPS_CSPACE_K);
    v1.cupsNumColors = 0;
    cases.push_back(
        {"v1 1-bit black, plain", (big ? "RaSt" : "tSaR") + header_bytes(v1, big, true) +
                                      bytes({0x81, 0x42, 0xff, 0x00}) +
                                      header_bytes(v1, big, true) + bytes({1, 2, 3, 4})});
    cases.push_back(
        {"v3 24-bit RGB, plain", (big ? "RaS3" : "3SaR") +
                                     header_bytes(page(2, 2, 24, CUPS_CSPACE_SRGB, 3), big) +
                                     bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})});
    cases.push_back({"v3 16-bit gray, plain",
                     (big ? "RaS3" : "3SaR") + header_bytes(page(2, 1, 16, CUPS_CSPACE_SW), big) +
                         bytes({1, 2, 3, 4})});
    // Headers libcups refuses, each after a good page: bits of 0, 17 bits
    // a colour, no lines, bytes not whole pixels, no bytes, an unknown
    // colour space with no colour count.
    const std::string good =
        sync2 + header_bytes(page(8, 1, 8, CUPS_CSPACE_W), big) + bytes({0, 0x07, 0x33});
    cups_page_header2_t bad = page(8, 1, 0, CUPS_CSPACE_W, 1, 8);
    cases.push_back({"no bits", good + header_bytes(bad, big) + bytes({0, 0x80})});
    bad = page(8, 1, 17, CUPS_CSPACE_W);
    cases.push_back({"17 bits a colour", good + header_bytes(bad, big) + bytes({0, 0x80})});
    cases.push_back({"no lines", good + header_bytes(page(8, 0, 8, CUPS_CSPACE_W), big)});
    cases.push_back({"bytes not whole pixels",
                     good + header_bytes(page(3, 1, 24, CUPS_CSPACE_RGB, 3, 10), big)});
    cases.push_back({"no bytes", good + header_bytes(page(0, 1, 8, CUPS_CSPACE_W), big)});
    bad = page(8, 1, 8, static_cast<cups_cspace_t>(25), 1);
    bad.cupsNumColors = 0;
    cases.push_back({"unknown colour space", good + header_bytes(bad, big) + bytes({0, 0x80})});
  }
  // Apple raster: sRGB with duplex and tumble, a quality, a media type and
  // tray, cleared to white; gray; CMYK cleared to 0; an unknown colour
  // space and media type; a line repeated past its page.
  cases.push_back(
      {"Apple 24-bit sRGB, gray, CMYK",
       apple_start(4) + apple_page(24, 1, 5, 4, 2, 5, 3, 2) + bytes({1, 0x01, 1, 2, 3, 0x80}) +
           bytes({0, 0xfe, 1, 2, 3, 4, 5, 6, 0x80}) + bytes({0, 0x80}) + apple_page(8, 0, 7, 2, 3) +
           bytes({5, 0xfa, 1, 2, 3, 4, 5, 6, 7}) + apple_page(32, 6, 2, 1) +
           bytes({0, 0x00, 1, 2, 3, 4}) + apple_page(8, 9, 3, 1, 0, 3, 20) + bytes({0, 0x80})});
  cases.push_back({"Apple, little-endian sync word",
                   std::string("RINUTSA\0", 8) + bytes({0, 0, 0, 1}) + apple_page(16, 0, 2, 1) +
                       bytes({0, 0xff, 1, 2, 3, 4})});
  cases.push_back({"Apple, no bits", apple_start(1) + apple_page(0, 0, 2, 1) + bytes({0, 0x80})});
  cases.push_back({"no sync word", "RaSx" + header_bytes(page(1, 1, 8, CUPS_CSPACE_W), true)});
  cases.push_back({"empty", ""});
  return cases;
}

// Pages of random runs and line repeats: lines of several hundred pixels,
// enough bytes to cross the reads' and the buffer's edges in runs.
std::string random_runs(std::mt19937& rng, bool apple, unsigned bits, unsigned width,
                        unsigned pages) {
  const unsigned bpp = bits / 8;
  const cups_cspace_t space = bits == 24 ? CUPS_CSPACE_SRGB : CUPS_CSPACE_SW;
  std::string s = apple ? apple_start(pages) : std::string("RaS2");
  auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  for (unsigned p = 0; p < pages; ++p) {
    const unsigned height = 20 + below(40);
    s += apple ? apple_page(static_cast<int>(bits), bits == 24 ? 1 : 0, width, height)
               : header_bytes(page(width, height, bits, space, bits == 24 ? 3 : 1), true);
    for (unsigned y = 0; y < height;) {
      const unsigned repeat = below(8) == 0 ? below(256) : 0;
      s += static_cast<char>(repeat);
      y += repeat + 1;
      for (unsigned x = 0; x < width;) {
        const unsigned kind = below(20);
        if (kind == 0) {
          s += static_cast<char>(0x80);
          break;
        }
        // Now and then a repeat longer than what is left of the line (a
        // literal run that long would leave its last pixels to be read as
        // the next line's codes).
        unsigned n = kind < 10 ? 1 + below(128) : 1 + below(4);
        if (kind % 2) {
          n = std::min(n, width - x);
          s += static_cast<char>(257 - n);
          for (unsigned i = 0; i < n * bpp; ++i) s += static_cast<char>(rng());
        } else {
          s += static_cast<char>(n - 1);
          for (unsigned i = 0; i < bpp; ++i) s += static_cast<char>(rng());
        }
        x += n;
      }
    }
  }
  return s;
}

constexpr std::size_t most_lines = 100000;

void expect_same_as_libcups(const std::string& stream, const std::string& name) {
  const qvtest::raster_events theirs = libcups_raster_events(stream, most_lines);
  for (std::size_t chunk : chunks) {
    const std::string diff = first_difference(
        our_raster_events(stream, chunk, most_lines, qv::raster::default_most_line_bytes), theirs);
    ASSERT_EQ(diff, "") << name << ", read " << chunk << " bytes at a time";
  }
}

TEST(RasterStream, SmallStreamsReadAsLibcupsReadsThem) {
  for (const stream_case& c : small_streams()) {
    SCOPED_TRACE(c.name);
    expect_same_as_libcups(c.stream, c.name);
    // The table's streams are read as far as their last byte, so that each
    // case shows what it was made for.
    const qvtest::raster_events theirs = libcups_raster_events(c.stream, most_lines);
    EXPECT_TRUE(theirs.back() == "no header" || theirs.back() == "no stream") << theirs.back();
  }
}

TEST(RasterStream, StreamsCutAtEveryByteEndWhereLibcupsEnds) {
  for (const stream_case& c : small_streams()) {
    for (std::size_t cut = 0; cut < c.stream.size(); ++cut) {
      const std::string stream = c.stream.substr(0, cut);
      const qvtest::raster_events theirs = libcups_raster_events(stream, most_lines);
      for (std::size_t chunk : {std::size_t{7}, std::size_t{1} << 30}) {
        const std::string diff = first_difference(
            our_raster_events(stream, chunk, most_lines, qv::raster::default_most_line_bytes),
            theirs);
        ASSERT_EQ(diff, "") << c.name << " cut after " << cut << " bytes, read " << chunk
                            << " at a time";
      }
    }
  }
}

TEST(RasterStream, RandomRunsReadAsLibcupsReadsThem) {
  std::mt19937 rng(20270104);
  for (int round = 0; round < 12; ++round) {
    const bool apple = round % 3 == 2;
    const unsigned bits = round % 2 ? 24 : 8;
    const std::string stream = random_runs(rng, apple, bits, 300 + rng() % 2600, 3);
    const std::string name = std::string(apple ? "Apple" : "PWG") + " round " +
                             std::to_string(round) + ", " + std::to_string(bits) + " bits";
    expect_same_as_libcups(stream, name);
    // Cut within its lines: the same lines before the end, then none.
    const std::string cut = stream.substr(0, stream.size() * (1 + round % 5) / 6);
    expect_same_as_libcups(cut, name + ", cut");
  }
}

// Lines libcups hands out that cannot hold their pixels, or that a
// reader's limit forbids: ours reads the header as libcups does, and gives
// no line.
TEST(RasterStream, NoLineShorterThanItsPixelsOrPastTheLimit) {
  struct refused_case {
    const char* name;
    std::string stream;
    std::size_t most_line_bytes;
  };
  const refused_case cases[] = {
      {"8-bit gray of 10 pixels in 4 bytes",
       "RaS2" + header_bytes(page(10, 2, 8, CUPS_CSPACE_SW, 1, 4), true) + bytes({1, 0x03, 7}),
       qv::raster::default_most_line_bytes},
      {"plain 24-bit RGB of 4 pixels in 6 bytes",
       "RaS3" + header_bytes(page(4, 1, 24, CUPS_CSPACE_RGB, 3, 6), true) + std::string(6, 'x'),
       qv::raster::default_most_line_bytes},
      {"Apple 1-bit of 10 pixels (the bytes rounded down, to 1)",
       apple_start(1) + apple_page(1, 0, 10, 1) + bytes({0, 0x00, 0xff}),
       qv::raster::default_most_line_bytes},
      {"a line of 32 bytes past a limit of 16",
       "RaS2" + header_bytes(page(32, 1, 8, CUPS_CSPACE_SW), true) + bytes({0, 0x80}), 16},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.name);
    const qvtest::raster_events theirs = libcups_raster_events(c.stream, most_lines);
    ASSERT_GE(theirs.size(), 2u);
    ASSERT_EQ(theirs[1].rfind("line ", 0), 0u) << theirs[1];
    for (std::size_t chunk : chunks) {
      const qvtest::raster_events ours =
          our_raster_events(c.stream, chunk, most_lines, c.most_line_bytes);
      EXPECT_EQ(ours, (qvtest::raster_events{theirs[0], "no line"}));
    }
  }
}

// A header may ask for lines of 2 GiB; the reader allocates nothing for
// them and refuses the first.
TEST(RasterStream, AHugeLineIsRefusedBeforeItIsAllocated) {
  const unsigned huge = 0x7ffffff8;
  const std::string stream =
      "RaS2" + header_bytes(page(huge, 1, 8, CUPS_CSPACE_SW, 1, huge), true) + bytes({0, 0x80});
  const qvtest::raster_events ours =
      our_raster_events(stream, 1 << 30, most_lines, qv::raster::default_most_line_bytes);
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(qvtest::header_of(ours[0]).cupsBytesPerLine, huge);
  EXPECT_EQ(ours[1], "no line");
}

}  // namespace
