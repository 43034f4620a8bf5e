// The run: start-up, the walk over the arguments and control files, and the
// end of the run. Returns the program's exit code: 0 at the normal end and
// when the destination cannot be opened, 1 when the readiness check says
// stop, 255 when the set-up refuses its settings, and exit_output_failed
// when the printer device or the spool file did not take every byte.
#pragma once

#include "driver/run_state.h"
#include "driver/settings.h"

namespace qv {

// The version comes from the build (the project's version in CMakeLists.txt).
inline constexpr const char* program_version = QV_VERSION;
inline constexpr const char* program_version_text = "QUIVAN(%4s) -- printing to a ";
inline constexpr int exit_output_failed = 2;

// The services must be installed. argv[0..argc-1] are the arguments after
// the program's name; they are turned to upper case in place. The settings
// are read from the environment.
int run(run_state* rs, int argc, char** argv);
// The same with settings given.
int run(run_state* rs, const run_settings& settings, int argc, char** argv);

}  // namespace qv
