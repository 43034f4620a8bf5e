// SPDX-License-Identifier: Apache-2.0
// The command line of quivan-preview.
#include "preview/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview/interpret.h"
#include "support/whole_stream.h"

namespace qv::preview {
namespace {

// Builds the argument vector as main() gets it: program name first, null pointer last and not
// counted in argc. The pointers lead into the strings of `args`, so the name is inserted before
// any pointer is taken, and they hold only until this function returns.
cli_parse parse(std::vector<std::string> args) {
  args.insert(args.begin(), "quivan-preview");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(args.size()), argv.data());
}

// Covers both spellings of a value, `--dpi 300` style and `--dpi=300` style, and options before
// and after the stream. An empty `pdf` means that no PDF is wanted, while "-" is a real choice
// that sends it to standard output.
TEST(CommandLine, Options) {
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::string pdf, png_dir;
    int dpi;
    const char* paper_name;
    const char* fam;  // "" when detected
  } rows[] = {
      {"defaults", {"out/12221621.SPL"}, "out/12221621.pdf", "", 150, "letter", ""},
      {"-o", {"-o", "x.pdf", "s.spl"}, "x.pdf", "", 150, "letter", ""},
      {"--output=", {"--output=y.pdf", "s.spl"}, "y.pdf", "", 150, "letter", ""},
      {"--png and --dpi",
       {"s.spl", "--png", "img", "--dpi=300"},
       "s.pdf",
       "img",
       300,
       "letter",
       ""},
      {"--paper a4", {"--paper=a4", "s.spl"}, "s.pdf", "", 150, "a4", ""},
      {"--family", {"--family", "ibm", "s.spl"}, "s.pdf", "", 150, "letter", "ibm"},
      {"standard input with -o", {"-o", "-", "-"}, "-", "", 150, "letter", ""},
      {"--no-pdf", {"--no-pdf", "--png=img", "s.spl"}, "", "img", 150, "letter", ""},
      {"--no-pdf from standard input",
       {"--png", "img", "--no-pdf", "-"},
       "",
       "img",
       150,
       "letter",
       ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const cli_parse p = parse(r.args);
    // Stops the test before the empty optional is dereferenced below, and shows the parser's
    // message as the reason.
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_EQ(p.options->pdf, r.pdf);
    EXPECT_EQ(p.options->png_dir, r.png_dir);
    EXPECT_EQ(p.options->dpi, r.dpi);
    // The names are C strings, so their characters are compared and not their addresses.
    EXPECT_STREQ(p.options->loaded.name, r.paper_name);
    // An unset family becomes "", which no family is called, so a row can tell detection from an
    // explicit choice.
    EXPECT_EQ(p.options->fam ? std::string(family_name(*p.options->fam)) : "", r.fam);
  }
  // Neither call names a STREAM: help and version are accepted without one, although an empty
  // command line is a mistake.
  EXPECT_TRUE(parse({"--help"}).options->help);
  EXPECT_TRUE(parse({"-V"}).options->version);
}

// Rows about a bad option or value also name a stream where they can, so that the missing stream
// is not the mistake reported. For the same reason the row with both --no-pdf and -o passes --png,
// which --no-pdf needs.
TEST(CommandLine, Mistakes) {
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::string error;
  } rows[] = {
      {"no stream", {}, "no STREAM given"},
      {"two streams", {"a", "b"}, "only one STREAM can be given"},
      {"an unknown long option", {"--colour", "a"}, "unknown option '--colour'"},
      {"an unknown short option", {"-x", "a"}, "unknown option '-x'"},
      {"-o without its file", {"a", "-o"}, "option '-o' needs an argument"},
      {"--png without its directory", {"a", "--png"}, "option '--png' needs an argument"},
      {"a bad paper", {"--paper=legal", "a"}, "invalid --paper 'legal' (letter or a4)"},
      {"a bad family", {"--family=star", "a"}, "invalid --family 'star' (epson, ibm or hp)"},
      {"a bad resolution", {"--dpi=9x", "a"}, "invalid --dpi '9x' (10 to 2400)"},
      {"standard input without -o", {"-"}, "reading standard input needs -o FILE.pdf"},
      {"--no-pdf without --png", {"--no-pdf", "a"}, "--no-pdf needs --png DIR"},
      {"--no-pdf with -o",
       {"--no-pdf", "--png=i", "-o", "x.pdf", "a"},
       "--no-pdf and -o cannot be given together"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const cli_parse p = parse(r.args);
    // A mistake leaves `options` empty and fills `error`, so a caller needs to test only the one
    // to know whether to read the other.
    EXPECT_FALSE(p.options);
    EXPECT_EQ(p.error, r.error);
  }
}

// The .SPL ending gives way to .pdf; names without it get .pdf added. A dot in a directory name or
// at the start of a file name begins no extension, and x.pdf becomes x.pdf.pdf, which keeps the
// output from naming the stream.
TEST(CommandLine, OutputNames) {
  struct row {
    std::string stream, pdf;
  } rows[] = {
      {"12221621.SPL", "12221621.pdf"}, {"out/12221621.SPL", "out/12221621.pdf"},
      {"stream", "stream.pdf"},         {"a.b/stream", "a.b/stream.pdf"},
      {".hidden", ".hidden.pdf"},       {"x.pdf", "x.pdf.pdf"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.stream);
    EXPECT_EQ(default_pdf_name(r.stream), r.pdf);
  }
  // The images take their stem from the PDF's file name, without directory or extension. If the
  // PDF goes to standard output or is not written, the stream's name serves instead, and "sheet"
  // is left when that is standard input too.
  cli_options o;
  o.stream = "out/12221621.SPL";
  o.pdf = "pdfs/preview.pdf";
  EXPECT_EQ(png_stem(o), "preview");
  o.pdf = "-";
  EXPECT_EQ(png_stem(o), "12221621");
  o.pdf.clear();  // --no-pdf
  EXPECT_EQ(png_stem(o), "12221621");
  // `pdf` is still empty from the step before, so neither name can supply a stem.
  o.stream = "-";
  EXPECT_EQ(png_stem(o), "sheet");
}

}  // namespace
}  // namespace qv::preview
