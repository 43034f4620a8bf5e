// SPDX-License-Identifier: Apache-2.0
#include "pages/file_pages.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "datetime/dtg.h"
#include "pages/layout.h"
#include "pages/progress.h"
#include "pages/scan.h"
#include "platform/services.h"
#include "printer/charset.h"

namespace qv {

namespace {

constexpr char sub = 26;

// Takes the file's stamp as the file DTG. Without a directory entry (not a
// normal file) the file DTG is the moment the run started.
void take_file_dtg(page_layout* pl, bool found, const dir_entry& entry) {
  if (!found) {
    std::memcpy(pl->date_text, pl->print_dtg, 8);
    pl->date_text[8] = '\0';
    std::memcpy(pl->time_text, pl->print_dtg + 9, 8);
    pl->time_text[8] = '\0';
    return;
  }
  date_record date{};
  time_record time{};
  unpack_file_stamp(entry.time_word, entry.date_word, &date, &time);
  format_date(pl->date_text, date);
  format_time(pl->time_text, time);
}

constexpr size_t piece = line_buffer_size - 1;

// The file's name as its page headers show it.
void take_shown_name(printed_file* f) {
  page_layout* pl = f->layout;
  const size_t n = std::strlen(f->file_name);
  if (f->encoding == input_encoding::utf8) {
    utf8_to_printer(f->file_name, n, pl->printer.family->charset, pl->shown_name);
  } else {
    std::memcpy(pl->shown_name, f->file_name, n + 1);
  }
}

// A file that cannot be opened, or that is the destination itself (which
// would be read while it grows), is refused. True when `handle` is refused.
bool refuse_input(const services& svc, printed_file* f, int handle) {
  if (handle >= 0 && !os_same_file(svc, handle, f->layout->out->handle)) return false;
  out_text(f->console, "Could not open for printing\n");
  if (handle >= 0) {
    os_close(svc, handle);
    refuse_output_as_input(svc, f, f->file_name);
  }
  f->input_failed = true;
  return true;
}

// UTF-8 lines are converted a stretch of the input buffer at a time.
constexpr size_t stretch = 16384;

// The LFs of a stretch, a bit for each byte, and words of none after them.
struct stretch_lfs {
  uint64_t bits[stretch / 64 + 3];
};

void map_lfs(const char* text, size_t n, stretch_lfs* m) {
  size_t k = 0;
  for (; k * 64 < n; ++k) m->bits[k] = lf_bits(text + 64 * k);
  if (n % 64) m->bits[n / 64] &= (uint64_t{1} << (n % 64)) - 1;
  for (; k < std::size(m->bits); ++k) m->bits[k] = 0;
}

// The LF of the short line at `from` in the stretch of n bytes at `text`,
// or nullptr when the stretch holds no such line whole. The 128 bits from
// `from` on are taken without a branch, as in find_lf, so that lines of
// any length up to 128 bytes take the same way.
inline const char* short_line_lf(const stretch_lfs& m, const char* text, size_t n,
                                 const char* from) {
  const size_t at = static_cast<size_t>(from - text);
  const size_t rest = n - at;
  const size_t limit = rest < utf8_short_line ? rest : utf8_short_line;
  const size_t word = at / 64;
  const unsigned shift = at % 64;
  // (w << 1) << (63 - shift): w << (64 - shift), and nothing for shift 0.
  const auto bits_from = [&](size_t w) {
    return m.bits[w] >> shift | (m.bits[w + 1] << 1) << (63 - shift);
  };
  const uint64_t low = bits_from(word), high = bits_from(word + 1);
  const uint64_t none_low = low == 0;
  const uint64_t first = low | (high & (0 - none_low));
  if (first == 0) [[unlikely]] {
    return limit > 128 ? find_lf(from + 128, limit - 128) : nullptr;
  }
  const size_t lf = at + (none_low << 6) + static_cast<size_t>(__builtin_ctzll(first));
  return lf < at + limit ? text + lf : nullptr;
}

// The start of the converted line that holds the first byte above 127 of
// the text from `from` to `end`, or a place past `end` when none does.
const char* selection_line(const char* from, const char* end) {
  const char* upper = from;
  // Eight bytes at a time up to the word that holds one.
  for (uint64_t w; end - upper >= 8; upper += 8) {
    std::memcpy(&w, upper, 8);
    if (w & 0x8080808080808080u) break;
  }
  while (upper < end && static_cast<unsigned char>(*upper) < 0x80) ++upper;
  if (upper == end) return end + 1;
  const char* start = upper;
  while (start > from && start[-1] != '\n') --start;
  return start;
}

// What laying out a stretch took: its lines, and whether it had as many
// characters beyond ASCII as make stretches the faster way, about one in
// every second line.
struct stretch_taken {
  size_t lines;
  bool dense;
};

// Lays out the short lines that stand whole at the input buffer's
// position, converted a stretch at a time and laid out as bytes, each with
// its percentage after it, until a line that is not short or not whole, a
// SUB at a line's start, a failed destination, or, while the character
// set's selection is due, the line with the first converted byte above 127,
// which layout_file_line lays out as UTF-8 to write the selection.
// `converted` holds a stretch converted.
stretch_taken lay_out_short_lines(printed_file* f, const kept_header* header,
                                  const charset_forms* forms, progress_display* progress,
                                  uint64_t* total, char* converted) {
  in_stream* const in = &f->input;
  page_layout* const pl = f->layout;
  const out_stream* const out = pl->out;
  const char* const text = in->buf + in->pos;
  const size_t avail = in->len - in->pos;
  const size_t n = avail < stretch ? avail : stretch;
  stretch_lfs lfs;
  map_lfs(text, n, &lfs);
  const auto short_line_end = [&](const char* from) { return short_line_lf(lfs, text, n, from); };
  const char* line = text;
  const char* lf = short_line_end(line);
  if (!lf) return {0, true};
  const size_t length = convert_utf8_text(text, n, converted, forms, pl->utf8_blocks);
  const char* const converted_end = converted + length;
  const char* c = converted;
  // Where the line with the selection's place starts, when it is due here.
  const char* due_line = converted_end + 1;
  if (!pl->charset_selected) [[unlikely]]
    due_line = selection_line(converted, converted_end);
  size_t lines = 0;
  for (;;) {
    if (c >= due_line) [[unlikely]]
      break;
    const size_t taken = static_cast<size_t>(lf + 1 - line);
    const line_taken t =
        layout_file_line(pl, header, c, static_cast<size_t>(converted_end - c), nullptr);
    c += t.consumed;
    in_skip(in, taken);
    const void* nul = t.counted == t.consumed ? nullptr : std::memchr(line, '\0', taken);
    *total += nul ? static_cast<size_t>(static_cast<const char*>(nul) - line) : taken;
    progress_after_line(progress, f->console, *total);
    ++lines;
    line += taken;
    lf = short_line_end(line);
    if (!lf || *line == sub || out->failed) break;
  }
  // Dense: the stretch shrank by a byte for every second line at least, as
  // most characters beyond ASCII drop one or two bytes of their sequence.
  return {lines, length + lines / 2 <= n};
}

// What laying out a file's lines took: the bytes that count toward its
// percentage, whether there was a line at all, and whether reading stopped
// at the file's end or a SUB (not at a failed destination).
struct lines_taken {
  uint64_t total = 0;
  bool any = false;
  bool ended = false;
};

// Lays out the file's lines up to its end, a SUB at a line's start or a
// failed destination, each with its percentage after it. Each line is laid
// out where it stands in the input buffer, its TABs expanded and a UTF-8
// file's characters converted on the way: the bytes up to its LF, at most
// 999 of them. UTF-8 text goes a stretch at a time while it is dense with
// characters beyond ASCII, and a line at a time otherwise, until two lines
// in a row have such characters.
template <bool utf8>
lines_taken lay_out_lines(printed_file* f, const kept_header* header, const charset_forms* forms,
                          progress_display* progress) {
  in_stream* const in = &f->input;
  page_layout* const pl = f->layout;
  const out_stream* const out = pl->out;
  lines_taken taken;
  [[maybe_unused]] char converted[utf8 ? utf8_growth_limit(stretch) + 64 : 1];
  [[maybe_unused]] bool stretches = true;
  [[maybe_unused]] bool previous_had_characters = false;
  for (;;) {
    const size_t got = in_fill_line(in, piece);
    if (got == 0 || in->buf[in->pos] == sub) {
      taken.ended = true;
      break;
    }
    if (out->failed) break;
    if constexpr (utf8) {
      if (stretches) {
        const stretch_taken st =
            lay_out_short_lines(f, header, forms, progress, &taken.total, converted);
        if (st.lines) {
          taken.any = true;
          stretches = st.dense;
          previous_had_characters = false;
          continue;
        }
      }
    }
    const size_t window = got < piece ? got : piece;
    const line_taken line = layout_file_line(pl, header, in->buf + in->pos, window, forms);
    in_skip(in, line.consumed);
    taken.total += line.counted;
    taken.any = true;
    progress_after_line(progress, f->console, taken.total);
    if constexpr (utf8) {
      const bool had = pl->utf8_line_had_characters;
      stretches = had && (stretches || previous_had_characters);
      previous_had_characters = had;
    }
  }
  return taken;
}

}  // namespace

void reset_printed_file(printed_file* f, out_stream* console, page_layout* layout) {
  f->console = console;
  f->layout = layout;
  f->input.handle = -1;
  f->file_name[0] = f->typed_name[0] = '\0';
  f->encoding = input_encoding::bytes;
  f->printer_output = true;
  f->input_failed = false;
  f->output_withdrawn = false;
}

void refuse_output_as_input(const services& svc, printed_file* f, const char* name) {
  report_error(f->console, {name, " is the output itself"});
  f->input_failed = true;
  if (!f->printer_output || !os_withdraw_output(svc, f->layout->out->handle)) return;
  f->output_withdrawn = true;
  report_error(f->console, {"nothing is printed: ", os_printer_name(svc), " keeps its bytes"});
}

file_outcome print_file(const services& svc, printed_file* f) {
  out_stream* console = f->console;
  page_layout* const pl = f->layout;
  const int handle = os_open_read(svc, f->file_name, f->typed_name);
  if (refuse_input(svc, f, handle)) return {};
  in_attach(&f->input, svc, handle);
  out_text(console, "Opened for printing  ");

  dir_entry entry{};
  const bool found = os_find_first(svc, f->file_name, f->typed_name, &entry);
  const int64_t size = found ? entry.size : 0;
  char text[64];
  int n = std::snprintf(text, sizeof text, " %6lld bytes  ", static_cast<long long>(size));
  out_text(console, text, static_cast<size_t>(n));
  take_file_dtg(pl, found, entry);
  take_shown_name(f);

  pl->page_number = 0;
  pl->line_count = 0;
  progress_display progress;
  progress_begin(&progress, os_console_is_terminal(svc), size);
  kept_header header;
  if (f->encoding == input_encoding::utf8) select_charset_for_name(pl, pl->shown_name);
  first_page_header(pl, &header);

  const lines_taken taken =
      f->encoding == input_encoding::utf8
          ? lay_out_lines<true>(f, &header, forms_of(pl->printer.family->charset), &progress)
          : lay_out_lines<false>(f, &header, nullptr, &progress);
  const float percentage = taken.any ? percentage_of(taken.total, size) : 0.0f;

  page_footer(pl);
  out_raw(pl->out, "\f", 1);
  pl->fresh_sheet = pl->printer.family->fresh_sheet_skips_ff || pl->files_follow_on;
  in_close(&f->input);
  char summary[48];
  const size_t k = format_percentage(summary, percentage);
  out_raw(console, summary, k);
  n = std::snprintf(text, sizeof text, "  %lld Pages", static_cast<long long>(pl->page_number));
  out_text(console, text, static_cast<size_t>(n));
  // A failed read ended the file like its end; the pages it lacks are said.
  if (f->input.failed) {
    report_error(console, {"reading ", f->file_name, " failed: ", f->input.reason});
    f->input_failed = true;
  }
  return {pl->page_number, taken.ended && !f->input.failed};
}

}  // namespace qv
