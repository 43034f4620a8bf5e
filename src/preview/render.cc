// SPDX-License-Identifier: Apache-2.0
#include "preview/render.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

#include "preview/fonts.h"
#include "preview/page_dots.h"
#include "preview/png_image.h"

namespace qv::preview {

namespace {

constexpr double points = 72.0;  // per inch

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Draws sheets on a cairo context whose user space is in points.
class painter {
 public:
  explicit painter(const monospace_faces& faces) : faces_(faces) {}

  void paint(cairo_t* cr, const sheet& s) {
    cairo_save(cr);
    const area& p = s.printable;
    cairo_rectangle(cr, p.left * points, p.top * points, (p.right - p.left) * points,
                    (p.bottom - p.top) * points);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const text_run& r : s.runs) run(cr, r);
    if (cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_PDF) {
      // A PDF takes the sheet's dots as few pictures, each compressed once.
      const gathered_dots dots = gather_dots(s.images);
      for (const dot_image& im : dots.gathered) stencil(cr, im);
      for (const dot_image* im : dots.unchanged) stencil(cr, *im);
    } else {
      for (const dot_image& im : s.images) image(cr, im);
    }
    cairo_restore(cr);
  }

 private:
  unsigned long glyph_index(cairo_t* cr, int style, char32_t c) {
    auto& cache = glyphs_[style];
    if (auto it = cache.find(c); it != cache.end()) return it->second;
    std::string one;
    append_utf8(one, c);
    cairo_glyph_t* found = nullptr;
    int count = 0;
    unsigned long index = 0;
    if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 0, 0, one.data(),
                                         static_cast<int>(one.size()), &found, &count, nullptr,
                                         nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1)
      index = found[0].index;
    cairo_glyph_free(found);
    cache.emplace(c, index);
    return index;
  }

  // The dots as a mask of `format`, one pixel a dot, whose rows `fill(data,
  // stride)` writes, drawn scaled to the dots' size. With `smooth_when_small`
  // an image is averaged where dots are smaller than its pixels, so that thin
  // lines stay as gray; otherwise (and where a dot covers at least a pixel of
  // the output) every dot is a sharp black rectangle.
  template <typename Fill>
  void draw_mask(cairo_t* cr, const dot_image& im, cairo_format_t format, bool smooth_when_small,
                 Fill fill) {
    if (im.rows == 0 || im.width == 0) return;
    cairo_surface_t* mask =
        cairo_image_surface_create(format, static_cast<int>(im.width), static_cast<int>(im.rows));
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(mask);
      return;
    }
    cairo_surface_flush(mask);
    fill(cairo_image_surface_get_data(mask),
         static_cast<std::size_t>(cairo_image_surface_get_stride(mask)));
    cairo_surface_mark_dirty(mask);
    cairo_save(cr);
    cairo_translate(cr, im.x * points, im.top * points);
    cairo_scale(cr, im.dot_width * points, im.dot_height * points);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
    double dx = 1, dy = 1;
    cairo_user_to_device_distance(cr, &dx, &dy);
    const bool fine = smooth_when_small &&
                      cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE &&
                      (std::fabs(dx) < 1 || std::fabs(dy) < 1);
    cairo_pattern_set_filter(pattern, fine ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_mask(cr, pattern);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
  }

  // The dots as an 8-bit mask, smoothed where they are smaller than the
  // output's pixels. (A PDF keeps every dot: its viewers scale it.)
  void image(cairo_t* cr, const dot_image& im) {
    draw_mask(cr, im, CAIRO_FORMAT_A8, true, [&](unsigned char* data, std::size_t stride) {
      for (std::size_t r = 0; r < im.rows; ++r) {
        unsigned char* out = data + r * stride;
        for (std::size_t c = 0; c < im.width; ++c) out[c] = im.dot(c, r) ? 255 : 0;
      }
    });
  }

  // The dots as a 1-bit mask, which a PDF keeps as a 1-bit stencil image.
  void stencil(cairo_t* cr, const dot_image& im) {
    draw_mask(cr, im, CAIRO_FORMAT_A1, false, [&](unsigned char* data, std::size_t stride) {
      const std::size_t n = im.row_bytes();
      for (std::size_t r = 0; r < im.rows; ++r) {
        const std::uint8_t* from = im.bits.data() + r * n;
        unsigned char* out = data + r * stride;
        for (std::size_t b = 0; b < n; ++b) out[b] = a1_byte(from[b]);
        std::fill(out + n, out + stride, static_cast<unsigned char>(0));
        if (im.width % 8)
          out[n - 1] &= a1_byte(static_cast<std::uint8_t>(0xFF00u >> (im.width % 8)));
      }
    });
  }

  // A byte of dots (the first in the high bit) as cairo's 1-bit images
  // hold it: pixels in the order of the machine's 32-bit words.
  static unsigned char a1_byte(std::uint8_t dots) {
    if constexpr (std::endian::native == std::endian::big) return dots;
    static const std::array<unsigned char, 256> reversed = [] {
      std::array<unsigned char, 256> t{};
      for (unsigned v = 0; v < 256; ++v) {
        unsigned r = 0;
        for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1u) << (7 - b);
        t[v] = static_cast<unsigned char>(r);
      }
      return t;
    }();
    return reversed[dots];
  }

  void run(cairo_t* cr, const text_run& r) {
    const int style = (r.bold ? 1 : 0) + (r.italic ? 2 : 0);
    cairo_set_font_face(cr, faces_.face(r.bold, r.italic));
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, r.pitch * points / faces_.advance(), r.height * points);
    cairo_set_font_matrix(cr, &size);
    glyphs_out_.clear();
    clusters_.clear();
    utf8_.clear();
    for (std::size_t i = 0; i < r.text.size(); ++i) {
      const std::size_t before = utf8_.size();
      append_utf8(utf8_, r.text[i]);
      glyphs_out_.push_back({glyph_index(cr, style, r.text[i]),
                             (r.x + r.pitch * double(i)) * points, r.baseline * points});
      clusters_.push_back({static_cast<int>(utf8_.size() - before), 1});
    }
    // With the text beside the glyphs, the PDF's text is exactly the run's.
    cairo_show_text_glyphs(cr, utf8_.data(), static_cast<int>(utf8_.size()), glyphs_out_.data(),
                           static_cast<int>(glyphs_out_.size()), clusters_.data(),
                           static_cast<int>(clusters_.size()), cairo_text_cluster_flags_t{});
    if (r.underline) {
      const double thickness = std::max(0.5, r.height * points * 0.06);
      cairo_rectangle(cr, r.x * points, (r.baseline + r.height * 0.1) * points,
                      (r.end() - r.x) * points, thickness);
      cairo_fill(cr);
    }
  }

  const monospace_faces& faces_;
  std::unordered_map<char32_t, unsigned long> glyphs_[4];
  std::vector<cairo_glyph_t> glyphs_out_;
  std::vector<cairo_text_cluster_t> clusters_;
  std::string utf8_;
};

// An output file that cairo writes through, so that no failed write goes
// unnoticed (cairo's own file output does not report them).
class output_file {
 public:
  explicit output_file(const std::string& path)
      : path_(path), file_(path == "-" ? stdout : std::fopen(path.c_str(), "wb")) {
    if (!file_) error_ = std::strerror(errno);
  }
  ~output_file() {
    if (file_ && file_ != stdout) std::fclose(file_);
  }
  bool open() const { return file_ != nullptr; }
  static cairo_status_t write(void* self, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<output_file*>(self);
    if (!out->file_) return CAIRO_STATUS_WRITE_ERROR;  // closed after a failure
    if (std::fwrite(data, 1, length, out->file_) == length) return CAIRO_STATUS_SUCCESS;
    if (out->error_.empty()) out->error_ = std::strerror(errno);
    return CAIRO_STATUS_WRITE_ERROR;
  }
  // Flushes and closes; the reason of the first failure, or empty.
  std::string close() {
    if (file_ && (file_ == stdout ? std::fflush(file_) : std::fclose(file_)) != 0 && error_.empty())
      error_ = std::strerror(errno);
    if (file_ != stdout) file_ = nullptr;
    return error_.empty()
               ? std::string()
               : "cannot write " + (path_ == "-" ? "standard output" : path_) + ": " + error_;
  }

 private:
  std::string path_;
  std::FILE* file_;
  std::string error_;
};

std::string failure(const std::string& what, cairo_status_t status) {
  return what + ": " + cairo_status_to_string(status);
}

}  // namespace

struct pdf_writer::state {
  state(const std::string& path, const std::string& title) : p(faces) {
    if (!faces.ok()) {
      error = faces.error();
      return;
    }
    out.emplace(path);
    if (!out->open()) {
      error = out->close();
      return;
    }
    pdf = cairo_pdf_surface_create_for_stream(
        output_file::write, &*out, letter_paper.width * points, letter_paper.height * points);
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "quivan-preview");
    cr = cairo_create(pdf);
  }
  ~state() {
    if (cr) cairo_destroy(cr);
    if (pdf) cairo_surface_destroy(pdf);
  }
  monospace_faces faces;
  painter p;
  std::optional<output_file> out;
  cairo_surface_t* pdf = nullptr;
  cairo_t* cr = nullptr;
  std::size_t pages = 0;
  std::string path, error;
};

pdf_writer::pdf_writer(const std::string& path, const std::string& title)
    : s_(std::make_unique<state>(path, title)) {
  s_->path = path;
}

pdf_writer::~pdf_writer() = default;

const std::string& pdf_writer::error() const { return s_->error; }

std::size_t pdf_writer::pages() const { return s_->pages; }

void pdf_writer::add(const sheet& sh) {
  if (!s_->error.empty()) return;
  cairo_pdf_surface_set_size(s_->pdf, sh.width * points, sh.height * points);
  s_->p.paint(s_->cr, sh);
  cairo_show_page(s_->cr);
  ++s_->pages;
  // A failed write shows at once, not only at the end.
  if (const cairo_status_t status = cairo_surface_status(s_->pdf); status != CAIRO_STATUS_SUCCESS) {
    const std::string why = s_->out->close();
    s_->error = !why.empty() ? why : failure("cannot write " + s_->path, status);
  }
}

std::string pdf_writer::close(const paper& blank) {
  if (!s_->error.empty()) return s_->error;
  if (s_->pages == 0) {
    sheet empty;
    empty.width = blank.width;
    empty.height = blank.height;
    empty.printable = {0, 0, blank.width, blank.height};
    add(empty);
    if (!s_->error.empty()) return s_->error;
  }
  cairo_destroy(s_->cr);
  s_->cr = nullptr;
  cairo_surface_finish(s_->pdf);
  const cairo_status_t status = cairo_surface_status(s_->pdf);
  cairo_surface_destroy(s_->pdf);
  s_->pdf = nullptr;
  const std::string why = s_->out->close();
  if (!why.empty()) return s_->error = why;
  if (status != CAIRO_STATUS_SUCCESS) s_->error = failure("cannot write " + s_->path, status);
  return s_->error;
}

std::string png_name(const std::string& stem, std::size_t index) {
  const std::string number = std::to_string(index + 1);
  return stem + "-" + std::string(number.size() < 3 ? 3 - number.size() : 0, '0') + number + ".png";
}

struct png_writer::state {
  state(const std::string& d, const std::string& st, int r) : p(faces), dir(d), stem(st), dpi(r) {}
  monospace_faces faces;
  painter p;
  std::string dir, stem;
  int dpi;
  std::size_t index = 0;
};

png_writer::png_writer(const std::string& dir, const std::string& stem, int dpi)
    : s_(std::make_unique<state>(dir, stem, dpi)) {}

png_writer::~png_writer() = default;

std::string png_writer::add(const sheet& s) {
  if (!s_->faces.ok()) return s_->faces.error();
  const int dpi = s_->dpi;
  // The ink's coverage, a byte a pixel; the paper is what has none.
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(std::lround(s.width * dpi)),
                                 static_cast<int>(std::lround(s.height * dpi)));
  cairo_t* cr = cairo_create(image);
  cairo_scale(cr, dpi / points, dpi / points);
  s_->p.paint(cr, s);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  const std::string path = s_->dir + "/" + png_name(s_->stem, s_->index++);
  output_file out(path);
  const cairo_status_t status = cairo_surface_status(image);
  std::string why;
  if (status == CAIRO_STATUS_SUCCESS && out.open()) {
    const auto sink = [](void* file, const unsigned char* data, std::size_t length) {
      return output_file::write(file, data, static_cast<unsigned int>(length)) ==
             CAIRO_STATUS_SUCCESS;
    };
    why = write_coverage_png(cairo_image_surface_get_data(image),
                             cairo_image_surface_get_width(image),
                             cairo_image_surface_get_height(image),
                             cairo_image_surface_get_stride(image), dpi, sink, &out);
  }
  cairo_surface_destroy(image);
  const std::string closed = out.close();
  if (!closed.empty()) return closed;
  if (status != CAIRO_STATUS_SUCCESS) return failure("cannot write " + path, status);
  if (!why.empty()) return "cannot write " + path + ": " + why;
  return {};
}

}  // namespace qv::preview
