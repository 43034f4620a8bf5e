// SPDX-License-Identifier: Apache-2.0
#include "printer_app/jobs/attribute_fidelity.h"

#include <cstring>


// PAPPL 1.3's own, exported though private: the value goes to the answer's
// unsupported-attributes group with successful-ok-ignored-or-substituted-
// attributes (the status only rises).
extern "C" void _papplClientRespondIPPIgnored(pappl_client_t* client, ipp_attribute_t* attr);

namespace {

bool makes_a_job(ipp_op_t op) {
  return op == IPP_OP_PRINT_JOB || op == IPP_OP_VALIDATE_JOB || op == IPP_OP_CREATE_JOB;
}

struct template_check {
  pappl_client_t* client;
  ipp_t* request;
  ipp_t* printer;  // the printer's driver attributes, a copy of its own
  bool fidelity;
  bool valid;
};

void refuse(template_check* c, ipp_attribute_t* attr) {
  papplClientRespondIPPUnsupported(c->client, attr);
  c->valid = false;
}

// A value of the right syntax that the printer cannot honour.
// Refused, it leaves the request, so that PAPPL's checks that follow (of
// copies) do not name it again.
void not_honoured(template_check* c, ipp_attribute_t* attr) {
  if (c->fidelity) {
    refuse(c, attr);
    ippDeleteAttribute(c->request, attr);
    return;
  }
  _papplClientRespondIPPIgnored(c->client, attr);
  ippDeleteAttribute(c->request, attr);
}

bool is_name(ipp_attribute_t* attr) {
  const ipp_tag_t tag = ippGetValueTag(attr);
  return tag == IPP_TAG_KEYWORD || tag == IPP_TAG_NAME || tag == IPP_TAG_NAMELANG;
}

void check_copies(template_check* c) {
  ipp_attribute_t* attr = ippFindAttribute(c->request, "copies", IPP_TAG_ZERO);
  // Another syntax, or fewer than one, PAPPL refuses itself.
  if (attr && ippGetCount(attr) == 1 && ippGetValueTag(attr) == IPP_TAG_INTEGER &&
      ippGetInteger(attr, 0) > qv::printer_app::copies_highest)
    not_honoured(c, attr);
}

void check_finishings(template_check* c) {
  ipp_attribute_t* attr = ippFindAttribute(c->request, "finishings", IPP_TAG_ZERO);
  if (!attr) return;
  if (ippGetValueTag(attr) != IPP_TAG_ENUM) return refuse(c, attr);
  ipp_attribute_t* supported = ippFindAttribute(c->printer, "finishings-supported", IPP_TAG_ENUM);
  for (int i = 0; i < ippGetCount(attr); ++i) {
    const int value = ippGetInteger(attr, i);
    if (!(supported ? ippContainsInteger(supported, value) : value == IPP_FINISHINGS_NONE))
      return not_honoured(c, attr);
  }
}

void check_output_bin(template_check* c) {
  ipp_attribute_t* attr = ippFindAttribute(c->request, "output-bin", IPP_TAG_ZERO);
  if (!attr) return;
  if (ippGetCount(attr) != 1 || !is_name(attr)) return refuse(c, attr);
  ipp_attribute_t* supported = ippFindAttribute(c->printer, "output-bin-supported", IPP_TAG_ZERO);
  if (!ippContainsString(supported, ippGetString(attr, 0, nullptr))) not_honoured(c, attr);
}

void check_number_up(template_check* c) {
  ipp_attribute_t* attr = ippFindAttribute(c->request, "number-up", IPP_TAG_ZERO);
  if (!attr) return;
  if (ippGetCount(attr) != 1 || ippGetValueTag(attr) != IPP_TAG_INTEGER ||
      ippGetInteger(attr, 0) < 1)
    return refuse(c, attr);
  // One page a side is what every printer here does, advertised or not.
  ipp_attribute_t* supported = ippFindAttribute(c->printer, "number-up-supported", IPP_TAG_ZERO);
  const int value = ippGetInteger(attr, 0);
  if (!(supported ? ippContainsInteger(supported, value) : value == 1)) not_honoured(c, attr);
}

// Pages of a document are printed whole: page-ranges only where the printer
// says it takes them (page-ranges-supported). Another syntax PAPPL refuses
// itself.
void check_page_ranges(template_check* c) {
  ipp_attribute_t* attr = ippFindAttribute(c->request, "page-ranges", IPP_TAG_ZERO);
  if (!attr || ippGetValueTag(attr) != IPP_TAG_RANGE) return;
  int upper = 0;
  const int lower = ippGetRange(attr, 0, &upper);
  if (ippGetCount(attr) != 1 || lower < 1 || upper < lower) return;
  if (!ippGetBoolean(ippFindAttribute(c->printer, "page-ranges-supported", IPP_TAG_BOOLEAN), 0))
    not_honoured(c, attr);
}

}  // namespace

namespace qv::printer_app {

bool check_job_template(pappl_client_t* client, bool valid, template_rule* rule) {
  ipp_t* request = papplClientGetRequest(client);
  pappl_printer_t* printer = papplClientGetPrinter(client);
  if (!request || !printer || !makes_a_job(ippGetOperation(request))) return valid;
  template_check c{client, request, nullptr, false, valid};
  // Read here and taken out of the request: PAPPL's own reading of it made
  // a request valid whatever was refused before.
  if (ipp_attribute_t* fidelity =
          ippFindAttribute(request, "ipp-attribute-fidelity", IPP_TAG_ZERO)) {
    if (ippGetCount(fidelity) != 1 || ippGetValueTag(fidelity) != IPP_TAG_BOOLEAN) {
      refuse(&c, fidelity);
    } else {
      c.fidelity = ippGetBoolean(fidelity, 0);
    }
    ippDeleteAttribute(request, fidelity);
  }
  c.printer = papplPrinterGetDriverAttributes(printer);
  check_copies(&c);
  check_finishings(&c);
  check_output_bin(&c);
  check_number_up(&c);
  check_page_ranges(&c);
  ippDelete(c.printer);
  rule->request = request;
  rule->request_id = ippGetRequestId(request);
  rule->operation = c.fidelity ? IPP_OP_VALIDATE_JOB : IPP_OP_PRINT_JOB;
  return c.valid;
}

}  // namespace qv::printer_app
