// SPDX-License-Identifier: Apache-2.0
#include "spool/spool.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/text.h"
#include "platform/resident_print.h"
#include "platform/services.h"

namespace qv {

namespace {

bool same_letters(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (upper_letter(a[i]) != upper_letter(b[i])) return false;
  }
  return true;
}

}  // namespace

void read_spool_settings(spool_state* sp, const char* spool_dir, const char* queue_program,
                         const char* print_dtg) {
  sp->spool_dir[0] = sp->spool_name[0] = '\0';
  sp->spool_dir_too_long = false;
  if (const char* dir = spool_dir) {
    // The name needs 12 characters after the directory: 8 digits, ".SPL".
    sp->spool_dir_too_long = std::strlen(dir) > sizeof sp->spool_dir - 1 - 12;
    copy_text(sp->spool_dir, sizeof sp->spool_dir - 12, dir);
    const char* d = print_dtg;
    const char tail[] = {d[0], d[1], d[3], d[4], d[9], d[10], d[12], d[13], '.', 'S', 'P', 'L', 0};
    const size_t n = std::strlen(sp->spool_dir);
    std::memcpy(sp->spool_name, sp->spool_dir, n);
    std::memcpy(sp->spool_name + n, tail, sizeof tail);
  }
  sp->queue_program[0] = '\0';
  sp->queue_program_too_long = false;
  if (const char* program = queue_program) {
    sp->queue_program_too_long = !copy_text(sp->queue_program, sizeof sp->queue_program, program);
  }
  sp->spool_mode = sp->spool_name[0] != '\0' && sp->queue_program[0] != '\0';
}

int create_spool_file(spool_state* sp, const services& svc) {
  if (sp->spool_dir_too_long) return -1;
  char name[sizeof sp->spool_name];
  copy_text(name, sizeof name, sp->spool_name);
  char* last = name + std::strlen(name) - 1;  // the L of ".SPL"
  for (const char extension_end : {'L', '1', '2', '3', '4', '5', '6', '7', '8', '9'}) {
    *last = extension_end;
    char path[sizeof sp->spool_name];
    const int handle = os_create_new(svc, name, path, sizeof path);
    if (handle == name_taken) continue;
    if (handle >= 0) copy_text(sp->spool_name, sizeof sp->spool_name, path);
    return handle;
  }
  return -1;
}

int print_queue_ready(const services& svc) {
  const uint16_t idle = os_vector_segment(svc, idle_vector);
  const uint16_t multiplex = os_vector_segment(svc, multiplex_vector);
  if (idle != multiplex) return 0;
  if (idle > highest_resident_segment) return 0;
  const uint16_t psp = static_cast<uint16_t>(idle - prefix_paragraphs);
  uint8_t area[30];
  os_far_read(svc, psp, command_tail_offset, area, sizeof area);

  char text[31];
  size_t tail = area[0] < 29 ? area[0] : 29;
  text[0] = ' ';
  std::memcpy(text + 1, area + 1, tail);
  const size_t length = 1 + tail;
  for (size_t i = 0; i + 3 <= length; ++i) {
    if (text[i] != '/' || text[i + 1] != 'D' || text[i + 2] != ':') continue;
    const char* device = text + i + 3;
    const size_t device_length = length - (i + 3) < 3 ? length - (i + 3) : 3;
    if (device_length != 3) return 0;
    for (const char* name : {"lpt", "com", "aux", "prn"}) {
      if (same_letters(device, name, 3)) return 1;
    }
    return 0;
  }
  return 0;
}

namespace {

// Says why the spool file did not reach the queue and where it stays.
void report_queue_failure(const spool_state& sp, out_stream* console, int started,
                          uint16_t status) {
  char how[64];
  if (started != 0) {
    std::snprintf(how, sizeof how, "could not be started");
  } else if (status >> 8 == 0) {
    std::snprintf(how, sizeof how, "ended with exit code %u", status & 0xFFu);
  } else if (status >> 8 == 1) {
    std::snprintf(how, sizeof how, "was interrupted");
  } else {
    std::snprintf(how, sizeof how, "ended abnormally (status %u)", status);
  }
  report_error(console, {"the queue program ", sp.queue_program, " ", how,
                         "; the spool file stays: ", sp.spool_name});
}

}  // namespace

bool hand_off_spool(const spool_state& sp, const services& svc, out_stream* console) {
  // Asking the print queue may take a while.
  out_flush(console);
  if (print_queue_ready(svc) != 1) {
    out_text(console, "It does not appear that background PRINT is installed.\n");
    out_text(console, "The file(s) have been spooled, as directed.\n");
    return true;
  }
  out_flush(console);
  const char* args[] = {"dummy", sp.spool_name};
  // A QV_DPRINT that did not fit its field names no program that can run.
  const int started =
      sp.queue_program_too_long ? -1 : os_run_program(svc, sp.queue_program, args, 2);
  const int16_t status = static_cast<int16_t>(os_return_code(svc));
  char text[160];
  int n = std::snprintf(text, sizeof text, "\n Activating [%s] = %d / %d\n", sp.queue_program,
                        started, status);
  out_text(console, text, static_cast<size_t>(n));
  if (started == 0 && status == 0) return true;
  report_queue_failure(sp, console, started, static_cast<uint16_t>(status));
  return false;
}

}  // namespace qv
