// SPDX-License-Identifier: Apache-2.0
// Room for jobs' documents in the spool. A client may send a document of
// any length, and the server, run as root, would write it until the spool's
// file system is full, the blocks it keeps for root included. A document is
// written only while the file system keeps `spool_reserve_percent` of its
// size free for users; past that the request is refused with
// `spool_refusal` (the wrappers of PAPPL's document copy, pappl_fixes.h).
#pragma once

#include <sys/statvfs.h>

#include <cstdint>

namespace qv::printer_app {

inline constexpr int spool_reserve_percent = 5;

inline constexpr const char* spool_refusal =
    "The printer has no room for this document: its spool keeps 5% of its file system free.";

// True when `incoming` more bytes leave the file system `fs` describes at
// least the reserve free for users (f_bavail, not the blocks kept for
// root). A file system that tells no size (no blocks) is not checked.
bool spool_has_room(const struct statvfs& fs, uint64_t incoming);

}  // namespace qv::printer_app
