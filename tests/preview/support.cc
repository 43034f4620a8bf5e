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

std::string formatter_bytes::setup() const {
  if (fam == family::hp) return "\x1b" "E\x1b&l0O\x1b&l8D\x1b(8U\x1b(s0p16.66h8.5v0s-1b0T\x1b&a4L";
  // The two dot-matrix families differ only in the 12-cpi command.
  const char pitch = fam == family::ibm ? ':' : 'M';
  const char bytes[] = {'\x1b', '0', '\x1b', pitch, '\x1b', 'C',  'X',
                        '\x1b', 'B', 6,      'V',   '\0',   '\x1b', '3',
                        static_cast<char>(2106 / lines)};
  return std::string(bytes, sizeof bytes);
}

std::string formatter_bytes::page(int number, const std::vector<std::string>& body) const {
  const bool hp = fam == family::hp;
  std::string p = hp ? "\f\x1b&l8D" : "\f\x1bG";
  p += "print dtg = " + dtg + "\r\n file dtg = " + dtg;
  p +=
      std::string(line_width() - 29 > int(name.size()) ? line_width() - 29 - name.size() : 0, ' ') +
      name + "\r\n";
  p += ruler(hp ? 145 : 96) + "\r\n";
  if (!hp) p += "\x1bH\r\n";
  p += hp ? "\x1b&a540va0H\x1b&l" + std::to_string(456 / lines) + "C"
          : std::string(
                "\x0b\x1b"
                "3") +
                char(2106 / lines);
  for (const std::string& line : body) p += line + "\r\n";
  p += hp ? "\x1b&a7668va0H"
          : "\x1b"
            "0\x0b\r";
  p += std::string(line_width() - 12, ' ') + "Page - " + std::to_string(number) + " -";
  return p;
}

std::string formatter_bytes::file(const std::vector<std::vector<std::string>>& pages) const {
  std::string s;
  for (std::size_t i = 0; i < pages.size(); ++i) s += page(static_cast<int>(i) + 1, pages[i]);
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

bool file_exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace qv::preview::testing
