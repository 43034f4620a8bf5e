// quivan-preview: renders a printer byte stream as the printer puts it on
// paper, into a PDF and optionally PNG images. See usage_text() and the
// manual page quivan-preview(1).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "preview/cli.h"
#include "preview/fonts.h"
#include "preview/interpret.h"
#include "preview/render.h"

namespace {

constexpr const char* program = "quivan-preview";

bool read_stream(const std::string& path, std::string& bytes, std::string& error) {
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  const std::string name = path == "-" ? "standard input" : "'" + path + "'";
  if (!in) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  char chunk[1 << 16];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, n);
  if (std::ferror(in)) error = "cannot read " + name + ": " + std::strerror(errno);
  if (in != stdin) std::fclose(in);
  return error.empty();
}

bool make_directory(const std::string& dir, std::string& error) {
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    error = "'" + dir + "' is not a directory";
    return false;
  }
  if (mkdir(dir.c_str(), 0777) == 0) return true;
  error = "cannot create '" + dir + "': " + std::strerror(errno);
  return false;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qv::preview;
  const cli_parse parsed = parse_command_line(argc, argv);
  if (!parsed.options) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program,
                 parsed.error.c_str(), program);
    return 2;
  }
  const cli_options& o = *parsed.options;
  if (o.help) {
    std::fputs(usage_text(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("%s (QUIVAN) %s\n", program, QV_PREVIEW_VERSION);
    return 0;
  }
  std::string bytes, error;
  if (!read_stream(o.stream, bytes, error)) return fail(error);

  layout l = interpret(bytes, o.fam, o.loaded);
  for (const std::string& w : outside_warnings(l))
    std::fprintf(stderr, "%s: warning: %s\n", program, w.c_str());
  if (l.sheets_not_kept > 0)
    std::fprintf(stderr, "%s: warning: the stream puts out %zu sheets more than the %zu shown\n",
                 program, l.sheets_not_kept, max_sheets);
  if (l.sheets.empty()) {
    std::fprintf(stderr,
                 "%s: warning: the stream puts no sheet out; the PDF holds one blank page\n",
                 program);
    sheet blank;
    blank.width = o.loaded.width;
    blank.height = o.loaded.height;
    blank.printable = {0, 0, blank.width, blank.height};
    l.sheets.push_back(blank);
  }

  error = write_pdf(l, o.pdf, o.stream == "-" ? "standard input" : o.stream);
  if (error.empty() && !o.png_dir.empty() && make_directory(o.png_dir, error))
    error = write_pngs(l, o.png_dir, png_stem(o), o.dpi);
  release_font_caches();
  return error.empty() ? 0 : fail(error);
}
