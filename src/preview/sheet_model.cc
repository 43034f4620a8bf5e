// SPDX-License-Identifier: Apache-2.0
#include "preview/sheet_model.h"

#include <algorithm>
#include <cmath>

namespace qv::preview {

namespace {

constexpr double tolerance = 1e-7;

bool same_line(const text_run& r, const cell& at) {
  return std::fabs(r.end() - at.x) < tolerance && std::fabs(r.baseline - at.baseline) < tolerance &&
         std::fabs(r.top - at.top) < tolerance && std::fabs(r.pitch - at.pitch) < tolerance &&
         std::fabs(r.height - at.height) < tolerance && r.bold == at.bold &&
         r.italic == at.italic && r.underline == at.underline;
}

void trim_blanks(text_run& r) {
  if (r.underline) return;
  while (!r.text.empty() && r.text.back() == U' ') r.text.pop_back();
}

}  // namespace

void sheet_builder::set_sheet(double width, double height, area printable) {
  current_.width = width;
  current_.height = height;
  current_.printable = printable;
}

void sheet_builder::count(edge e) {
  switch (e) {
    case edge::left:
      ++current_.outside.left;
      break;
    case edge::right:
      ++current_.outside.right;
      break;
    case edge::top:
      ++current_.outside.top;
      break;
    case edge::bottom:
      ++current_.outside.bottom;
      break;
  }
}

void sheet_builder::lost(edge e) { count(e); }

void sheet_builder::keep(text_run& r, char32_t c) {
  r.text.push_back(c);
  ++current_.characters_kept;
}

void sheet_builder::place(char32_t c, const cell& at) {
  auto& runs = current_.runs;
  const bool full = current_.characters_kept >= max_characters_per_sheet;
  const bool extends = !runs.empty() && same_line(runs.back(), at);
  if (c == U' ' && !at.underline) {
    if (extends && !full) keep(runs.back(), c);
    return;
  }
  const area& p = current_.printable;
  const double right = at.x + at.pitch, bottom = at.top + at.height;
  if (at.x < p.left - tolerance)
    count(edge::left);
  else if (right > p.right + tolerance)
    count(edge::right);
  else if (at.top < p.top - tolerance)
    count(edge::top);
  else if (bottom > p.bottom + tolerance)
    count(edge::bottom);
  marked_ = true;
  if (right <= p.left + tolerance || at.x >= p.right - tolerance || bottom <= p.top + tolerance ||
      at.top >= p.bottom - tolerance)
    return;  // nothing of it reaches the paper
  if (full) {
    ++current_.characters_dropped;
    return;
  }
  if (extends) {
    keep(runs.back(), c);
    return;
  }
  if (!runs.empty()) trim_blanks(runs.back());
  text_run r;
  r.x = at.x;
  r.top = at.top;
  r.baseline = at.baseline;
  r.pitch = at.pitch;
  r.height = at.height;
  r.bold = at.bold;
  r.italic = at.italic;
  r.underline = at.underline;
  keep(r, c);
  runs.push_back(std::move(r));
}

void sheet_builder::image_row(double x, double top, double dot_width, double dot_height,
                              std::size_t width, const std::uint8_t* row) {
  marked_ = true;
  const std::size_t n = (width + 7) / 8;
  if (std::all_of(row, row + n, [](std::uint8_t b) { return b == 0; })) return;
  auto& images = current_.images;
  const bool joins =
      !images.empty() && images.back().width == width &&
      std::fabs(images.back().x - x) < tolerance &&
      std::fabs(images.back().dot_width - dot_width) < tolerance &&
      std::fabs(images.back().dot_height - dot_height) < tolerance &&
      std::fabs(images.back().top + images.back().rows * dot_height - top) < dot_height / 4;
  // A new block costs its record too, so that many small ones stay bounded.
  const std::size_t cost = n + (joins ? 0 : sizeof(dot_image));
  if (current_.image_bytes + cost > max_image_bytes_per_sheet) {
    ++current_.image_rows_dropped;
    return;
  }
  if (!joins) {
    dot_image im;
    im.x = x;
    im.top = top;
    im.dot_width = dot_width;
    im.dot_height = dot_height;
    im.width = width;
    images.push_back(std::move(im));
  }
  dot_image& im = images.back();
  im.bits.insert(im.bits.end(), row, row + n);
  if (width % 8) im.bits.back() &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
  ++im.rows;
  current_.image_bytes += cost;
}

void sheet_builder::eject() {
  if (!current_.runs.empty()) trim_blanks(current_.runs.back());
  sheet next;
  next.width = current_.width;
  next.height = current_.height;
  next.printable = current_.printable;
  out_.take(std::move(current_));
  current_ = std::move(next);
  marked_ = false;
}

void sheet_builder::finish() {
  if (marked_) eject();
}

}  // namespace qv::preview
