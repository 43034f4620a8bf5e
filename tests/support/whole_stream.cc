// SPDX-License-Identifier: Apache-2.0
#include "support/whole_stream.h"

#include <algorithm>
#include <utility>

#include "preview/interpret.h"

namespace qv::preview {

void layout_sink::take(sheet&& s) {
  if (out_.sheets.size() < max_sheets)
    out_.sheets.push_back(std::move(s));
  else
    ++out_.sheets_not_kept;
}

layout interpret(std::string_view stream, std::optional<family> fam, const paper& loaded) {
  layout out;
  out.fam = fam ? *fam : detect_family(stream);
  layout_sink sink(out);
  stream_interpreter printer(out.fam, loaded, sink);
  printer.feed(stream);
  printer.finish();
  return out;
}

std::vector<std::string> outside_warnings(const layout& l) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < l.sheets.size(); ++i)
    if (std::string w = sheet_warning(l.sheets[i], i + 1); !w.empty())
      lines.push_back(std::move(w));
  return lines;
}

dot_box dot_bounds(const sheet& s) {
  dot_box b;
  for (const dot_image& im : s.images)
    for (std::size_t r = 0; r < im.rows; ++r)
      for (std::size_t c = 0; c < im.width; ++c)
        if (im.dot(c, r)) {
          b.left = std::min(b.left, im.x + c * im.dot_width);
          b.right = std::max(b.right, im.x + (c + 1) * im.dot_width);
          b.top = std::min(b.top, im.top + r * im.dot_height);
          b.bottom = std::max(b.bottom, im.top + (r + 1) * im.dot_height);
        }
  return b;
}

const char* family_name(family fam) { return qv::family_of(fam).name; }

void parse_pcl(std::string_view stream, pcl_handler& handler) {
  pcl_parser p(handler);
  p.feed(stream);
  p.finish();
}

}  // namespace qv::preview
