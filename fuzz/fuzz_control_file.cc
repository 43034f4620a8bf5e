// Runs the whole program over a control file of any bytes. Some of the
// names it may hold exist as small files.
#include <cstdint>
#include <memory>
#include <string>

#include "driver/run.h"
#include "platform/scripted.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto rs = std::make_unique<qv::run_state>();
  qv::scripted_platform os;
  qv::install_services(os.record());
  qv::reset_run_state(rs.get());
  os.clock = qv::clock_reading{2026, 12, 22, 16, 21, 5};
  os.env = {{"QV_SPOOL", ""}, {"QV_DPRINT", "LP"}, {"QV_LINES", "9"}};
  os.vectors[0x28] = 0x1000;
  os.vectors[0x2F] = 0x2000;
  os.files["LIST"].bytes.assign(reinterpret_cast<const char*>(data), size);
  os.files["A"].bytes = "a\tb\fc\r\n";
  os.files["@LIST"].bytes = "@LIST\n";
  os.files[""].bytes = "";
  std::string list_arg = "@list", a_arg = "a";
  char* argv[] = {list_arg.data(), a_arg.data(), nullptr};
  if (qv::run(rs.get(), 2, argv) != 0) abort();
  return 0;
}
