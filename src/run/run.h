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

// The run calls the operating system only through `os`, which must outlive
// it; nothing it uses is shared with another run, so runs over records of
// their own may go on at once on different threads. argv[0..argc-1] are the
// arguments after the program's name; they are turned to upper case in
// place. The settings are read from the environment `os` gives.
int run(const services& os, run_state* rs, int argc, char** argv);
// The same with settings given.
int run(const services& os, run_state* rs, const run_settings& settings, int argc, char** argv);

}  // namespace qv
