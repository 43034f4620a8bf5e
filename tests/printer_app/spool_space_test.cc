// SPDX-License-Identifier: Apache-2.0
// When the spool has room for more of a document: the file system keeps 5%
// of its size free for users.
#include "printer_app/jobs/spool_space.h"

#include <gtest/gtest.h>

namespace {

// Both block sizes are 4096, so a row's counts mean the same bytes in either unit.
struct statvfs file_system(unsigned long blocks, unsigned long free_for_users,
                           unsigned long free_for_root) {
  struct statvfs fs {};
  fs.f_bsize = 4096;
  fs.f_frsize = 4096;
  fs.f_blocks = blocks;
  fs.f_bavail = free_for_users;
  fs.f_bfree = free_for_root;
  return fs;
}

TEST(SpoolSpace, TheFileSystemKeepsFivePercentFreeForUsers) {
  // Five percent of 1000 blocks is 50. With 51 free, 4096 bytes leave exactly the reserve and
  // pass, while 4097 go one byte into it. The row with 50 blocks for root and none for users is
  // refused, so root's share does not count as room. A file system that reports zero blocks has no
  // reserve to compare with and is taken to have room.
  const struct {
    const char* name;
    struct statvfs fs;
    uint64_t incoming;
    bool room;
  } rows[] = {
      {"half free", file_system(1000, 500, 550), 4096, true},
      {"one block above the reserve, a block more", file_system(1000, 51, 100), 4096, true},
      {"one block above the reserve, a byte past it", file_system(1000, 51, 100), 4097, false},
      {"at the reserve", file_system(1000, 50, 100), 1, false},
      {"only root's blocks left", file_system(1000, 0, 50), 1, false},
      {"no size told", file_system(0, 0, 0), 1 << 20, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(qv::printer_app::spool_has_room(row.fs, row.incoming), row.room);
  }
}

}  // namespace
