// SPDX-License-Identifier: Apache-2.0
#include "printer_app/system/sub_command_listings.h"

#include <pappl/pappl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "printer_app/options/job_options.h"
#include "printer_app/system/stdout_capture.h"

extern "C" {
// PAPPL's main loop functions, declared by hand: their signatures must match those of the linked
// library.
http_t* _papplMainloopConnect(const char* base_name, bool auto_start);
http_t* _papplMainloopConnectURI(const char* base_name, const char* printer_uri, char* resource,
                                 size_t rsize);
char* _papplMainloopGetDefaultPrinter(http_t* http, char* buffer, size_t bufsize);
void _papplMainloopAddPrinterURI(ipp_t* request, const char* printer_name, char* resource,
                                 size_t rsize);
}

namespace {

// Changes the first match only, and leaves the text as it is when there is none.
void replace_first(std::string* text, const std::string& from, const std::string& to) {
  const size_t at = text->find(from);
  if (at != std::string::npos) text->replace(at, from.size(), to);
}

// The drivers' options as the printer advertises them: a range as "LOW to
// HIGH" with the default beside it, keywords one a line with the default
// first, as PAPPL lists its own.
std::string vendor_option_lines(ipp_t* response) {
  std::string lines;
  for (const char* name : {qv::printer_app::lines_attribute, qv::printer_app::margin_attribute,
                           qv::printer_app::input_attribute}) {
    const std::string supname = std::string(name) + "-supported";
    const std::string defname = std::string(name) + "-default";
    ipp_attribute_t* supported = ippFindAttribute(response, supname.c_str(), IPP_TAG_ZERO);
    // An attribute the printer does not advertise gets no line.
    if (!supported) continue;
    char value[256] = "";
    // Without a default, value stays empty, and the lines below then name no default.
    ippAttributeString(ippFindAttribute(response, defname.c_str(), IPP_TAG_ZERO), value,
                       sizeof value);
    char line[512];
    if (ippGetValueTag(supported) == IPP_TAG_RANGE) {
      int upper = 0;
      const int lower = ippGetRange(supported, 0, &upper);
      // A range of 1 to 9 with the default 4 reads "1 to 9 (default 4)"; without a default it ends
      // after the 9.
      std::snprintf(line, sizeof line, "  -o %s=%d to %d%s%s%s\n", name, lower, upper,
                    value[0] ? " (default " : "", value, value[0] ? ")" : "");
      lines += line;
      continue;
    }
    if (value[0]) {
      std::snprintf(line, sizeof line, "  -o %s=%s (default)\n", name, value);
      lines += line;
    }
    for (int i = 0; i < ippGetCount(supported); ++i) {
      const char* keyword = ippGetString(supported, i, nullptr);
      // The default has its own line above, so it is not listed a second time.
      if (!keyword || !std::strcmp(keyword, value)) continue;
      std::snprintf(line, sizeof line, "  -o %s=%s\n", name, keyword);
      lines += line;
    }
  }
  return lines;
}

// The drivers' options of the printer the `options` sub-command listed,
// asked for as it asked (the printer's URI, or the printer by name or the
// default one on the local server); "" when it does not answer.
std::string vendor_options_of(const char* base_name, int num_options, cups_option_t* options) {
  // Filled by the connection for a URI, or by _papplMainloopAddPrinterURI for a printer name; the
  // request below is sent to it.
  char resource[1024] = "";
  const char* uri = cupsGetOption("printer-uri", num_options, options);
  // The false keeps this lookup from starting a server just to list options.
  http_t* http = uri ? _papplMainloopConnectURI(base_name, uri, resource, sizeof resource)
                     : _papplMainloopConnect(base_name, false);
  if (!http) return "";
  const char* name = cupsGetOption("printer-name", num_options, options);
  char default_name[256];
  // The default printer is looked up only when the user named neither a URI nor a printer. If
  // there is none, name stays null, no request is sent and the result is "".
  if (!uri && !name)
    name = _papplMainloopGetDefaultPrinter(http, default_name, sizeof default_name);
  std::string lines;
  if (uri || name) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    if (uri)
      ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    else
      _papplMainloopAddPrinterURI(request, name, resource, sizeof resource);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // cupsDoRequest frees the request, so only the response is deleted here.
    ipp_t* response = cupsDoRequest(http, request, resource);
    // On an error the lines stay empty, and the listing is then shown without these options.
    if (cupsLastError() == IPP_STATUS_OK) lines = vendor_option_lines(response);
    ippDelete(response);
  }
  httpClose(http);
  return lines;
}

}  // namespace

namespace qv::printer_app {

int show_options(const char* base_name, int num_options, cups_option_t* options,
                 listing_function real) {
  // Holds a failure until stdout_of replaces it with the result of the real listing.
  int status = 1;
  std::string listing =
      qv::printer_app::stdout_of([&] { return real(base_name, num_options, options); }, &status);
  // The output of a failed listing is passed on unamended, with its status.
  if (status == 0) {
    // The match is exact, spaces and newline included: if PAPPL's line is worded differently, the
    // listing keeps it.
    replace_first(&listing, "  -c COPIES\n", "  -n COPIES\n");
    // The drivers' options end the job options, before the blank line
    // that leads to the printer's own.
    const size_t end = listing.find("\nPrinter options:");
    // The match starts at the newline that makes the blank line, so text inserted there follows
    // the last job option directly and the blank line stays after it. Without that heading the
    // options go at the end.
    const std::string vendor = vendor_options_of(base_name, num_options, options);
    if (end != std::string::npos)
      listing.insert(end, vendor);
    else
      listing += vendor;
  }
  // Nothing of the captured listing has reached the user until here, so this runs for failures
  // too.
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  return status;
}

int show_status(const char* base_name, int num_options, cups_option_t* options) {
  // The path for a system request; a printer's URI or name overwrites it below.
  char resource[1024] = "/ipp/system";
  const char* uri = cupsGetOption("printer-uri", num_options, options);
  // Asking for the status never starts a server: auto_start is false.
  http_t* http = uri ? _papplMainloopConnectURI(base_name, uri, resource, sizeof resource)
                     : _papplMainloopConnect(base_name, false);
  if (!http) {
    // The message speaks of the local server only; with a URI this function just returns 1.
    if (!uri) std::puts("Server is not running.");
    return 1;
  }
  const char* name = cupsGetOption("printer-name", num_options, options);
  const bool printer = uri || name;
  // The system's and a printer's attributes differ only in this prefix, so one path below serves
  // both: "printer" gives printer-state, "system" gives system-state.
  const char* prefix = printer ? "printer" : "system";
  const std::string state_name = std::string(prefix) + "-state";
  const std::string time_name = std::string(prefix) + "-state-change-date-time";
  const std::string reasons_name = std::string(prefix) + "-state-reasons";
  // These pointers borrow from the three strings above, which must live until the request is
  // built.
  const char* requested[] = {state_name.c_str(), time_name.c_str(), reasons_name.c_str()};
  ipp_t* request =
      ippNewRequest(printer ? IPP_OP_GET_PRINTER_ATTRIBUTES : IPP_OP_GET_SYSTEM_ATTRIBUTES);
  if (uri)
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  else if (name)
    _papplMainloopAddPrinterURI(request, name, resource, sizeof resource);
  else
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr,
                 "ipp://localhost/ipp/system");
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                requested);
  ipp_t* response = cupsDoRequest(http, request, resource);
  int status = 0;
  // The statuses up to this one are successes, such as one where the server ignored some
  // attributes, and their response is still read.
  if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    std::fprintf(stderr, "%s: Unable to get the status: %s\n", base_name, cupsLastErrorString());
    status = 1;
  } else {
    // A missing attribute reads as 0 and is raised to idle. The limits keep the index into states
    // between 0 and 2: stopped is 5, idle is 3, so 5 - 3 picks "stopped".
    int state = ippGetInteger(ippFindAttribute(response, state_name.c_str(), IPP_TAG_ENUM), 0);
    if (state < IPP_PSTATE_IDLE) state = IPP_PSTATE_IDLE;
    if (state > IPP_PSTATE_STOPPED) state = IPP_PSTATE_STOPPED;
    static const char* const states[] = {"idle", "processing jobs", "stopped"};
    // A missing date gives 0, which leaves the text below in place.
    const time_t changed =
        ippDateToTime(ippGetDate(ippFindAttribute(response, time_name.c_str(), IPP_TAG_DATE), 0));
    // A system without printers has no time of a change (PAPPL gives the
    // clock's beginning).
    char when[256] = "the server started (no printers)";
    if (changed > 0) httpGetDateString2(changed, when, sizeof when);
    std::string reasons;
    ipp_attribute_t* attr = ippFindAttribute(response, reasons_name.c_str(), IPP_TAG_KEYWORD);
    for (int i = 0; i < ippGetCount(attr); ++i) {
      const char* reason = ippGetString(attr, i, nullptr);
      // Each reason brings its own leading comma, and "none" is dropped. An idle printer with
      // media-empty reads "Running, idle since", the date, then ", media-empty."; with no reasons
      // the full stop follows the date.
      if (reason && std::strcmp(reason, "none")) reasons += std::string(", ") + reason;
    }
    std::printf("Running, %s since %s%s.\n", states[state - IPP_PSTATE_IDLE], when,
                reasons.c_str());
  }
  ippDelete(response);
  httpClose(http);
  return status;
}

}  // namespace qv::printer_app
