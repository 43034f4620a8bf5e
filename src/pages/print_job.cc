// SPDX-License-Identifier: Apache-2.0
#include "pages/print_job.h"

#include <cstdio>
#include <cstring>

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
void take_file_dtg(run_state* rs, bool found, const dir_entry& entry) {
  if (!found) {
    std::memcpy(rs->date_text, rs->print_dtg, 8);
    rs->date_text[8] = '\0';
    std::memcpy(rs->time_text, rs->print_dtg + 9, 8);
    rs->time_text[8] = '\0';
    return;
  }
  unpack_file_stamp(entry.time_word, entry.date_word, &rs->date, &rs->time);
  format_date(rs->date_text, rs->date);
  format_time(rs->time_text, rs->time);
}

constexpr size_t piece = line_buffer_size - 1;

// The file's name as its page headers show it.
void take_shown_name(run_state* rs) {
  const size_t n = std::strlen(rs->file_name);
  if (rs->input == input_encoding::utf8) {
    utf8_to_printer(rs->file_name, n, rs->family->charset, rs->shown_name);
  } else {
    std::memcpy(rs->shown_name, rs->file_name, n + 1);
  }
}

// A file that cannot be opened, or that is the destination itself (which
// would be read while it grows), is refused. True when `handle` is refused.
bool refuse_input(run_state* rs, int handle) {
  if (handle >= 0 && !os_same_file(*rs->os, handle, rs->destination.handle)) return false;
  out_text(&rs->console, "Could not open for printing\n");
  if (handle >= 0) {
    os_close(*rs->os, handle);
    refuse_output_as_input(rs, rs->file_name);
  }
  rs->outcome.input_failed = true;
  return true;
}

// UTF-8 lines are converted a stretch of the input buffer at a time.
constexpr size_t stretch = 4096;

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
// SUB at a line's start or a failed destination. `converted` holds a
// stretch converted.
stretch_taken lay_out_short_lines(run_state* rs, const kept_header* header,
                                  const charset_forms* forms, progress_display* progress,
                                  uint64_t* total, char* converted) {
  in_stream* const in = &rs->input_file;
  const char* const text = in->buf + in->pos;
  const size_t avail = in->len - in->pos;
  const size_t n = avail < stretch ? avail : stretch;
  // The LF of the short line at `from`, or nullptr when the stretch holds
  // no such line whole.
  const auto short_line_end = [&](const char* from) {
    const size_t rest = static_cast<size_t>(text + n - from);
    return find_lf(from, rest < utf8_short_line ? rest : utf8_short_line);
  };
  const char* line = text;
  const char* lf = short_line_end(line);
  if (!lf) return {0, true};
  const size_t length = convert_utf8_text(text, n, converted, forms, rs->utf8_blocks);
  const char* const converted_end = converted + length;
  const char* c = converted;
  size_t lines = 0;
  for (;;) {
    const size_t taken = static_cast<size_t>(lf + 1 - line);
    const line_taken t =
        layout_file_line(rs, header, c, static_cast<size_t>(converted_end - c), nullptr);
    c += t.consumed;
    in_skip(in, taken);
    const void* nul = t.counted == t.consumed ? nullptr : std::memchr(line, '\0', taken);
    *total += nul ? static_cast<size_t>(static_cast<const char*>(nul) - line) : taken;
    progress_after_line(progress, &rs->console, *total);
    ++lines;
    line += taken;
    lf = short_line_end(line);
    if (!lf || *line == sub || rs->destination.failed) break;
  }
  // Dense: the stretch shrank by a byte for every second line at least, as
  // most characters beyond ASCII drop one or two bytes of their sequence.
  return {lines, length + lines / 2 <= n};
}

// What laying out a file's lines took: the bytes that count toward its
// percentage, and whether there was a line at all.
struct lines_taken {
  uint64_t total = 0;
  bool any = false;
};

// Lays out the file's lines up to its end, a SUB at a line's start or a
// failed destination, each with its percentage after it. Each line is laid
// out where it stands in the input buffer, its TABs expanded and a UTF-8
// file's characters converted on the way: the bytes up to its LF, at most
// 999 of them. UTF-8 text goes a stretch at a time while it is dense with
// characters beyond ASCII, and a line at a time otherwise, until two lines
// in a row have such characters.
template <bool utf8>
lines_taken lay_out_lines(run_state* rs, const kept_header* header, const charset_forms* forms,
                          progress_display* progress) {
  in_stream* const in = &rs->input_file;
  lines_taken taken;
  [[maybe_unused]] char converted[utf8 ? utf8_growth_limit(stretch) + 64 : 1];
  [[maybe_unused]] bool stretches = true;
  [[maybe_unused]] bool previous_had_characters = false;
  for (;;) {
    const size_t got = in_fill_line(in, piece);
    if (got == 0 || in->buf[in->pos] == sub || rs->destination.failed) break;
    if constexpr (utf8) {
      if (stretches) {
        const stretch_taken st =
            lay_out_short_lines(rs, header, forms, progress, &taken.total, converted);
        if (st.lines) {
          taken.any = true;
          stretches = st.dense;
          previous_had_characters = false;
          continue;
        }
      }
    }
    const size_t window = got < piece ? got : piece;
    const line_taken line = layout_file_line(rs, header, in->buf + in->pos, window, forms);
    in_skip(in, line.consumed);
    taken.total += line.counted;
    taken.any = true;
    progress_after_line(progress, &rs->console, taken.total);
    if constexpr (utf8) {
      const bool had = rs->utf8_line_had_characters;
      stretches = had && (stretches || previous_had_characters);
      previous_had_characters = had;
    }
  }
  return taken;
}

}  // namespace

void refuse_output_as_input(run_state* rs, const char* name) {
  report_error(&rs->console, {name, " is the output itself"});
  rs->outcome.input_failed = true;
  if (rs->spool_mode || !os_withdraw_output(*rs->os, rs->destination.handle)) return;
  rs->output_withdrawn = true;
  report_error(&rs->console,
               {"nothing is printed: ", os_printer_name(*rs->os), " keeps its bytes"});
}

void print_file(run_state* rs) {
  out_stream* console = &rs->console;
  const int handle = os_open_read(*rs->os, rs->file_name, rs->typed_name);
  if (refuse_input(rs, handle)) return;
  in_attach(&rs->input_file, *rs->os, handle);
  out_text(console, "Opened for printing  ");

  dir_entry entry{};
  const bool found = os_find_first(*rs->os, rs->file_name, rs->typed_name, &entry);
  const int64_t size = found ? entry.size : 0;
  char text[64];
  int n = std::snprintf(text, sizeof text, " %6lld bytes  ", static_cast<long long>(size));
  out_text(console, text, static_cast<size_t>(n));
  take_file_dtg(rs, found, entry);
  take_shown_name(rs);

  rs->page_number = 0;
  rs->line_count = 0;
  progress_display progress;
  progress_begin(&progress, os_console_is_terminal(*rs->os), size);
  kept_header header;
  first_page_header(rs, &header);

  const lines_taken taken =
      rs->input == input_encoding::utf8
          ? lay_out_lines<true>(rs, &header, forms_of(rs->family->charset), &progress)
          : lay_out_lines<false>(rs, &header, nullptr, &progress);
  const float percentage = taken.any ? percentage_of(taken.total, size) : 0.0f;

  page_footer(rs);
  out_raw(&rs->destination, "\f", 1);
  rs->fresh_sheet = rs->family->fresh_sheet_skips_ff;
  in_close(&rs->input_file);
  char summary[48];
  const size_t k = format_percentage(summary, percentage);
  out_raw(console, summary, k);
  n = std::snprintf(text, sizeof text, "  %lld Pages", static_cast<long long>(rs->page_number));
  out_text(console, text, static_cast<size_t>(n));
  // A failed read ended the file like its end; the pages it lacks are said.
  if (rs->input_file.failed) {
    report_error(console, {"reading ", rs->file_name, " failed: ", rs->input_file.reason});
    rs->outcome.input_failed = true;
  }
}

}  // namespace qv
