// SPDX-License-Identifier: Apache-2.0
// The mend of libcups's searches of a message, which keep their place in
// the message itself, from many of PAPPL 1.3's threads at once
// (message_search.h).
#include <cups/ipp.h>

#include "printer_app/pappl_mends/next_definition.h"
#include "printer_app/attributes/message_search.h"

using qv::printer_app::next_definition;
using qv::printer_app::process_searches;

extern "C" {

ipp_attribute_t* ippFindAttribute(ipp_t* ipp, const char* name, ipp_tag_t type) {
  static const auto real = next_definition<qv::printer_app::find_function>("ippFindAttribute");
  return qv::printer_app::search_alone(process_searches(), real, ipp, name, type);
}

ipp_attribute_t* ippFindNextAttribute(ipp_t* ipp, const char* name, ipp_tag_t type) {
  static const auto real = next_definition<qv::printer_app::find_function>("ippFindNextAttribute");
  return qv::printer_app::search_alone(process_searches(), real, ipp, name, type);
}

ipp_state_t ippWriteFile(int fd, ipp_t* ipp) {
  static const auto real = next_definition<qv::printer_app::write_file_function>("ippWriteFile");
  return qv::printer_app::write_copy(fd, ipp, real);
}

}  // extern "C"
