#include "preview/interpret.h"

#include "preview/dot_matrix.h"
#include "preview/escp_commands.h"
#include "preview/pcl.h"
#include "preview/pcl_syntax.h"

namespace qv::preview {

family detect_family(std::string_view stream) {
  if (starts_with_pcl_reset(stream)) return family::hp;
  for (std::size_t i = 0; i < stream.size();) {
    if (stream[i] != '\x1b') {
      ++i;
      continue;
    }
    if (i + 2 < stream.size() && stream[i + 1] == ':')
      return stream[i + 2] != '\0' ? family::ibm : family::epson;
    i += escape_length(family::epson, stream, i);
  }
  return family::epson;
}

layout interpret(std::string_view stream, std::optional<family> fam, const paper& loaded) {
  const family f = fam ? *fam : detect_family(stream);
  return f == family::hp ? interpret_pcl(stream, loaded) : interpret_dot_matrix(stream, f, loaded);
}

std::vector<std::string> outside_warnings(const layout& l) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < l.sheets.size(); ++i) {
    const edge_counts& o = l.sheets[i].outside;
    if (o.total() == 0) continue;
    std::string line = "sheet " + std::to_string(i + 1) + ": " + std::to_string(o.total()) +
                       (o.total() == 1 ? " character" : " characters") +
                       " outside the printable area:";
    const char* sep = " ";
    const std::pair<long, const char*> edges[] = {
        {o.left, "left"}, {o.right, "right"}, {o.top, "top"}, {o.bottom, "bottom"}};
    for (const auto& [n, name] : edges) {
      if (n == 0) continue;
      line += sep + std::to_string(n) + " past the " + name + " edge";
      sep = ", ";
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

const char* family_name(family fam) {
  switch (fam) {
    case family::epson:
      return "epson";
    case family::ibm:
      return "ibm";
    case family::hp:
      return "hp";
  }
  return "epson";
}

std::optional<family> family_from_name(std::string_view name) {
  if (name == "epson") return family::epson;
  if (name == "ibm") return family::ibm;
  if (name == "hp") return family::hp;
  return std::nullopt;
}

}  // namespace qv::preview
