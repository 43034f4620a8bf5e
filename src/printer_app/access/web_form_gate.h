// SPDX-License-Identifier: Apache-2.0
// The gate in front of every page of the web interface: a request is
// judged from the request itself (may_post_form, admin_access.h) before
// the page reads any of it, and a page let through is written for who the
// client is (web_buttons.h). PAPPL 1.3 judged a web form by the operation
// of the connection's last IPP request, and so took any form after a
// Get-Printer-Attributes.
#pragma once

#include <pappl/pappl.h>

namespace qv::printer_app {

// Puts a page's callback and data about to be registered behind the
// gate: *cb becomes the gate, whose *data leads to the page's own (one
// record for each callback and data, kept until the process ends: PAPPL
// keeps no word of when a resource is removed). Nothing for a null
// callback.
void put_behind_gate(pappl_resource_cb_t* cb, void** data);

}  // namespace qv::printer_app
