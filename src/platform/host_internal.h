// SPDX-License-Identifier: Apache-2.0
// The pieces of the host services, shared between its files and its tests.
//
// Each service function takes the host context as `ctx` and is placed in the
// record by host.cc. The pure functions (no system calls) carry the decisions
// worth checking on their own: the stamp packing, the printer status mapping,
// the command-tail fit and the spooler's view of memory.
#pragma once

#include <signal.h>
#include <termios.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/resident_print.h"
#include "platform/services.h"

namespace qv::host {

// Standard input's terminal mode while the keyboard is in key-wait mode.
struct keyboard_state {
  volatile sig_atomic_t changed = 0;  // the mode below must be put back
  termios found{};                    // the mode as it was found
};

// What the print spooler looks like through vectors and memory.
inline constexpr size_t tail_area_size = 30;
struct spooler_view {
  bool probed = false;                     // the spooler has been asked (once per run)
  bool ready = false;                      // a default destination prints to a device
  uint8_t tail_area[tail_area_size] = {};  // length byte, tail text, CR
};

// The directories listed so far in this run, by their host path ("" for
// the current directory). A directory that cannot be listed has an empty
// listing.
struct directory_listing {
  std::unordered_set<std::string> names;  // every name, as spelt
  // A name with a to z folded to upper case, to the first name in byte
  // order that folds so.
  std::unordered_map<std::string, std::string> first_folded;
};
using listing_cache = std::unordered_map<std::string, directory_listing>;

// The last name looked up and the host path it resolved to, so that the
// directory search that follows the opening of a file resolves it once.
struct last_lookup {
  std::string spelling;
  std::string path;
};

// A regular file standing in for the printer: its descriptor, which the
// logic holds, and the unnamed file where the run's bytes wait until close.
struct held_printer {
  int file = -1;           // the printer file, opened without emptying it
  int waiting = -1;        // the bytes written to `file` so far
  bool withdrawn = false;  // close leaves the file as it was
};

// Everything the host keeps between calls.
struct context {
  int last_errno = 0;        // reason of the last failed call
  uint16_t return_code = 0;  // exit-status word of the last program run
  keyboard_state keyboard;
  spooler_view spooler;
  int console_fd = 1;  // where the console's bytes go: standard error when
                       // the printer stream takes standard output
  listing_cache listings;
  last_lookup lookup;
  held_printer printer;
};

// The one context, shared by the record and the signal handlers.
context& the_context();
inline context& as_context(void* ctx) { return *static_cast<context*>(ctx); }

// --- Files (host_files.cc) ---------------------------------------------------

// The host path of a DOS name: "\" and "/" separate components, and each
// component is matched in its directory exactly first, then ignoring the case
// of A to Z (the first such name in byte order). A component with no match is
// kept as given, so opening the result fails or creates it as named. Each
// directory is listed at most once per run, into `cache`, and only when a
// name in it is not there as spelt; once it is, the listing answers for it
// (a name it lacks is kept as given).
std::string resolve_name(const char* name, listing_cache* cache);
// The spelling to look a name up by: `typed` when it differs from `name` in
// nothing but the case of a to z, else `name`.
const char* lookup_spelling(const char* name, const char* typed);

bool find_first(void* ctx, const char* name, const char* typed, dir_entry* entry);
int open_read(void* ctx, const char* name, const char* typed);
bool name_reaches(void* ctx, const char* name, const char* typed, int handle);
int create_new(void* ctx, const char* name, char* path, size_t path_size);
long read(void* ctx, int handle, void* buf, size_t n);
long write(void* ctx, int handle, const void* buf, size_t n);
int close(void* ctx, int handle);
const char* last_error(void* ctx);

// --- Printer (host_printer.cc) -----------------------------------------------

// The device path: QV_PRN, else /dev/lp0.
const char* printer_path();
// QV_PRN is "-": the printer stream goes to standard output, whose
// descriptor is used as it is, and the console to standard error.
bool printer_is_standard_output();

uint8_t printer_status(void* ctx);
int open_printer(void* ctx);
bool withdraw_output(void* ctx, int handle);
bool write_in_place(void* ctx, int handle);
// The descriptor that takes the bytes written to `handle`: the waiting file
// of a held printer file, else `handle` itself.
int write_target(const context& c, int handle);
// Closes the held printer file `c.printer.file`, its waiting bytes put in
// place of the file's own unless withdrawn: 0, or -1 with last_errno set.
int close_held_printer(context& c);

// --- Keyboard (host_keyboard.cc) ---------------------------------------------

bool key_waiting(void* ctx);
void idle(void* ctx);
void key_wait_mode(void* ctx, bool on);
// Puts standard input's mode back if key-wait mode changed it. Safe in a
// signal handler.
void restore_terminal(keyboard_state* k);
// Restores the terminal at exit and on SIGINT, SIGTERM, SIGHUP and SIGQUIT,
// which then end the program as they would have.
void install_terminal_guards();

// --- Spooler (host_spooler.cc) -----------------------------------------------

// The segment where the view places the spooler (below the highest a
// resident program lies in, resident_print.h), and its prefix below it.
inline constexpr uint16_t spooler_segment = 0x2000;
inline constexpr uint16_t spooler_psp = spooler_segment - prefix_paragraphs;
// Makes the view ready with the command tail naming the device behind
// `device_uri` (/D:LPT1 for parallel:, /D:COM1 for serial:, else /D:PRN).
void describe_device(const char* device_uri, spooler_view* view);
uint16_t view_segment(const spooler_view& view, uint8_t vector);
// The spooler's client library, and how long the question may take in all.
inline constexpr const char* spooler_library = "libcups.so.2";
inline constexpr int probe_deadline_ms = 2000;
// Asks the spooler once, through the library `soname` loaded in a child
// process that is ended after `deadline_ms` whatever it is doing; makes the
// view ready when a default destination is named in time. Marks the view
// probed either way.
void probe_spooler(const char* soname, int deadline_ms, spooler_view* view);
void view_read(const spooler_view& view, uint16_t segment, uint16_t offset, uint8_t* dst,
               size_t count);

uint16_t vector_segment(void* ctx, uint8_t vector);
void far_read(void* ctx, uint16_t segment, uint16_t offset, uint8_t* dst, size_t count);

// --- Programs (host_program.cc) ----------------------------------------------

// How many of args[1..nargs-1] fit a command tail of 126 characters when
// joined by single blanks; the first that does not fit ends the list.
size_t fitting_arguments(const char* const* args, size_t nargs);
// The exit-status word of a wait status.
uint16_t status_word(int wait_status);

int run_program(void* ctx, const char* program, const char* const* args, size_t nargs);
uint16_t return_code(void* ctx);

}  // namespace qv::host
