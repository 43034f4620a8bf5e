// SPDX-License-Identifier: Apache-2.0
// The mend of PAPPL 1.3's answer to a cache check (not_modified.h).
//
// - papplClientRespond: "304 Not Modified" goes out with no body.
#include <pappl/pappl.h>

#include "printer_app/pappl_mends/next_definition.h"
#include "printer_app/web/not_modified.h"

extern "C" {

bool papplClientRespond(pappl_client_t* client, http_status_t code, const char* content_encoding,
                        const char* type, time_t last_modified, size_t length) {
  using fn = bool (*)(pappl_client_t*, http_status_t, const char*, const char*, time_t, size_t);
  static const fn real = qv::printer_app::next_definition<fn>("papplClientRespond");
  if (code != HTTP_STATUS_NOT_MODIFIED)
    return real(client, code, content_encoding, type, last_modified, length);
  return qv::printer_app::answer_not_modified(client, last_modified);
}

}  // extern "C"
