// SPDX-License-Identifier: Apache-2.0
// quivan-preview: renders a printer byte stream as the printer puts it on
// paper, into a PDF and optionally PNG images. See usage_text() and the
// manual page quivan-preview(1).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "preview/cli.h"
#include "preview/fonts.h"
#include "preview/interpret.h"
#include "preview/output_files.h"
#include "preview/render.h"

namespace {

constexpr const char* program = "quivan-preview";

// The stream, read in pieces through stdio's buffer.
class stream_reader {
 public:
  explicit stream_reader(const std::string& path)
      : name_(path == "-" ? "standard input" : "'" + path + "'"),
        in_(path == "-" ? stdin : std::fopen(path.c_str(), "rb")) {
    if (!in_) error_ = "cannot read " + name_ + ": " + std::strerror(errno);
  }
  ~stream_reader() {
    if (in_ && in_ != stdin) std::fclose(in_);
  }
  stream_reader(const stream_reader&) = delete;
  stream_reader& operator=(const stream_reader&) = delete;
  // Up to `most` bytes into buf: fewer only at the end of the stream or
  // after a failure (see error()).
  std::size_t read(char* buf, std::size_t most) {
    if (!in_ || !error_.empty()) return 0;
    std::size_t got = 0;
    while (got < most) {
      const std::size_t n = std::fread(buf + got, 1, most - got, in_);
      got += n;
      if (n == 0) break;
    }
    if (std::ferror(in_)) error_ = "cannot read " + name_ + ": " + std::strerror(errno);
    return got;
  }
  // Empty while all is well, else why the stream cannot be read.
  const std::string& error() const { return error_; }

 private:
  std::string name_;
  std::FILE* in_;
  std::string error_;
};

// Where the PNG files go: their directory, their stem and the stem they are
// written under until they are put in place.
struct png_names {
  std::string dir, stem, written_stem;
};

// Draws every sheet as the interpreter puts it out, with its warning, and
// counts the sheets past the most that are shown. Every PNG file is told to
// the outputs before it is written, so that a failed run removes it.
class render_sink : public qv::preview::sheet_sink {
 public:
  render_sink(qv::preview::pdf_writer* pdf, qv::preview::png_writer* png, const png_names& names,
              qv::preview::staged_outputs& outputs)
      : pdf_(pdf), png_(png), names_(names), outputs_(outputs) {}
  void take(qv::preview::sheet&& s) override {
    using namespace qv::preview;
    if (++sheets_ > max_sheets) return;
    if (const std::string w = sheet_warning(s, sheets_); !w.empty())
      std::fprintf(stderr, "%s: warning: %s\n", program, w.c_str());
    if (!error_.empty()) return;
    if (pdf_) {
      pdf_->add(s);
      error_ = pdf_->error();
    }
    if (error_.empty() && png_) {
      outputs_.add_png(names_.dir + "/" + png_name(names_.stem, sheets_ - 1),
                       names_.dir + "/" + png_name(names_.written_stem, sheets_ - 1));
      error_ = png_->add(s);
    }
  }
  std::size_t sheets() const { return sheets_; }
  const std::string& error() const { return error_; }

 private:
  qv::preview::pdf_writer* pdf_;  // none with --no-pdf
  qv::preview::png_writer* png_;
  const png_names& names_;
  qv::preview::staged_outputs& outputs_;
  std::size_t sheets_ = 0;
  std::string error_;
};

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

// Why an output may not be written for this stream, or empty.
std::string refused_output(const qv::preview::cli_options& o) {
  using namespace qv::preview;
  std::string why = o.no_pdf ? std::string() : refuse_output_as_stream(o.stream, o.pdf);
  if (why.empty() && !o.png_dir.empty())
    why = refuse_pngs_as_stream(o.stream, o.png_dir, png_stem(o));
  return why;
}

int preview(const qv::preview::cli_options& o) {
  using namespace qv::preview;
  stream_reader in(o.stream);
  if (!in.error().empty()) return fail(in.error());
  std::string error;
  if (!o.png_dir.empty() && !make_directory(o.png_dir, error)) return fail(error);

  // The family is told from the head of the stream; then the stream goes
  // through the interpreter piece by piece, and every sheet is drawn and
  // dropped as soon as it is put out.
  std::vector<char> buffer(detection_head);
  const std::size_t head = in.read(buffer.data(), buffer.size());
  if (!in.error().empty()) return fail(in.error());
  const family fam = o.fam ? *o.fam : detect_family({buffer.data(), head});

  // Declared before the writers, so that their files are closed before the
  // ones left unfinished are removed.
  staged_outputs outputs;
  std::string pdf_name;
  if (!o.no_pdf) {
    pdf_name = outputs.stage(o.pdf, &error);
    if (pdf_name.empty()) return fail(error);
  }
  png_names pngs{o.png_dir, png_stem(o), {}};
  if (!o.png_dir.empty()) {
    pngs.written_stem = outputs.stage_png_stem(o.png_dir, pngs.stem, &error);
    if (pngs.written_stem.empty()) return fail(error);
  }
  std::optional<pdf_writer> pdf;
  if (!o.no_pdf) {
    pdf.emplace(pdf_name, o.stream == "-" ? "standard input" : o.stream);
    if (!pdf->error().empty()) return fail(outputs.as_real(pdf->error()));
  }
  std::optional<png_writer> png;
  if (!o.png_dir.empty()) png.emplace(o.png_dir, pngs.written_stem, o.dpi);
  render_sink sink(pdf ? &*pdf : nullptr, png ? &*png : nullptr, pngs, outputs);
  stream_interpreter printer(fam, o.loaded, sink);
  printer.feed({buffer.data(), head});
  for (std::size_t n = head; n == buffer.size() && sink.error().empty();) {
    n = in.read(buffer.data(), buffer.size());
    printer.feed({buffer.data(), n});
  }
  if (!in.error().empty()) return fail(in.error());
  printer.finish();
  if (!sink.error().empty()) return fail(outputs.as_real(sink.error()));

  if (sink.sheets() > max_sheets)
    std::fprintf(stderr, "%s: warning: the stream puts out %zu sheets more than the %zu shown\n",
                 program, sink.sheets() - max_sheets, max_sheets);
  if (sink.sheets() == 0)
    std::fprintf(stderr,
                 pdf ? "%s: warning: the stream puts no sheet out; the PDF holds one blank page\n"
                     : "%s: warning: the stream puts no sheet out; no image is written\n",
                 program);
  if (pdf) {
    error = pdf->close(o.loaded);
    if (!error.empty()) return fail(outputs.as_real(error));
  }
  error = outputs.put_in_place();
  return error.empty() ? 0 : fail(error);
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
  // Before anything is written: the stream is never overwritten by its own
  // preview.
  if (const std::string why = refused_output(o); !why.empty()) {
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    return 2;
  }
  // Nothing may end the program without its message, running out of memory
  // included.
  try {
    const int status = preview(o);
    release_font_caches();  // after every drawing object is gone
    return status;
  } catch (const std::bad_alloc&) {
    return fail("out of memory");
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
