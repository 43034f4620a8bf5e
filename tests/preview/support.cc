// SPDX-License-Identifier: Apache-2.0
#include "support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qv::preview::testing {

std::string ruler(int length) {
  std::string r;
  for (int column = 1; column <= length; ++column)
    r += column == 9 ? ':' : column >= 19 && (column - 19) % 10 == 0 ? '+' : '=';
  return r;
}

qv::family_bytes formatter_bytes::bytes() const {
  qv::family_bytes b;
  qv::family_of(fam).build(lines, &b);
  return b;
}

std::string formatter_bytes::setup() const {
  const qv::family_bytes b = bytes();
  return std::string(b.setup, b.setup_length);
}

std::string formatter_bytes::page(int number, const std::vector<std::string>& body,
                                  bool fresh) const {
  const qv::printer_family& f = qv::family_of(fam);
  const qv::family_bytes b = bytes();
  std::string p = fresh ? b.fresh_page_start : b.page_start;
  if (f.double_strike_header) p += "\x1bG";
  p += "print dtg = " + dtg + "\r\n file dtg = " + dtg;
  p +=
      std::string(line_width() - 29 > int(name.size()) ? line_width() - 29 - name.size() : 0, ' ') +
      name + "\r\n";
  p += ruler(f.ruler_columns) + "\r\n";
  if (f.double_strike_header) p += "\x1bH\r\n";
  p += b.body_start;
  for (const std::string& line : body) p += line + "\r\n";
  p += b.page_end;
  p += std::string(line_width() - 12, ' ') + "Page - " + std::to_string(number) + " -";
  return p;
}

std::string formatter_bytes::file(const std::vector<std::vector<std::string>>& pages) const {
  std::string s;
  const bool fresh = qv::family_of(fam).fresh_sheet_skips_ff;
  for (std::size_t i = 0; i < pages.size(); ++i)
    s += page(static_cast<int>(i) + 1, pages[i], fresh && i == 0);
  return s + "\f";
}

std::string formatter_bytes::stream(const std::vector<std::vector<std::string>>& pages) const {
  return setup() + file(pages);
}

const text_run* find_run(const sheet& s, const std::u32string& start) {
  for (const text_run& r : s.runs)
    if (r.text.compare(0, start.size(), start) == 0) return &r;
  return nullptr;
}

std::string ascii(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

process_result run_process(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, const std::string& cwd) {
  qvtest::run_options o;
  o.program = argv.at(0);
  o.args.assign(argv.begin() + 1, argv.end());
  o.env = env;
  o.cwd = cwd;
  const qvtest::run_result r = qvtest::run_program(o);
  return {r.exit_code, r.out, r.err};
}

const char* file_named_by(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && file_exists(v) ? v : nullptr;
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace qv::preview::testing
