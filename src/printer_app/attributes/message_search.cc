// SPDX-License-Identifier: Apache-2.0
#include "printer_app/attributes/message_search.h"

#include <vector>

namespace qv::printer_app {

ipp_attribute_t* search_alone(message_searches& searches, find_function find, ipp_t* ipp,
                              const char* name, ipp_tag_t type) {
  std::lock_guard<std::recursive_mutex> hold(searches.lock);
  return find(ipp, name, type);
}

ipp_state_t write_copy(int fd, ipp_t* ipp, write_file_function write) {
  if (!ipp) return write(fd, ipp);
  ipp_t* copy = ippNew();
  if (!copy) return IPP_STATE_ERROR;
  int minor = 0;
  const int major = ippGetVersion(ipp, &minor);
  ippSetVersion(copy, major, minor);
  // The operation and the status share their place in the header.
  ippSetOperation(copy, ippGetOperation(ipp));
  ippSetRequestId(copy, ippGetRequestId(ipp));
  // Reads the source's attributes one after another without its place.
  ippCopyAttributes(copy, ipp, 0, nullptr, nullptr);
  const ipp_state_t state = write(fd, copy);
  ippDelete(copy);
  return state;
}

message_searches& process_searches() {
  static message_searches* s = new message_searches;
  return *s;
}

ipp_attribute_t* copy_alone(ipp_t* dst, ipp_attribute_t* src, copy_function copy) {
  if (!dst || !src || ippGetValueTag(src) != IPP_TAG_BEGIN_COLLECTION) return copy(dst, src, 0);
  const int count = ippGetCount(src);
  std::vector<ipp_t*> copies;
  for (int i = 0; i < count; ++i) {
    ipp_t* member = ippNew();
    // Each member through the process's copy again, nested collections too.
    ippCopyAttributes(member, ippGetCollection(src, i), 0, nullptr, nullptr);
    copies.push_back(member);
  }
  ipp_attribute_t* made = ippAddCollections(dst, ippGetGroupTag(src), ippGetName(src), count,
                                            const_cast<const ipp_t**>(copies.data()));
  for (ipp_t* member : copies) ippDelete(member);  // `made` holds them now
  return made;
}

}  // namespace qv::printer_app
