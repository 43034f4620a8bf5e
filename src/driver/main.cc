// The program's entry: installs the host services and runs.
#include "driver/run.h"
#include "platform/host.h"

namespace {
qv::run_state the_run;  // large buffers: kept out of the stack
}

int main(int argc, char** argv) {
  qv::host_start();
  qv::install_services(qv::host_services());
  qv::reset_run_state(&the_run);
  return qv::run(&the_run, argc - 1, argv + 1);
}
