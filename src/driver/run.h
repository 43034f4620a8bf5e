// The run: start-up, the walk over the arguments and control files, and the
// end of the run. Returns the program's exit code, made from the run's
// outcome (driver/outcome.h) once the run is over.
#pragma once

#include "driver/run_state.h"

namespace qv {

inline constexpr const char* program_version_text = "QUIVAN(%4.1f) -- printing to a ";
inline constexpr double program_version = 8.2;

// The services must be installed. argv[0..argc-1] are the arguments after
// the program's name; they are turned to upper case in place.
int run(run_state* rs, int argc, char** argv);

}  // namespace qv
