// SPDX-License-Identifier: Apache-2.0
// The mends of the attributes PAPPL 1.3 gives a printer, a job and an
// answer (mends.h lists the faults; answer_attributes.h, document_formats.h,
// media_sizes.h and attribute_fidelity.h hold what each becomes).
#include <pappl/pappl.h>

#include <mutex>
#include <vector>

#include "printer_app/pappl_mends/hand_offs.h"
#include "printer_app/pappl_mends/next_definition.h"
#include "printer_app/attributes/answer_attributes.h"
#include "printer_app/jobs/attribute_fidelity.h"
#include "printer_app/system/document_formats.h"
#include "printer_app/system/drivers.h"
#include "printer_app/attributes/media_sizes.h"
#include "printer_app/attributes/message_search.h"

using qv::printer_app::next_definition;
using qv::printer_app::this_threads_hand_offs;

namespace {

// Wrappers that stand in for PAPPL and libcups functions of the same names, adjust an argument or
// the result, and leave the rest to the library's own function, looked up once into a static. Some
// work in pairs through the thread's hand-offs: the copy of a printer's attributes names the
// answer that ippAddStrings writes to, papplPrinterCreate names the id that ippAddInteger uses,
// and ippGetOperation uses up the rule left for it. The mutex here is held by papplPrinterCreate
// for its whole call.
std::mutex& creating() {
  static std::mutex* m = new std::mutex;  // never destroyed: see process_searches
  return *m;
}

}  // namespace

extern "C" {

bool papplPrinterSetDriverDefaults(pappl_printer_t* printer, pappl_pr_driver_data_t* data,
                                   int num_vendor, cups_option_t* vendor) {
  using fn = bool (*)(pappl_printer_t*, pappl_pr_driver_data_t*, int, cups_option_t*);
  static const fn real = next_definition<fn>("papplPrinterSetDriverDefaults");
  // Checked before the library is called, so a refused vendor option leaves the driver data unset
  // as well.
  if (!qv::printer_app::vendor_defaults_valid(printer, num_vendor, vendor)) return false;
  return real(printer, data, num_vendor, vendor);
}

ipp_attribute_t* ippAddStrings(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name,
                               int num_values, const char* language, const char* const* values) {
  using fn = ipp_attribute_t* (*)(ipp_t*, ipp_tag_t, ipp_tag_t, const char*, int, const char*,
                                  const char* const*);
  static const fn real = next_definition<fn>("ippAddStrings");
  ipp_t* answer = this_threads_hand_offs().response_being_filled;
  // The answer is null outside _papplPrinterCopyAttributesNoLock, so other calls keep their own
  // target. Within it, the languages meant for another message go into the answer instead.
  if (answer && ipp != answer && qv::printer_app::is_web_languages(name)) ipp = answer;
  // The count becomes 1 to go with held_reason, which takes the place of the caller's values.
  if (qv::printer_app::lacks_reasons(name, num_values))
    return real(ipp, group, value_tag, name, 1, language, qv::printer_app::held_reason);
  std::vector<const char*> printed;
  // The vector is local and holds only pointers, so it has to outlive the call that reads it;
  // count and data both come from it.
  if (qv::printer_app::printed_formats_of(group, value_tag, name, num_values, values, &printed))
    return real(ipp, group, value_tag, name, static_cast<int>(printed.size()), language,
                printed.data());
  return real(ipp, group, value_tag, name, num_values, language, values);
}

ipp_attribute_t* ippAddString(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name,
                              const char* language, const char* value) {
  using fn =
      ipp_attribute_t* (*)(ipp_t*, ipp_tag_t, ipp_tag_t, const char*, const char*, const char*);
  static const fn real = next_definition<fn>("ippAddString");
  return real(ipp, group, value_tag, name, language,
              qv::printer_app::preferred_format(group, value_tag, name, value));
}

// A printer's attributes as an answer gives them (Get-Printer-Attributes).
void _papplPrinterCopyAttributesNoLock(pappl_printer_t* printer, pappl_client_t* client,
                                       cups_array_t* ra, const char* format) {
  using fn = void (*)(pappl_printer_t*, pappl_client_t*, cups_array_t*, const char*);
  static const fn real = next_definition<fn>("_papplPrinterCopyAttributesNoLock");
  ipp_t* response = papplClientGetResponse(client);
  // Set just around the library's call. A pointer left behind would send a later list of languages
  // on this thread into an old answer.
  this_threads_hand_offs().response_being_filled = response;
  real(printer, client, ra, format);
  this_threads_hand_offs().response_being_filled = nullptr;
  // Runs last, since it works on the attributes the library has just put into the response.
  qv::printer_app::mend_printer_answer(printer, response);
}

// The third argument, the caller's wish for a quick copy, is dropped; copy_alone decides how the
// library's function is used.
ipp_attribute_t* ippCopyAttribute(ipp_t* dst, ipp_attribute_t* src, int) {
  using fn = ipp_attribute_t* (*)(ipp_t*, ipp_attribute_t*, int);
  static const fn real = next_definition<fn>("ippCopyAttribute");
  return qv::printer_app::copy_alone(dst, src, real);
}

ipp_attribute_t* ippAddRange(ipp_t* ipp, ipp_tag_t group, const char* name, int lower, int upper) {
  using fn = ipp_attribute_t* (*)(ipp_t*, ipp_tag_t, const char*, int, int);
  static const fn real = next_definition<fn>("ippAddRange");
  return real(ipp, group, name, lower, qv::printer_app::range_upper(group, name, upper));
}

pappl_printer_t* papplPrinterCreate(pappl_system_t* system, int printer_id,
                                    const char* printer_name, const char* driver_name,
                                    const char* device_id, const char* device_uri) {
  using fn = pappl_printer_t* (*)(pappl_system_t*, int, const char*, const char*, const char*,
                                  const char*);
  static const fn real = next_definition<fn>("papplPrinterCreate");
  // Taken before the next id is read and kept until the printer is made. Otherwise two threads
  // could both read 7 as the next id, and one would announce an id its printer does not get.
  std::lock_guard<std::mutex> one_at_a_time(creating());
  int& to_be = this_threads_hand_offs().printer_id_to_be;
  // With printer_id 0 the system picks the number, so it is looked up beforehand; the library
  // still receives the 0. A given id, say 12, is used as it is.
  to_be = printer_id ? printer_id : papplSystemGetNextPrinterID(system);
  pappl_printer_t* printer =
      real(system, printer_id, printer_name, driver_name, device_id, device_uri);
  // Zero means that no printer is being made, and is restored after a failed create too.
  to_be = 0;
  return printer;
}

ipp_attribute_t* ippAddInteger(ipp_t* ipp, ipp_tag_t group, ipp_tag_t value_tag, const char* name,
                               int value) {
  using fn = ipp_attribute_t* (*)(ipp_t*, ipp_tag_t, ipp_tag_t, const char*, int);
  static const fn real = next_definition<fn>("ippAddInteger");
  return real(ipp, group, value_tag, name,
              qv::printer_app::printer_id_value(group, name, value,
                                                this_threads_hand_offs().printer_id_to_be));
}

ipp_attribute_t* ippAddCollections(ipp_t* ipp, ipp_tag_t group, const char* name, int num_values,
                                   const ipp_t** values) {
  using fn = ipp_attribute_t* (*)(ipp_t*, ipp_tag_t, const char*, int, const ipp_t**);
  static const fn real = next_definition<fn>("ippAddCollections");
  // A null array is passed on untouched, before distinct_sizes could read from it.
  if (!values || !qv::printer_app::is_size_list(group, name, num_values))
    return real(ipp, group, name, num_values, values);
  std::vector<const ipp_t*> sizes = qv::printer_app::distinct_sizes(values, num_values);
  return real(ipp, group, name, static_cast<int>(sizes.size()), sizes.data());
}

ipp_op_t ippGetOperation(ipp_t* ipp) {
  using fn = ipp_op_t (*)(ipp_t*);
  static const fn real = next_definition<fn>("ippGetOperation");
  qv::printer_app::template_rule& rule = this_threads_hand_offs().rule;
  // A null message is ruled out first, because rule.request is null when no rule is waiting and
  // would match it.
  if (ipp && ipp == rule.request) {
    // Cleared before the id is compared, so a rule answers one read at most and the next goes to
    // the library.
    rule.request = nullptr;
    // The address alone is not proof, as a later message can be allocated at the same place: a
    // rule for request 5 must not answer for request 6.
    if (ippGetRequestId(ipp) == rule.request_id) return rule.operation;
  }
  return real(ipp);
}

}  // extern "C"
