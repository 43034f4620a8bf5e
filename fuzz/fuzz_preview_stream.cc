// SPDX-License-Identifier: Apache-2.0
// Any bytes through the preview's interpreters, each family in turn, on
// both papers. The stream must never throw the model out of its sheets, and
// fed in pieces (their sizes taken from the bytes themselves) it must give
// the sheets it gives when fed whole. A sheet's images gathered for the PDF
// (page_dots.h) must hold the same black dots as the sheet's own.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <tuple>

#include "preview/interpret.h"
#include "preview/page_dots.h"
#include "support/whole_stream.h"

namespace {

using namespace qv::preview;

bool same_runs(const sheet& a, const sheet& b) {
  if (a.runs.size() != b.runs.size() || a.outside.total() != b.outside.total() ||
      a.characters_dropped != b.characters_dropped || a.images.size() != b.images.size() ||
      a.image_rows_dropped != b.image_rows_dropped)
    return false;
  for (std::size_t i = 0; i < a.images.size(); ++i) {
    const dot_image &p = a.images[i], &q = b.images[i];
    if (p.x != q.x || p.top != q.top || p.dot_width != q.dot_width ||
        p.dot_height != q.dot_height || p.width != q.width || p.rows != q.rows || p.bits != q.bits)
      return false;
  }
  for (std::size_t i = 0; i < a.runs.size(); ++i) {
    const text_run &r = a.runs[i], &s = b.runs[i];
    if (r.text != s.text || r.x != s.x || r.baseline != s.baseline || r.pitch != s.pitch ||
        r.height != s.height || r.bold != s.bold || r.italic != s.italic ||
        r.underline != s.underline)
      return false;
  }
  return true;
}

// The black dots of an image: corners in millionths of an inch and size.
void add_dots(const dot_image& im, std::set<std::tuple<long, long, long, long>>& out) {
  const std::size_t n = im.row_bytes();
  for (std::size_t r = 0; r < im.rows; ++r)
    for (std::size_t b = 0; b < n; ++b) {
      if (!im.bits[r * n + b]) continue;
      for (std::size_t c = 8 * b; c < 8 * b + 8 && c < im.width; ++c)
        if (im.dot(c, r))
          out.insert({std::lround((im.x + static_cast<double>(c) * im.dot_width) * 1e6),
                      std::lround((im.top + static_cast<double>(r) * im.dot_height) * 1e6),
                      std::lround(im.dot_width * 1e6), std::lround(im.dot_height * 1e6)});
    }
}

bool same_dots_gathered(const sheet& s) {
  std::set<std::tuple<long, long, long, long>> own, gathered;
  for (const dot_image& im : s.images) add_dots(im, own);
  const gathered_dots g = gather_dots(s.images);
  for (const dot_image& im : g.gathered) add_dots(im, gathered);
  for (const dot_image* im : g.unchanged) add_dots(*im, gathered);
  return own == gathered;
}

layout in_pieces(std::string_view stream, family fam) {
  layout l;
  layout_sink sink(l);
  stream_interpreter printer(fam, letter_paper, sink);
  for (std::size_t at = 0, k = 0; at < stream.size(); ++k) {
    const std::size_t n = 1 + static_cast<unsigned char>(stream[k % stream.size()]) % 64;
    printer.feed(stream.substr(at, n));
    at += n;
  }
  printer.finish();
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  for (auto fam : {family::epson, family::ibm, family::hp}) {
    const auto l = interpret(stream, fam, letter_paper);
    (void)outside_warnings(l);
    const auto pieces = in_pieces(stream, fam);
    if (pieces.sheets.size() != l.sheets.size()) std::abort();
    for (std::size_t i = 0; i < l.sheets.size(); ++i)
      if (!same_runs(l.sheets[i], pieces.sheets[i]) || !same_dots_gathered(l.sheets[i]))
        std::abort();
  }
  (void)interpret(stream, std::nullopt, a4_paper);
  return 0;
}
