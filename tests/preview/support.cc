#include "support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qv::preview::testing {

std::string ruler(int length) {
  std::string r;
  for (int column = 1; column <= length; ++column)
    r += column == 9 ? ':' : column >= 19 && (column - 19) % 10 == 0 ? '+' : '=';
  return r;
}

std::string formatter_bytes::setup() const {
  const int n = 2106 / lines;
  switch (fam) {
    case family::epson:
      return std::string(
                 "\x1b"
                 "0\x1bM\x1b"
                 "CX\x1b"
                 "B\x06V",
                 11) +
             '\0' +
             "\x1b"
             "3" +
             char(n);
    case family::ibm:
      return std::string(
                 "\x1b"
                 "0\x1b:\x1b"
                 "CX\x1b"
                 "B\x06V",
                 11) +
             '\0' +
             "\x1b"
             "3" +
             char(n);
    case family::hp:
      return "\x1b"
             "E\x1b&l0O\x1b&l8D\x1b(8U\x1b(s0p16.66h8.5v0s-1b0T\x1b&a4L";
  }
  return {};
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
  scratch_dir capture;
  const std::string out = capture.file("out"), err = capture.file("err");
  process_result result;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args, vars;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    args.push_back(nullptr);
    vars.push_back(nullptr);
    execve(args[0], args.data(), vars.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  result.out = read_file(out);
  result.err = read_file(err);
  return result;
}

scratch_dir::scratch_dir() {
  char tmpl[] = "/tmp/quivan-preview-test-XXXXXX";
  if (mkdtemp(tmpl)) path = tmpl;
}

scratch_dir::~scratch_dir() {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

}  // namespace qv::preview::testing
