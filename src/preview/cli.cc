// SPDX-License-Identifier: Apache-2.0
#include "preview/cli.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>

#include "preview/interpret.h"

namespace qv::preview {

namespace {

// A path that ends in a slash gives an empty string, which png_stem turns into "sheet".
std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool parse_dpi(const char* text, int& dpi) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Text without digits, text left over after the number ("150x") and values out of range are
  // refused, and dpi then keeps its old value. For a number too large for a long, strtol returns
  // the nearest limit of the type, so the range test refuses that too.
  if (end == text || *end != '\0' || v < 10 || v > 2400) return false;
  dpi = static_cast<int>(v);
  return true;
}

// How the user spells the option with this code: -o, or --png.
std::string option_name(int code, const option* longs) {
  // Codes below 256 are the option letters themselves; parse_command_line numbers the options that
  // have no letter from 256 up.
  if (code < 256) return std::string("-") + static_cast<char>(code);
  for (; longs->name; ++longs)
    if (longs->val == code) return std::string("--") + longs->name;
  return "?";
}

}  // namespace

// The range and default of --dpi given here repeat those in parse_dpi and cli_options, so they
// have to change together.
const char* usage_text() {
  return "Usage: quivan-preview [options] STREAM\n"
         "Render a printer byte stream (Epson ESC/P, IBM Proprinter or HP PCL 5) as the\n"
         "printer puts it on paper: a PDF with one page per sheet, and PNG images.\n"
         "STREAM - reads standard input.\n"
         "\n"
         "  -o, --output=FILE.pdf  write the PDF there (default: STREAM's name with .pdf;\n"
         "                         - writes standard output)\n"
         "      --png=DIR          also write one PNG per sheet into DIR (8-bit gray, or\n"
         "                         1-bit where a sheet has no gray)\n"
         "      --no-pdf           write no PDF, only the PNG images of --png\n"
         "      --dpi=N            resolution of the PNG images, 10 to 2400 (default 150)\n"
         "      --paper=letter|a4  the paper loaded in the printer (default letter)\n"
         "      --family=epson|ibm|hp\n"
         "                         the printer family (default: detected from the stream)\n"
         "  -h, --help             show this help and exit\n"
         "  -V, --version          show the version and exit\n"
         "\n"
         "A warning on standard error names every sheet on which characters fall\n"
         "outside the printable area. Exit status: 0 success, 1 failure, 2 usage error.\n";
}

std::string default_pdf_name(const std::string& stream) {
  const std::string base = base_name(stream);
  // The dot is looked for in the file name alone, so that one in a directory's name is not taken
  // for an extension: "jobs.d/out" gives "jobs.d/out.pdf".
  const std::size_t dot = base.rfind('.');
  std::string name = stream.substr(0, stream.size() - base.size());
  // A dot at the very start does not begin an extension: ".job" gives ".job.pdf".
  name += (dot == std::string::npos || dot == 0 ? base : base.substr(0, dot)) + ".pdf";
  // A stream already named "a.pdf" would otherwise be overwritten by its own PDF; it gets
  // "a.pdf.pdf".
  return name == stream ? stream + ".pdf" : name;
}

std::string png_stem(const cli_options& o) {
  // With --no-pdf or a PDF on standard output there is no file name to use, so the stem comes from
  // the stream: jobs/a.prn gives "a".
  const bool named = !o.pdf.empty() && o.pdf != "-";
  std::string base =
      base_name(named ? o.pdf : (o.stream == "-" ? "sheet" : default_pdf_name(o.stream)));
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".pdf") == 0)
    base.resize(base.size() - 4);
  return base.empty() ? "sheet" : base;
}

cli_parse parse_command_line(int argc, char** argv) {
  enum { opt_png = 256, opt_dpi, opt_paper, opt_family, opt_no_pdf };
  static const option longs[] = {{"output", required_argument, nullptr, 'o'},
                                 {"png", required_argument, nullptr, opt_png},
                                 {"no-pdf", no_argument, nullptr, opt_no_pdf},
                                 {"dpi", required_argument, nullptr, opt_dpi},
                                 {"paper", required_argument, nullptr, opt_paper},
                                 {"family", required_argument, nullptr, opt_family},
                                 {"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, 'V'},
                                 {nullptr, 0, nullptr, 0}};
  cli_options o;
  cli_parse result;
  // Zero, unlike 1, also makes glibc's getopt forget a place inside a group of short options,
  // which an early error return can leave behind.
  optind = 0;  // start afresh on every call
  opterr = 0;
  for (;;) {
    // The leading colon makes a missing argument come back as ':' instead of '?', so that the two
    // errors get different messages.
    const int c = getopt_long(argc, argv, ":o:hV", longs, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'o':
        o.pdf = optarg;
        break;
      case opt_png:
        o.png_dir = optarg;
        break;
      case opt_no_pdf:
        o.no_pdf = true;
        break;
      case opt_dpi:
        if (!parse_dpi(optarg, o.dpi))
          return {std::nullopt, "invalid --dpi '" + std::string(optarg) + "' (10 to 2400)"};
        break;
      case opt_paper:
        if (!std::strcmp(optarg, "letter"))
          o.loaded = letter_paper;
        else if (!std::strcmp(optarg, "a4"))
          o.loaded = a4_paper;
        else
          return {std::nullopt, "invalid --paper '" + std::string(optarg) + "' (letter or a4)"};
        break;
      case opt_family:
        o.fam = family_from_name(optarg);
        if (!o.fam)
          return {std::nullopt,
                  "invalid --family '" + std::string(optarg) + "' (epson, ibm or hp)"};
        break;
      case 'h':
        o.help = true;
        break;
      case 'V':
        o.version = true;
        break;
      case ':':
        return {std::nullopt, "option '" + option_name(optopt, longs) + "' needs an argument"};
      // For an unknown long option optopt is 0, and the word itself is taken from argv, just
      // before optind.
      default:
        return {std::nullopt,
                "unknown option '" +
                    (optopt ? option_name(optopt, longs) : std::string(argv[optind - 1])) + "'"};
    }
  }
  // Help and version need no STREAM, so they return before the checks below; a bad option met in
  // the loop has already ended the parse.
  if (o.help || o.version) return {o, {}};
  if (optind >= argc) return {std::nullopt, "no STREAM given"};
  if (optind + 1 < argc) return {std::nullopt, "only one STREAM can be given"};
  o.stream = argv[optind];
  if (o.no_pdf) {
    if (o.png_dir.empty()) return {std::nullopt, "--no-pdf needs --png DIR"};
    if (!o.pdf.empty()) return {std::nullopt, "--no-pdf and -o cannot be given together"};
  } else if (o.pdf.empty()) {
    // Standard input has no name from which a PDF name could be made.
    if (o.stream == "-") return {std::nullopt, "reading standard input needs -o FILE.pdf"};
    o.pdf = default_pdf_name(o.stream);
  }
  result.options = o;
  return result;
}

}  // namespace qv::preview
