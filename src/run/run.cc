// SPDX-License-Identifier: Apache-2.0
#include "run/run.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/text.h"
#include "datetime/dtg.h"
#include "pages/file_pages.h"
#include "pages/layout.h"
#include "platform/services.h"
#include "printer/charset.h"
#include "printer/profiles.h"
#include "printer/readiness.h"
#include "spool/spool.h"

namespace qv {

namespace {

// Writes n bytes of `text` to the console and returns the columns they take:
// one a byte, or with UTF-8 input one a character, each bad byte shown as "?".
size_t write_name(run_state* rs, const char* text, size_t n) {
  if (rs->file.encoding != input_encoding::utf8) {
    out_text(&rs->console, text, n);
    return n;
  }
  size_t columns = 0;
  for (size_t done = 0; done < n;) {
    size_t chunk = n - done < 256 ? n - done : 256;
    if (done + chunk < n) chunk = utf8_whole_prefix(text + done, chunk);
    char clean[3 * 256 + 1];
    size_t characters = 0;
    const size_t k = utf8_clean(text + done, chunk, clean, &characters);
    out_text(&rs->console, clean, k);
    columns += characters;
    done += chunk;
  }
  return columns;
}

size_t write_name(run_state* rs, const char* text) {
  return write_name(rs, text, std::strlen(text));
}

// Writes prefix, the name padded with blanks to 13 columns (a longer name
// whole), and suffix.
void write_echo(run_state* rs, const char* prefix, const char* name, const char* suffix) {
  out_text(&rs->console, prefix);
  const size_t columns = write_name(rs, name);
  out_spaces(&rs->console, 13 - static_cast<long>(columns));
  out_text(&rs->console, suffix);
}

// On a terminal each console line shows as soon as it is complete.
void settle_console(run_state* rs) {
  if (os_console_is_terminal(*rs->svc)) out_flush(&rs->console);
}

file_outcome print_named_file(run_state* rs, const char* name) {
  // A name longer than the field could only be cut into another file's
  // name; it is reported as a file that cannot be opened.
  if (!copy_text(rs->file.file_name, sizeof rs->file.file_name, name)) {
    out_text(&rs->console, "Could not open for printing\n");
    rs->outcome.input_failed = true;
    return {};
  }
  return print_file(*rs->svc, &rs->file);
}

// Says where the output went wrong and why, on the error handle.
void report_failed_destination(run_state* rs) {
  const char* name = rs->spool.spool_mode ? rs->spool.spool_name : os_printer_name(*rs->svc);
  report_error(&rs->console, {"writing to ", name,
                              " failed: ", static_cast<const char*>(rs->destination.reason)});
}

// --- Control files ------------------------------------------------------------

constexpr size_t name_limit = sizeof(printed_file::file_name) - 1;
// The bytes read at a time: a longest name, a CR and the LF.
constexpr size_t line_window = name_limit + 2;

enum class control_line { end, name, too_long };

// Reads the rest of a line that names nothing more: up to its LF or the
// end. True when the LF was found.
bool skip_line(in_stream* in) {
  char rest[line_window + 1];
  for (;;) {
    const size_t got = in_read_line(in, rest, line_window);
    if (got == 0) return false;
    if (rest[got - 1] == '\n') return true;
  }
}

// Echoes a name that is read in pieces, in upper case. A last CR (which may
// stand before the line's LF) and, with UTF-8 input, the start of a
// character that a piece's end cut wait for the next piece.
struct piecewise_echo {
  char held[8];
  size_t count = 0;
};

void echo_piece(run_state* rs, piecewise_echo* e, const char* p, size_t n, bool last,
                bool before_lf) {
  char work[sizeof e->held + line_window + 1];
  std::memcpy(work, e->held, e->count);
  std::memcpy(work + e->count, p, n);
  size_t total = e->count + n;
  work[total] = '\0';
  upper_case(work);
  size_t now = total;
  if (last) {
    if (before_lf && now > 0 && work[now - 1] == '\r') --now;
  } else {
    if (rs->file.encoding == input_encoding::utf8) now = utf8_whole_prefix(work, now);
    if (now > 0 && work[now - 1] == '\r') --now;
  }
  write_name(rs, work, now);
  e->count = last ? 0 : total - now;
  std::memcpy(e->held, work + now, e->count);
}

// Reads the next line of the control file: its bytes up to its LF or the
// end of the file. Its name is the bytes before a NUL, without the final LF
// and a CR before that LF; it is echoed (unless the line begins with a NUL)
// and left in file_name in upper case. A name longer than file_name holds
// is echoed whole as it is read and never cut into other names. A last line
// that a failed read cut short names nothing.
control_line next_control_line(run_state* rs) {
  in_stream* const in = &rs->control_file;
  char piece[line_window + 1];
  const size_t got = in_read_line(in, piece, line_window);
  if (got == 0) return control_line::end;
  bool ended = piece[got - 1] == '\n';
  size_t length = strnlen(piece, got);
  const bool nul = length < got;
  if (nul || ended || got < line_window) {
    // The whole name is at hand.
    if (!nul && ended) {
      --length;
      if (length > 0 && piece[length - 1] == '\r') --length;
    }
    if (nul && !ended && got == line_window) ended = skip_line(in);
    if (!ended && in->failed) return control_line::end;
    piece[length] = '\0';
    if (length <= name_limit) std::memcpy(rs->file.typed_name, piece, length + 1);
    upper_case(piece);
    if (length > name_limit) {
      write_echo(rs, "\n>> ", piece, " ");
      return control_line::too_long;
    }
    std::memcpy(rs->file.file_name, piece, length + 1);
    // A line that begins with NUL names the empty name without an echo.
    const bool shown = !nul || length > 0;
    if (shown) write_echo(rs, "\n>> ", rs->file.file_name, " ");
    return control_line::name;
  }
  // Longer than any name: shown whole as it is read.
  out_text(&rs->console, "\n>> ");
  piecewise_echo echo;
  echo_piece(rs, &echo, piece, got, false, false);
  for (;;) {
    const size_t n = in_read_line(in, piece, line_window);
    if (n == 0) {
      echo_piece(rs, &echo, piece, 0, true, false);
      break;
    }
    const size_t before_nul = strnlen(piece, n);
    const bool lf = piece[n - 1] == '\n';
    if (before_nul < n) {
      echo_piece(rs, &echo, piece, before_nul, true, false);
      if (!lf) skip_line(in);
      break;
    }
    if (lf) {
      echo_piece(rs, &echo, piece, n - 1, true, true);
      break;
    }
    echo_piece(rs, &echo, piece, n, false, false);
  }
  out_text(&rs->console, " ");
  return control_line::too_long;
}

void walk_control_file(run_state* rs, const char* argument) {
  out_stream* console = &rs->console;
  out_text(console, "Control file\n");
  const char* name = argument + 1;
  const int handle = os_open_read(*rs->svc, name, rs->file.typed_name + 1);
  // The destination itself would be read while it grows.
  const bool is_output = handle >= 0 && os_same_file(*rs->svc, handle, rs->destination.handle);
  if (is_output) os_close(*rs->svc, handle);
  if (handle < 0 || is_output) {
    out_text(console, "Could not open the Control file <");
    write_name(rs, argument);
    out_text(console, ">..sorry!\n");
    if (is_output) refuse_output_as_input(*rs->svc, &rs->file, name);
    rs->outcome.input_failed = true;
    return;
  }
  in_attach(&rs->control_file, *rs->svc, handle);
  for (;;) {
    const control_line line = next_control_line(rs);
    if (line == control_line::end) break;
    if (line == control_line::too_long) {
      out_text(console, "Could not open for printing\n");
      rs->outcome.input_failed = true;
    } else {
      print_file(*rs->svc, &rs->file);
    }
    settle_console(rs);
    if (rs->destination.failed || rs->file.output_withdrawn) break;
  }
  in_close(&rs->control_file);
  if (rs->control_file.failed) {
    report_error(console, {"reading ", name, " failed: ", rs->control_file.reason});
    rs->outcome.input_failed = true;
  }
}

// Before a call that may block (a wait, a FIFO's open, the print queue),
// everything written so far is on the console.
void flush_before_blocking(run_state* rs) { out_flush(&rs->console); }

// Names looked up before a run at most: each look-up costs about what the
// copy at close costs for a few kilobytes of output, so a run that names
// more files is copied instead.
constexpr size_t names_looked_up_before = 256;

// True when `name` (upper-cased, `typed` as typed) is none of the printer's
// file `handle`, counted against `budget`.
bool name_apart_from(const run_state& rs, const char* name, const char* typed, int handle,
                     size_t* budget) {
  if (*budget == 0) return false;
  --*budget;
  return !os_name_reaches(*rs.svc, name, typed, handle);
}

// True when the control file `name` (`typed` as typed) is a regular file,
// not the printer's `handle`, whose every name, taken as the walk takes
// them, is apart from it too. It is read here and again by the walk; only
// a regular file is opened, so that a FIFO's or a device's bytes are never
// taken before the walk.
bool control_file_apart_from(run_state* rs, const char* name, const char* typed, int handle,
                             size_t* budget) {
  const services& svc = *rs->svc;
  dir_entry entry{};
  if (!name_apart_from(*rs, name, typed, handle, budget) ||
      !os_find_first(svc, name, typed, &entry))
    return false;
  const int h = os_open_read(svc, name, typed);
  if (h < 0) return false;
  in_stream* const in = &rs->control_file;
  in_attach(in, svc, h);
  bool apart = true;
  while (apart) {
    char piece[line_window + 1];
    const size_t got = in_read_line(in, piece, line_window);
    if (got == 0) break;
    const bool ended = piece[got - 1] == '\n';
    size_t length = strnlen(piece, got);
    const bool nul = length < got;
    // A longer line names nothing or the bytes before its NUL.
    if (!ended && got == line_window && !skip_line(in) && in->failed) break;
    if (!nul && !ended && got == line_window) continue;
    if (!nul && ended) {
      --length;
      if (length > 0 && piece[length - 1] == '\r') --length;
    }
    if (length > name_limit) continue;
    piece[length] = '\0';
    char upper[line_window + 1];
    std::memcpy(upper, piece, length + 1);
    upper_case(upper);
    apart = name_apart_from(*rs, upper, piece, handle, budget);
  }
  if (in->failed) apart = false;
  in_close(in);
  return apart;
}

// True when no file the run will read is the printer's file `handle` now:
// the files of its arguments and those its control files name, as far as
// they can be known before the run (a control file that is not a regular
// file cannot). The printer stream then replaces nothing the run reads. A
// name too long to be opened is never read.
bool reads_apart_from(run_state* rs, int handle, int argc, char* const* argv) {
  size_t budget = names_looked_up_before;
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv[i];
    char name[sizeof rs->file.file_name];
    const bool control = argument[0] == '@';
    if (!copy_text(name, sizeof name, argument + control)) {
      if (control) return false;
      continue;
    }
    upper_case(name);
    const bool apart = control ? control_file_apart_from(rs, name, argument + 1, handle, &budget)
                               : name_apart_from(*rs, name, argument, handle, &budget);
    if (!apart) return false;
  }
  return true;
}

// Start-up up to the open destination and its set-up. False when the run
// ends here; the outcome says why.
bool start_up(run_state* rs, const run_settings& settings, int argc, char* const* argv) {
  out_stream* console = &rs->console;
  char banner[64];
  int n = std::snprintf(banner, sizeof banner, program_version_text, program_version);
  out_text(console, banner, static_cast<size_t>(n));

  clock_reading now{};
  os_read_clock(*rs->svc, &now);
  date_record date{};
  time_record time{};
  fill_from_clock(now, &date, &time);
  page_layout* const layout = &rs->layout;
  format_date(layout->date_text, date);
  format_time(layout->time_text, time);
  std::snprintf(layout->print_dtg, sizeof layout->print_dtg, "%s %s", layout->date_text,
                layout->time_text);

  select_printer(&layout->printer, console, *settings.family);
  layout->left_offset = settings.left_offset;
  layout->files_follow_on = settings.files_follow_on;
  rs->file.encoding = settings.input;
  layout->utf8_blocks = utf8_blocks_for(settings.simd);
  read_spool_settings(&rs->spool, settings.spool_dir, settings.queue_program, layout->print_dtg);
  rs->file.printer_output = !rs->spool.spool_mode;

  int handle;
  if (!rs->spool.spool_mode) {
    flush_before_blocking(rs);
    if (check_printer(*rs->svc, console) == 0) {
      rs->outcome.not_ready = true;
      return false;
    }
    flush_before_blocking(rs);
    handle = os_open_printer(*rs->svc);
    if (handle < 0) {
      out_text(console, "Could not open the Printer..sorry!");
      rs->outcome.output_failed = true;
      return false;
    }
    // A file standing in for the printer is written in place, not kept
    // apart and copied at the end, when no input can be that file.
    if (reads_apart_from(rs, handle, argc, argv)) os_write_in_place(*rs->svc, handle);
  } else {
    flush_before_blocking(rs);
    handle = create_spool_file(&rs->spool, *rs->svc);
    if (handle < 0) {
      out_text(console, "Could not open the SPOOL..sorry!");
      rs->outcome.output_failed = true;
      return false;
    }
  }
  out_attach(&rs->destination, *rs->svc, handle);
  rs->outcome.refused =
      set_up_pages(layout, console, settings.lines_per_page, settings.first_sheet_fresh);
  if (rs->outcome.refused) return false;
  out_text(console, rs->spool.spool_mode ? "Printer spool initialized\n" : "Printer initialized\n");
  return true;
}

// The end of the run: the destination closed, the spool file handed on
// unless it was cut short, and a console that did not take its text said
// once.
void close_run(run_state* rs, bool started) {
  if (!out_close(&rs->destination) && started) {
    // A cut-short spool file is never handed to the queue.
    report_failed_destination(rs);
    rs->outcome.output_failed = true;
  } else if (started && rs->spool.spool_mode) {
    if (!hand_off_spool(rs->spool, *rs->svc, &rs->console)) rs->outcome.queue_failed = true;
  }
  // On a terminal the shell's prompt starts a line of its own.
  if (os_console_is_terminal(*rs->svc) && out_line_open(&rs->console))
    out_raw(&rs->console, "\r\n", 2);
  if (!out_flush(&rs->console)) {
    report_error(&rs->console, {"writing to the console failed: ", rs->console.reason});
    rs->outcome.console_failed = true;
  }
}

// Takes the next argument: kept as typed, turned to upper case in place,
// and echoed.
void take_argument(run_state* rs, char* argument) {
  copy_text(rs->file.typed_name, sizeof rs->file.typed_name, argument);
  upper_case(argument);
  settle_console(rs);
  write_echo(rs, "\n ", argument, "");
}

}  // namespace

int run(const services& svc, run_state* rs, int argc, char** argv) {
  run_settings settings;
  read_settings(svc, &settings);
  return run(svc, rs, settings, argc, argv);
}

int run(const services& svc, run_state* rs, const run_settings& settings, int argc, char** argv) {
  const bool started = start_run(svc, rs, settings, argc, argv);
  for (int i = 0; started && i < argc && run_goes_on(*rs); ++i) {
    char* argument = argv[i];
    if (argument[0] == '@') {
      take_argument(rs, argument);
      walk_control_file(rs, argument);
      settle_console(rs);
    } else {
      print_argument_file(rs, argument);
    }
  }
  return end_run(rs, started);
}

bool start_run(const services& svc, run_state* rs, const run_settings& settings, int argc,
               char* const* argv) {
  rs->svc = &svc;
  out_attach(&rs->console, svc, console_handle);
  return start_up(rs, settings, argc, argv);
}

bool run_goes_on(const run_state& rs) {
  return !rs.destination.failed && !rs.file.output_withdrawn;
}

file_outcome print_argument_file(run_state* rs, char* name) {
  take_argument(rs, name);
  const file_outcome printed = print_named_file(rs, name);
  settle_console(rs);
  return printed;
}

int end_run(run_state* rs, bool started) {
  close_run(rs, started);
  if (rs->file.input_failed) rs->outcome.input_failed = true;
  return exit_code(rs->outcome);
}

}  // namespace qv
