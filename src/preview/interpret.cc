// SPDX-License-Identifier: Apache-2.0
#include "preview/interpret.h"

#include "preview/dot_matrix_printer.h"
#include "preview/escp_commands.h"
#include "preview/pcl_interpreter.h"
#include "preview/pcl_syntax.h"

namespace qv::preview {

// Chooses a printer for a byte stream, runs the stream through it and words the warnings about
// what a sheet lost. Detection scans the bytes it is given, while stream_interpreter passes each
// piece either to the dot-matrix printer or through the PCL parser to the PCL interpreter.
family detect_family(std::string_view stream) {
  if (starts_with_pcl_reset(stream)) return family::hp;
  for (std::size_t i = 0; i < stream.size();) {
    if (stream[i] != '\x1b') {
      ++i;
      continue;
    }
    // The byte after the colon decides, so a sequence cut off before it settles nothing.
    if (i + 2 < stream.size() && stream[i + 1] == ':')
      return stream[i + 2] != '\0' ? family::ibm : family::epson;
    // Skipping whole sequences keeps image data that happens to contain ESC and a colon from being
    // taken for a command. The length is at least 1 here, so the loop always advances.
    i += escape_length(family::epson, stream, i);
  }
  return family::epson;
}

// Holds either dot_matrix alone or pcl and parser together; feed and finish tell the two cases
// apart by dot_matrix. The parser is built on *pcl, so pcl is emplaced first and, being declared
// first, destroyed last.
struct stream_interpreter::printer {
  printer(family fam, const paper& loaded, sheet_sink& out) {
    if (qv::family_of(fam).language == printer_language::pcl) {
      pcl.emplace(loaded, out);
      parser.emplace(*pcl);
    } else {
      dot_matrix.emplace(fam, loaded, out);
    }
  }
  std::optional<dot_matrix_printer> dot_matrix;
  std::optional<pcl_interpreter> pcl;
  std::optional<pcl_parser> parser;
};

stream_interpreter::stream_interpreter(family fam, const paper& loaded, sheet_sink& out)
    : p_(std::make_unique<printer>(fam, loaded, out)) {}

// Defined here because unique_ptr needs the complete printer type to delete it.
stream_interpreter::~stream_interpreter() = default;

void stream_interpreter::feed(std::string_view piece) {
  if (p_->dot_matrix)
    p_->dot_matrix->feed(piece);
  else
    p_->parser->feed(piece);
}

void stream_interpreter::finish() {
  if (p_->dot_matrix) return p_->dot_matrix->finish();
  // The parser ends before the interpreter it feeds, so that anything it still passes on arrives
  // in time.
  p_->parser->finish();
  p_->pcl->finish();
}

std::string sheet_warning(const sheet& s, std::size_t number) {
  const edge_counts& o = s.outside;
  if (o.total() == 0 && s.characters_dropped == 0 && s.image_rows_dropped == 0) return {};
  std::string line = "sheet " + std::to_string(number) + ":";
  if (o.total() > 0) {
    line += " " + std::to_string(o.total()) + (o.total() == 1 ? " character" : " characters") +
            " outside the printable area:";
    // A space precedes the first edge named and a comma each later one: "11 past the right edge, 1
    // past the bottom edge".
    const char* sep = " ";
    const std::pair<long, const char*> edges[] = {
        {o.left, "left"}, {o.right, "right"}, {o.top, "top"}, {o.bottom, "bottom"}};
    for (const auto& [n, name] : edges) {
      if (n == 0) continue;
      line += sep + std::to_string(n) + " past the " + name + " edge";
      sep = ", ";
    }
  }
  if (s.characters_dropped > 0)
    line += std::string(o.total() > 0 ? ";" : "") + " " + std::to_string(s.characters_dropped) +
            (s.characters_dropped == 1 ? " character" : " characters") + " past the " +
            std::to_string(max_characters_per_sheet) + " a sheet holds are not shown";
  // A semicolon is needed only after an earlier clause. The shift by 20 turns bytes into MiB.
  if (s.image_rows_dropped > 0)
    line += std::string(o.total() > 0 || s.characters_dropped > 0 ? ";" : "") + " " +
            std::to_string(s.image_rows_dropped) + (s.image_rows_dropped == 1 ? " row" : " rows") +
            " of graphics past the " + std::to_string(max_image_bytes_per_sheet >> 20) +
            " MiB a sheet holds are not shown";
  return line;
}

std::optional<family> family_from_name(std::string_view name) {
  for (const qv::printer_family& f : qv::families) {
    if (name == f.name) return f.id;
  }
  return std::nullopt;
}

}  // namespace qv::preview
