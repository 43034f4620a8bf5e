// SPDX-License-Identifier: Apache-2.0
// Room for jobs' documents in the spool. A client may send a document of
// any length, and the server, run as root, would write it until the spool's
// file system is full, the blocks it keeps for root included. A document is
// written only while the file system keeps `spool_reserve_percent` of its
// size free for users; past that the request is refused with
// `spool_refusal` (the wrappers of PAPPL's document copy, mends.h).
#pragma once

#include <sys/statvfs.h>

#include <cstddef>
#include <cstdint>

namespace qv::printer_app {

inline constexpr int spool_reserve_percent = 5;

inline constexpr const char* spool_refusal =
    "The printer has no room for this document: its spool keeps 5% of its file system free.";

// True when `incoming` more bytes leave the file system `fs` describes at
// least the reserve free for users (f_bavail, not the blocks kept for
// root). A file system that tells no size (no blocks) is not checked.
bool spool_has_room(const struct statvfs& fs, uint64_t incoming);

// A job's document being copied from its client into the spool: the file,
// once PAPPL opened it, and how much was read since the room was last
// checked (the first read is checked).
inline constexpr uint64_t room_check_every = 64 * 1024;
struct document_copy {
  int fd = -1;
  uint64_t unchecked = room_check_every;
  bool refused = false;  // the room ran out: the copy was refused
};

// The file PAPPL opened while the copy runs (a document's: no extension,
// opened to write) becomes the copy's, the first time.
void note_document_file(document_copy* copy, int fd, const char* ext, const char* mode);

// Before a read of up to `length` bytes of the document: false, the copy
// refused and its file let go (PAPPL closes it) with errno ENOSPC, when the
// spool's room is out; checked every room_check_every bytes.
bool copy_may_read(document_copy* copy, size_t length);
// After a read of `n` bytes (negative: none).
void note_copied(document_copy* copy, long n);

}  // namespace qv::printer_app
