// SPDX-License-Identifier: Apache-2.0
// The mend of PAPPL 1.3's test of a login's groups.
//
// - getgrouplist: PAPPL 1.3 takes any answer but 0 for a failure, as the
//   BSDs answer; the GNU C library answers the number of groups, so that
//   PAPPL read every login's groups as none and let in only a user whose
//   own (primary) group is the admin group, never one added to it
//   (adduser NAME GROUP). The answer is 0 when the groups are found, -1
//   otherwise, as the BSDs give it; the groups and their count are the
//   library's (the application's own look-ups read the count alone).
#include <grp.h>
#include <sys/types.h>

#include "printer_app/pappl_mends/next_definition.h"

extern "C" {

int getgrouplist(const char* user, gid_t group, gid_t* groups, int* ngroups) {
  using fn = int (*)(const char*, gid_t, gid_t*, int*);
  static const fn real = qv::printer_app::next_definition<fn>("getgrouplist");
  return real(user, group, groups, ngroups) < 0 ? -1 : 0;
}

}  // extern "C"
