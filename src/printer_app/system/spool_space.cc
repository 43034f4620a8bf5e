// SPDX-License-Identifier: Apache-2.0
#include "printer_app/system/spool_space.h"

namespace qv::printer_app {

bool spool_has_room(const struct statvfs& fs, uint64_t incoming) {
  if (fs.f_blocks == 0) return true;
  const uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  const uint64_t available = static_cast<uint64_t>(fs.f_bavail) * unit;
  // Dividing by 100 first keeps the product small: 4,096,000,000 bytes reserve 204,800,000.
  const uint64_t reserve = static_cast<uint64_t>(fs.f_blocks) * unit / 100 * spool_reserve_percent;
  // The first test keeps the unsigned subtraction from wrapping below zero.
  return available >= reserve && available - reserve >= incoming;
}

}  // namespace qv::printer_app
