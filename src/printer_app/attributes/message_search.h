// SPDX-License-Identifier: Apache-2.0
// Searching one IPP message from many threads at once. libcups keeps where
// a message was last searched (the attribute found, or its end) in the
// message itself, and every search starts by resetting that place: two
// threads searching one message at once can each start where the other
// left off and miss what is there, and a search made while the message is
// written to a file moves the writer on (attributes written twice, or the
// rest left out). PAPPL 1.3 searches printers' and jobs' attributes from
// every client's and job's thread under read locks that many hold, and
// writes jobs' attributes to its state meanwhile; the program's wrappers
// of ippFindAttribute, ippFindNextAttribute and ippWriteFile
// (mends.h) go through these functions.
#pragma once

#include <cups/ipp.h>

#include <mutex>

namespace qv::printer_app {

// The one lock of the process's searches: a search holds it from the reset
// of the message's place to the end, so that no other search moves the
// place meanwhile. Recursive: a search by a path ("media-col/media-size")
// searches the collection too.
struct message_searches {
  std::recursive_mutex lock;
};

using find_function = ipp_attribute_t* (*)(ipp_t*, const char*, ipp_tag_t);
using write_file_function = ipp_state_t (*)(int, ipp_t*);

// `find` (libcups's ippFindAttribute or ippFindNextAttribute) of `name` in
// `ipp`, while no other search through `searches` is under way.
ipp_attribute_t* search_alone(message_searches& searches, find_function find, ipp_t* ipp,
                              const char* name, ipp_tag_t type);

// Writes `ipp` to `fd` by `write` (libcups's ippWriteFile) from a copy of
// its own: the copy's place is the one the writer moves, so that searches
// of `ipp` meanwhile neither move the writer nor are moved by it. What the
// file holds is what `write` writes for `ipp` (version, operation or
// status, request id, every attribute in order); returns `write`'s state,
// IPP_STATE_ERROR when no copy could be made.
ipp_state_t write_copy(int fd, ipp_t* ipp, write_file_function write);

// The searches of the process. Never destroyed: every thread searches,
// also while the process exits.
message_searches& process_searches();

using copy_function = ipp_attribute_t* (*)(ipp_t*, ipp_attribute_t*, int);

// A copy of `src` into `dst` that shares nothing with it: libcups 2.4
// copies a collection by sharing it and counting its users in a plain int,
// and a quick copy's strings point into the source, while PAPPL copies a
// printer's attributes and frees the copies on many threads at once (the
// count went wrong under load and ippDelete freed collections still in
// use). Each collection is a copy of its own, member by member (through
// ippCopyAttributes); any other attribute is `copy`'s, not quick.
ipp_attribute_t* copy_alone(ipp_t* dst, ipp_attribute_t* src, copy_function copy);

}  // namespace qv::printer_app
