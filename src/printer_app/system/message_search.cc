// SPDX-License-Identifier: Apache-2.0
#include "printer_app/system/message_search.h"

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

}  // namespace qv::printer_app
