// SPDX-License-Identifier: Apache-2.0
#include "printer_app/jobs/spool_space.h"

#include <cerrno>

namespace qv::printer_app {

bool spool_has_room(const struct statvfs& fs, uint64_t incoming) {
  if (fs.f_blocks == 0) return true;
  const uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  const uint64_t available = static_cast<uint64_t>(fs.f_bavail) * unit;
  // Dividing before the percentage is applied keeps the product small: 1000000 blocks of 4096
  // bytes give 4096000000 / 100 * 5 = 204800000 bytes.
  const uint64_t reserve = static_cast<uint64_t>(fs.f_blocks) * unit / 100 * spool_reserve_percent;
  // The first test guards the unsigned subtraction, which would otherwise wrap to a huge number
  // once the reserve is eaten into.
  return available >= reserve && available - reserve >= incoming;
}

void note_document_file(document_copy* copy, int fd, const char* ext, const char* mode) {
  if (copy && copy->fd < 0 && fd >= 0 && !ext && mode && mode[0] == 'w') copy->fd = fd;
}

bool copy_may_read(document_copy* copy, size_t length) {
  if (copy->unchecked < room_check_every) return true;
  struct statvfs fs;
  // When fstatvfs fails, the room is unknown and the read goes ahead.
  if (fstatvfs(copy->fd, &fs) == 0 && !spool_has_room(fs, length)) {
    copy->refused = true;
    copy->fd = -1;
    errno = ENOSPC;
    return false;
  }
  copy->unchecked = 0;
  return true;
}

void note_copied(document_copy* copy, long n) {
  if (n > 0) copy->unchecked += static_cast<uint64_t>(n);
}

}  // namespace qv::printer_app
