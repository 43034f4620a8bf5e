// SPDX-License-Identifier: Apache-2.0
// The platform seam: every operating-system and firmware service the program
// uses, as one record of function pointers and a context pointer.
//
// The logic never calls the operating system itself. It calls the thin
// wrappers at the bottom of this file, which forward to the record they are
// handed: a run is given its record (run/run.h) and passes it to who
// needs it; the streams it opens keep it. There is no process-wide record.
// The host record (host.h) realises each service on Linux; the scripted
// record (scripted.h) answers from canned data for tests; a job of a print
// system has a record of its own (job/job_services.h).
//
// Handles are small non-negative integers chosen by the implementation;
// console_handle is always open and is the console (standard output).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/clock.h"

namespace qv {

inline constexpr int console_handle = 1;
// Always open: where faults that the console's own text has no words for go.
inline constexpr int error_handle = 2;
// What create_new answers when the name is taken: something of that name
// (a file, a directory, a FIFO, a link) exists already.
inline constexpr int name_taken = -2;

// The fields of a directory search record that the program uses.
struct dir_entry {
  uint16_t time_word;  // packed: hour<<11 | minute<<5 | second/2
  uint16_t date_word;  // packed: (year-1980)<<9 | month<<5 | day
  int64_t size;        // bytes, 64 bits wide: files past 4 GiB show their size
};

struct services {
  void* ctx;

  // Printer port status in the BIOS form: bit 7 not busy, 6 acknowledge,
  // 5 out of paper, 4 selected, 3 I/O error, 0 time-out. 5 means no printer.
  uint8_t (*printer_status)(void* ctx);
  // True when a key is waiting. The key is never taken.
  bool (*key_waiting)(void* ctx);
  // Lets a busy wait give the processor away for a moment; no other effect.
  void (*idle)(void* ctx);
  // Brackets a wait for a key: on, a single key press counts without echo
  // (a terminal leaves line mode); off, the keyboard is as it was found.
  void (*key_wait_mode)(void* ctx, bool on);

  // Segment part of interrupt vector `vector`.
  uint16_t (*vector_segment)(void* ctx, uint8_t vector);
  // Copies `count` bytes of memory at segment:offset into `dst`.
  void (*far_read)(void* ctx, uint16_t segment, uint16_t offset, uint8_t* dst, size_t count);

  // Runs `program` with args[1..nargs-1] as its command tail (args[0] stands
  // for the program's own name and is not passed) and waits until it ends.
  // 0 when it ran, -1 when it could not be started.
  int (*run_program)(void* ctx, const char* program, const char* const* args, size_t nargs);
  // Exit-status word of the program that ran last: how it ended * 256 +
  // exit code (0 normal, 1 interrupted, 2 other abnormal end).
  uint16_t (*return_code)(void* ctx);

  // Directory search for normal files (attribute 0). False when none found.
  // `name` and `typed` as for open_read.
  bool (*find_first)(void* ctx, const char* name, const char* typed, dir_entry* entry);
  // The local date and time.
  void (*read_clock)(void* ctx, clock_reading* now);
  // The value of an environment variable, or nullptr when it is not set.
  // Names match exactly; an empty value is a set value.
  const char* (*get_env)(void* ctx, const char* name);

  // Opens a file to read as raw bytes; -1 when it cannot be opened.
  // `name` is the name as the program uses it (upper-cased). `typed` is the
  // same name as the user typed it, before the upper-casing, or nullptr:
  // the file of that exact spelling is tried first. It counts only when it
  // differs from `name` in nothing but the case of a to z; else it is
  // ignored, so a cut or stale `typed` can never name another file.
  int (*open_read)(void* ctx, const char* name, const char* typed);
  // Creates a new file to write; never opens, empties or follows anything
  // that exists. On success returns its handle and puts the path under which
  // the system created it, NUL-terminated, into `path` (`path_size` bytes):
  // the name as the platform resolved it, the one to hand to other
  // programs. `name_taken` when the name is in use, -1 on any other failure
  // (also a path longer than `path_size` - 1); `path` is then unchanged.
  int (*create_new)(void* ctx, const char* name, char* path, size_t path_size);
  // Opens the printer device to write; -1 when it cannot be opened. A
  // regular file standing in for the printer keeps its bytes while the run
  // goes on: what is written to the handle waits apart, and close puts it in
  // place of the file's bytes (as one emptied and written would have it).
  int (*open_printer)(void* ctx);
  // Keeps what was written to the printer handle `handle` from its file: true
  // when the bytes were still waiting (a regular file), and close then leaves
  // the file as it was; false when they have gone to a device already.
  bool (*withdraw_output)(void* ctx, int handle);
  // True when open_read(name, typed) would reach, now, the file that the
  // open handle `handle` is: the name looked up as open_read looks it up,
  // without opening it (a FIFO stays unopened). True also when the handle
  // cannot be asked; false when nothing is found at the name.
  bool (*name_reaches)(void* ctx, const char* name, const char* typed, int handle);
  // Sends what is written to the printer handle `handle` straight to its
  // regular file from now on, the file emptied first and the bytes waiting
  // so far put there: for a run that reads nothing of that file. True when
  // they go straight there now; false for a device (whose bytes never
  // waited) or when the file could not be emptied, and the bytes then wait
  // for close as before.
  bool (*write_in_place)(void* ctx, int handle);
  // The printer device's name for messages, e.g. its path.
  const char* (*printer_name)(void* ctx);
  // Reads up to n bytes: the count read, 0 at end of file, -1 on an error.
  long (*read)(void* ctx, int handle, void* buf, size_t n);
  // Writes all n bytes: n, or -1 on an error (some may have been written).
  long (*write)(void* ctx, int handle, const void* buf, size_t n);
  // Closes a handle: 0, or -1 when the last of its data could not be written.
  int (*close)(void* ctx, int handle);
  // The system's reason for the last failed call, as text.
  const char* (*last_error)(void* ctx);

  // True when the console is a terminal that a person watches.
  bool (*console_is_terminal)(void* ctx);
  // Milliseconds from some fixed moment; only differences count.
  uint64_t (*monotonic_ms)(void* ctx);

  // True when two open handles reach one and the same file (on a host with
  // devices and inodes: the same device and inode). False when either
  // cannot be asked.
  bool (*same_file)(void* ctx, int handle_a, int handle_b);
};

// Every service of the record, in the record's order.
#define QV_SERVICE_NAMES(X) \
  X(printer_status)         \
  X(key_waiting)            \
  X(idle)                   \
  X(key_wait_mode)          \
  X(vector_segment)         \
  X(far_read)               \
  X(run_program)            \
  X(return_code)            \
  X(find_first)             \
  X(read_clock)             \
  X(get_env)                \
  X(open_read)              \
  X(create_new)             \
  X(open_printer)           \
  X(withdraw_output)        \
  X(name_reaches)           \
  X(write_in_place)         \
  X(printer_name)           \
  X(read)                   \
  X(write)                  \
  X(close)                  \
  X(last_error)             \
  X(console_is_terminal)    \
  X(monotonic_ms)           \
  X(same_file)

// The record of a realisation of the seam (the host, a print job's, the
// scripted one) over `context`: each service is the function of the same
// name where the record is made. This is the one place that fills a record;
// a service added to the record and not realised there does not compile.
#define QV_SERVICE_FIELD(name) .name = name,
#define QV_SERVICES_OF(context) \
  ::qv::services { .ctx = (context), QV_SERVICE_NAMES(QV_SERVICE_FIELD) }

#define QV_SERVICE_COUNT(name) +1
static_assert(sizeof(services) == sizeof(void*) * (1 QV_SERVICE_NAMES(QV_SERVICE_COUNT)),
              "QV_SERVICE_NAMES names every service of the record");
#undef QV_SERVICE_COUNT

// Thin forwards to a record: each names the record it calls, so that one
// process may run several runs, each over services of its own, at once.
inline uint8_t os_printer_status(const services& svc) { return svc.printer_status(svc.ctx); }
inline bool os_key_waiting(const services& svc) { return svc.key_waiting(svc.ctx); }
inline void os_idle(const services& svc) { svc.idle(svc.ctx); }
inline void os_key_wait_mode(const services& svc, bool on) { svc.key_wait_mode(svc.ctx, on); }
inline uint16_t os_vector_segment(const services& svc, uint8_t vector) {
  return svc.vector_segment(svc.ctx, vector);
}
inline void os_far_read(const services& svc, uint16_t segment, uint16_t offset, uint8_t* dst,
                        size_t count) {
  svc.far_read(svc.ctx, segment, offset, dst, count);
}
inline int os_run_program(const services& svc, const char* program, const char* const* args,
                          size_t nargs) {
  return svc.run_program(svc.ctx, program, args, nargs);
}
inline uint16_t os_return_code(const services& svc) { return svc.return_code(svc.ctx); }
inline bool os_find_first(const services& svc, const char* name, const char* typed,
                          dir_entry* entry) {
  return svc.find_first(svc.ctx, name, typed, entry);
}
inline void os_read_clock(const services& svc, clock_reading* now) { svc.read_clock(svc.ctx, now); }
inline const char* os_get_env(const services& svc, const char* name) {
  return svc.get_env(svc.ctx, name);
}
inline int os_open_read(const services& svc, const char* name, const char* typed = nullptr) {
  return svc.open_read(svc.ctx, name, typed);
}
inline int os_create_new(const services& svc, const char* name, char* path, size_t path_size) {
  return svc.create_new(svc.ctx, name, path, path_size);
}
inline int os_open_printer(const services& svc) { return svc.open_printer(svc.ctx); }
inline bool os_withdraw_output(const services& svc, int handle) {
  return svc.withdraw_output(svc.ctx, handle);
}
inline bool os_name_reaches(const services& svc, const char* name, const char* typed, int handle) {
  return svc.name_reaches(svc.ctx, name, typed, handle);
}
inline bool os_write_in_place(const services& svc, int handle) {
  return svc.write_in_place(svc.ctx, handle);
}
inline const char* os_printer_name(const services& svc) { return svc.printer_name(svc.ctx); }
inline long os_read(const services& svc, int handle, void* buf, size_t n) {
  return svc.read(svc.ctx, handle, buf, n);
}
inline long os_write(const services& svc, int handle, const void* buf, size_t n) {
  return svc.write(svc.ctx, handle, buf, n);
}
inline int os_close(const services& svc, int handle) { return svc.close(svc.ctx, handle); }
inline const char* os_last_error(const services& svc) { return svc.last_error(svc.ctx); }
inline bool os_console_is_terminal(const services& svc) { return svc.console_is_terminal(svc.ctx); }
inline uint64_t os_monotonic_ms(const services& svc) { return svc.monotonic_ms(svc.ctx); }
inline bool os_same_file(const services& svc, int handle_a, int handle_b) {
  return svc.same_file(svc.ctx, handle_a, handle_b);
}

}  // namespace qv
