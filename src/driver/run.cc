#include "driver/run.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "datetime/dtg.h"
#include "driver/settings.h"
#include "pages/layout.h"
#include "pages/print_job.h"
#include "platform/services.h"
#include "printer/charset.h"
#include "printer/profiles.h"
#include "printer/readiness.h"
#include "spool/spool.h"

namespace qv {

namespace {

// Writes `text` to the console and returns the columns it takes: one a
// byte, or with UTF-8 input one a character, each bad byte shown as "?".
size_t write_name(run_state* rs, const char* text) {
  const size_t n = std::strlen(text);
  if (rs->input != input_encoding::utf8) {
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
  if (os_console_is_terminal()) out_flush(&rs->console);
}

void print_named_file(run_state* rs, const char* name) {
  // A name longer than the field could only be cut into another file's
  // name; it is reported as a file that cannot be opened.
  if (!copy_text(rs->file_name, sizeof rs->file_name, name)) {
    out_text(&rs->console, "Could not open for printing\n");
    return;
  }
  print_file(rs);
}

// Says where the output went wrong and why, on the error handle.
void report_failed_destination(run_state* rs) {
  const char* name = rs->spool_mode ? rs->spool_name : os_printer_name();
  out_flush(&rs->console);
  // Standard error follows the host's own line ends.
  for (const char* piece : {"\nquivan: writing to ", name, " failed: ",
                            static_cast<const char*>(rs->destination.reason), "\n"}) {
    os_write(error_handle, piece, std::strlen(piece));
  }
}

void walk_control_file(run_state* rs, const char* argument) {
  out_stream* console = &rs->console;
  out_text(console, "Control file\n");
  const int handle = os_open_read(argument + 1, rs->typed_name + 1);
  if (handle < 0) {
    out_text(console, "Could not open the Control file <");
    write_name(rs, argument);
    out_text(console, ">..sorry!\n");
    return;
  }
  in_attach(&rs->control_file, handle);
  while (in_read_line(&rs->control_file, rs->file_name, sizeof rs->file_name - 1) > 0) {
    std::memcpy(rs->typed_name, rs->file_name, sizeof rs->typed_name);
    upper_case(rs->file_name);
    const size_t length = std::strlen(rs->file_name);
    if (length != 0) {
      rs->file_name[length - 1] = '\0';
      rs->typed_name[length - 1] = '\0';
      write_echo(rs, "\n>> ", rs->file_name, " ");
    }
    print_file(rs);
    settle_console(rs);
    if (rs->destination.failed) break;
  }
  in_close(&rs->control_file);
}

// Start-up up to the open destination and its set-up. Returns -1 to go on,
// or the exit code that ends the run.
int start_up(run_state* rs) {
  out_stream* console = &rs->console;
  char banner[64];
  int n = std::snprintf(banner, sizeof banner, program_version_text, program_version);
  out_text(console, banner, static_cast<size_t>(n));

  clock_reading now{};
  os_read_clock(&now);
  fill_from_clock(now, &rs->date, &rs->time);
  format_date(rs->date_text, dtg_style, rs->date);
  format_time(rs->time_text, dtg_style, rs->time);
  std::snprintf(rs->print_dtg, sizeof rs->print_dtg, "%s %s", rs->date_text, rs->time_text);

  select_printer(rs);
  read_offset_setting(rs);
  rs->input = read_input_setting(os_get_env("QV_INPUT"));
  read_spool_settings(rs);

  int handle;
  if (rs->spool_mode == 0) {
    if (check_printer(console) == 0) return 1;
    handle = os_open_printer();
    if (handle < 0) {
      out_text(console, "Could not open the Printer..sorry!");
      return 0;
    }
  } else {
    handle = create_spool_file(rs);
    if (handle < 0) {
      out_text(console, "Could not open the SPOOL..sorry!");
      return 0;
    }
  }
  out_attach(&rs->destination, handle);
  const int refused = setup_printer(rs, &rs->destination, rs->printer_type, rs->page_start,
                                    rs->body_start, rs->page_end);
  if (refused) return refused;
  out_text(console, rs->spool_mode ? "Printer spool initialized\n" : "Printer initialized\n");
  return -1;
}

}  // namespace

int run(run_state* rs, int argc, char** argv) {
  out_attach(&rs->console, console_handle);
  int code = start_up(rs);
  if (code < 0) {
    for (int i = 0; i < argc && !rs->destination.failed; ++i) {
      char* argument = argv[i];
      copy_text(rs->typed_name, sizeof rs->typed_name, argument);
      upper_case(argument);
      settle_console(rs);
      write_echo(rs, "\n ", argument, "");
      if (argument[0] == '@') {
        walk_control_file(rs, argument);
      } else {
        print_named_file(rs, argument);
      }
      settle_console(rs);
    }
    if (!out_close(&rs->destination)) {
      // A cut-short spool file is never handed to the queue.
      report_failed_destination(rs);
      code = exit_output_failed;
    } else {
      if (rs->spool_mode) hand_off_spool(rs);
      code = 0;
    }
  } else {
    out_close(&rs->destination);
  }
  out_flush(&rs->console);
  return code;
}

}  // namespace qv
