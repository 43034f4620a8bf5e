// SPDX-License-Identifier: Apache-2.0
#include "printer_app/web/not_modified.h"

namespace qv::printer_app {

// Logs the status, then clears the connection's fields before setting its own, so that none set
// earlier goes out with this answer, and writes the response last.
bool answer_not_modified(pappl_client_t* client, time_t last_modified) {
  papplLogClient(client, PAPPL_LOGLEVEL_INFO, "%s", httpStatus(HTTP_STATUS_NOT_MODIFIED));
  http_t* http = papplClientGetHTTP(client);
  httpClearFields(http);
  httpSetField(http, HTTP_FIELD_SERVER, papplSystemGetServerHeader(papplClientGetSystem(client)));
  // A time of 0 means no known date, and the field is left out.
  if (last_modified) {
    char date[256];
    httpSetField(http, HTTP_FIELD_LAST_MODIFIED,
                 httpGetDateString2(last_modified, date, sizeof date));
  }
  httpSetField(http, HTTP_FIELD_CONTENT_LENGTH, "0");
  return httpWriteResponse(http, HTTP_STATUS_NOT_MODIFIED) == 0;
}

}  // namespace qv::printer_app
