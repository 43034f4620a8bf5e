// SPDX-License-Identifier: Apache-2.0
// The run: start-up, the walk over the arguments and control files, and the
// end of the run. Returns the program's exit code, made from the run's
// outcome (run/outcome.h) once the run is over.
#pragma once

#include "run/run_state.h"
#include "run/settings.h"

namespace qv {

// The version comes from the build (the project's version in CMakeLists.txt).
inline constexpr const char* program_version = QV_VERSION;
inline constexpr const char* program_version_text = "QUIVAN(%4s) -- printing to a ";

// The run calls the operating system only through `svc`, which must outlive
// it; nothing it uses is shared with another run, so runs over records of
// their own may go on at once on different threads. argv[0..argc-1] are the
// arguments after the program's name; they are turned to upper case in
// place. The settings are read from the environment `svc` gives.
int run(const services& svc, run_state* rs, int argc, char** argv);
// The same with settings given.
int run(const services& svc, run_state* rs, const run_settings& settings, int argc, char** argv);

// The run in steps, for a caller that hands it its files one at a time (a
// print job's copies): what run() does, each step as run() takes it.
//
// Starts the run as run() does, up to the open destination and its set-up;
// argv[0..argc-1] are the arguments to come, which the start looks at (is
// any of them the printer's file?) and leaves as they are. False when the
// run ends here; run_outcome says why.
bool start_run(const services& svc, run_state* rs, const run_settings& settings, int argc,
               char* const* argv);
// True while the run takes another file: the destination takes bytes and
// the output was not withdrawn.
bool run_goes_on(const run_state& rs);
// Echoes `name` and prints the file it names, as run() prints an argument
// (a leading '@' is part of the name here, never a control file); `name`
// is turned to upper case in place. Says what became of the file.
file_outcome print_argument_file(run_state* rs, char* name);
// Ends the run as run() does (the destination closed, the console
// flushed) and returns the exit code; `started` is start_run's answer.
int end_run(run_state* rs, bool started);

}  // namespace qv
