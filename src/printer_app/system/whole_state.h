// SPDX-License-Identifier: Apache-2.0
// What the other wrappers ask of the state's saving (whole_state.cc):
// while PAPPL saves the state, it also writes the attributes of each job
// that has not ended to a file of the job's own in the spool, which PAPPL
// 1.3 rewrites in place as it does the state file.
#pragma once

namespace qv::printer_app {

// True on the thread that saves the state, while PAPPL writes it.
bool state_being_saved();

// A new file in the directory of `path` (a job's attributes file, named by
// PAPPL; the new one's name names no job), mode 0600, for PAPPL to write
// and close in its place: once the save has written the job's attributes
// whole, the new file is flushed to disk and renamed over `path`, before
// the state file itself; otherwise it is removed and `path` is kept. -1
// (errno set) when none can be made.
int open_job_file_while_saving(const char* path);

}  // namespace qv::printer_app
