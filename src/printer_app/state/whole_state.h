// SPDX-License-Identifier: Apache-2.0
// The state, and each job's attributes that the save writes, go to a new
// file, flushed and renamed over the old (PAPPL 1.3 rewrote them in place,
// and a save cut off left them empty or short); while it is saved no
// stored value ends a line and no backslash is put before a '#'; a state
// file that does not read back whole is kept aside at start and the one
// saved before it is read. Each function takes the library's own (`real`)
// and runs it in between.
#pragma once

#include <cups/cups.h>
#include <pappl/pappl.h>
#include <sys/types.h>

namespace qv::printer_app {

using save_function = bool (*)(pappl_system_t*, const char*);
using open_function = cups_file_t* (*)(const char*, const char*);
using put_conf_function = ssize_t (*)(cups_file_t*, const char*, const char*);
using write_function = ssize_t (*)(cups_file_t*, const char*, size_t);

// PAPPL's save (`real`) into a file in memory, its text checked, written
// whole beside `filename`, flushed and renamed over it; the jobs'
// attributes files it writes meanwhile likewise. False, with the reason
// in the log, when anything fails (the old file stays).
bool save_state_whole(pappl_system_t* system, const char* filename, save_function real);
// PAPPL's load (`real`) of `filename`'s text when it reads back whole;
// else the file is kept aside and the one saved before it is read.
bool load_state_whole(pappl_system_t* system, const char* filename, save_function real);
// While the state is saved or loaded on this thread: the file in memory in
// place of the state file PAPPL names; otherwise `real`'s.
cups_file_t* open_state_file(const char* filename, const char* mode, open_function real);
// While the state is saved: a "Directive value" line as the loader reads
// it (no byte that ends a line, no backslash before a '#').
ssize_t put_state_directive(cups_file_t* fp, const char* directive, const char* value,
                            put_conf_function real);
// While the state is saved: PAPPL's quoted values with no byte that ends a
// line.
ssize_t write_state_bytes(cups_file_t* fp, const char* buf, size_t bytes, write_function real);

// While PAPPL saves the state, it also writes the attributes of each job
// that has not ended to a file of the job's own in the spool, which PAPPL
// 1.3 rewrites in place as it does the state file.

// True on the thread that saves the state, while PAPPL writes it.
bool state_being_saved();

// True for PAPPL's open of a job's attributes file (`ext` "ipp", `mode`
// "w") while the state is saved on this thread: it is to write the file
// anew (open_job_file_while_saving) after naming it (mode "n").
bool saves_job_attributes(const char* ext, const char* mode);

// A new file in the directory of `path` (a job's attributes file, named by
// PAPPL; the new one's name names no job), mode 0600, for PAPPL to write
// and close in its place: once the save has written the job's attributes
// whole, the new file is flushed to disk and renamed over `path`, before
// the state file itself; otherwise it is removed and `path` is kept. -1
// (errno set) when none can be made.
int open_job_file_while_saving(const char* path);

}  // namespace qv::printer_app
