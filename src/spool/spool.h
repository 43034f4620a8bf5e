// SPDX-License-Identifier: Apache-2.0
// Spool mode: the spool file's name, the detection of a resident background
// PRINT that prints to a device, and the hand-off of the spool file to the
// queue program.
#pragma once

#include <cstdint>

#include "platform/services.h"
#include "platform/text_stream.h"

namespace qv {

// The spool's record. Text fields are NUL-terminated and hold one byte less
// than their size.
struct spool_state {
  bool spool_mode;  // a spool file, not the printer device
  char spool_dir[70];
  char spool_name[70];
  char queue_program[70];
  bool spool_dir_too_long;      // QV_SPOOL left no room in spool_name
  bool queue_program_too_long;  // QV_DPRINT did not fit queue_program
};

// Takes QV_SPOOL and QV_DPRINT (`spool_dir`, `queue_program`, nullptr when
// unset); builds spool_name from spool_dir, the month, day, hour and minute
// of `print_dtg` ("MM/DD/YY HH:MM:SS") and ".SPL"; sets spool_mode when
// both the name and the queue program are non-empty.
void read_spool_settings(spool_state* sp, const char* spool_dir, const char* queue_program,
                         const char* print_dtg);

// Creates the spool file under a name of its own: spool_name, or when that
// is taken the first free of spool_name with the extension SP1 to SP9. On
// success spool_name becomes the path the file was created under (as the
// platform resolved it), and the handle is returned; -1 when all ten names
// are taken, QV_SPOOL left no room for the name, or the file cannot be
// created.
int create_spool_file(spool_state* sp, const services& svc);

// 1 when a resident background PRINT printing to a device is found, else 0.
int print_queue_ready(const services& svc);
// Runs the queue program with spool_name, or tells the user that the output
// was only spooled. Messages go to the console. False when the queue program
// could not be started, or ended with a non-zero status word (an exit code,
// an interrupt or another abnormal end): the spool file stays, and a message
// on the error handle names it.
bool hand_off_spool(const spool_state& sp, const services& svc, out_stream* console);

}  // namespace qv
