// SPDX-License-Identifier: Apache-2.0
#include "printer_app/web/change_buttons.h"

#include <cstring>

namespace qv::printer_app {

namespace {

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The path of a link: what follows the scheme and host when it has them,
// up to a query.
std::string_view path_of(std::string_view href) {
  const size_t scheme = href.find("://");
  if (scheme != std::string_view::npos) {
    const size_t slash = href.find('/', scheme + 3);
    href = slash == std::string_view::npos ? std::string_view("/") : href.substr(slash);
  }
  return href.substr(0, href.find('?'));
}

bool leads_to_change(std::string_view href) {
  const std::string_view path = path_of(href);
  return path == "/addprinter" || ends_with(path, "/config") || ends_with(path, "/delete") ||
         ends_with(path, "/cancelall");
}

bool leads_to_login(std::string_view href) { return path_of(href) == login_path; }

// `html` without the <a class="btn" href="..."> ... </a> whose link
// `drop` takes.
template <typename Drop>
std::string without_button_links(std::string_view html, Drop drop) {
  static constexpr std::string_view start = "<a class=\"btn\" href=\"";
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t link = html.find(start, at);
    if (link == std::string_view::npos) break;
    const size_t href = link + start.size();
    const size_t quote = html.find('"', href);
    const size_t end = quote == std::string_view::npos ? quote : html.find("</a>", quote);
    if (end == std::string_view::npos) break;
    if (drop(html.substr(href, quote - href))) {
      out.append(html.substr(at, link - at));
    } else {
      out.append(html.substr(at, end + 4 - at));
    }
    at = end + 4;
  }
  out.append(html.substr(at));
  return out;
}

// Whether the tag <input ...> is a submit button, by its type attribute
// (as PAPPL and the application write it, or unquoted).
bool is_submit(std::string_view tag) {
  for (std::string_view type : {"type=\"submit\"", "type='submit'", "type=submit"}) {
    const size_t at = tag.find(type);
    if (at != std::string_view::npos && at > 0 && std::strchr(" \t\n", tag[at - 1])) return true;
  }
  return false;
}

}  // namespace

std::string without_change_buttons(std::string_view html) {
  std::string links = without_button_links(html, leads_to_change);
  std::string_view rest = links;
  std::string out;
  for (;;) {
    const size_t tag = rest.find("<input");
    if (tag == std::string_view::npos) break;
    const size_t end = rest.find('>', tag);
    if (end == std::string_view::npos) break;
    out.append(rest.substr(0, tag));
    if (!is_submit(rest.substr(tag, end + 1 - tag))) out.append(rest.substr(tag, end + 1 - tag));
    rest = rest.substr(end + 1);
  }
  out.append(rest);
  return out;
}

std::string without_login_link(std::string_view html) {
  return without_button_links(html, leads_to_login);
}

}  // namespace qv::printer_app
