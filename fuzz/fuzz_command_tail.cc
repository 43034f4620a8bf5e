// SPDX-License-Identifier: Apache-2.0
// The detection of a resident print queue over any command-tail area.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/scripted.h"
#include "spool/spool.h"

// Takes a segment from the first two bytes and a 30-byte area, cut or zero-padded, from the rest.
// A ready answer must come with a segment up to 0x3000 and "/D:" after the area's first byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  qv::scripted_platform os;
  const uint16_t segment = static_cast<uint16_t>(data[0] << 8 | data[1]);
  os.vectors[0x28] = os.vectors[0x2F] = segment;
  std::string area(reinterpret_cast<const char*>(data + 2), size - 2);
  area.resize(30, '\0');
  // The subtraction wraps in 16 bits: segment 0x0005 gives 0xFFF5.
  os.memory[{static_cast<uint16_t>(segment - 0x10), 0x80}] = area;
  const int ready = qv::print_queue_ready(*os.record());
  if (ready != 0 && ready != 1) abort();
  if (ready == 1 && segment > 0x3000) abort();
  if (ready == 1 && memmem(area.data() + 1, 29, "/D:", 3) == nullptr) abort();
  return 0;
}
