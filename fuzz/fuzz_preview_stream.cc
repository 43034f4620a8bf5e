// SPDX-License-Identifier: Apache-2.0
// Any bytes through the preview's interpreters, each family in turn, on
// both papers. The stream must never throw the model out of its sheets, and
// fed in pieces (their sizes taken from the bytes themselves) it must give
// the sheets it gives when fed whole.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "preview/interpret.h"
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
      if (!same_runs(l.sheets[i], pieces.sheets[i])) std::abort();
  }
  (void)interpret(stream, std::nullopt, a4_paper);
  return 0;
}
