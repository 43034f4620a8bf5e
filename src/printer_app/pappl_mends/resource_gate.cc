// SPDX-License-Identifier: Apache-2.0
// The mend of PAPPL 1.3's web forms, which were judged by the operation of
// the connection's last IPP request: every page of the web interface,
// PAPPL's and the application's alike, is registered behind one gate
// (web_form_gate.h).
//
// - papplSystemAddResourceCallback: the callback registered is the gate.
#include <pappl/pappl.h>

#include "printer_app/access/web_form_gate.h"
#include "printer_app/pappl_mends/next_definition.h"

extern "C" {

void papplSystemAddResourceCallback(pappl_system_t* system, const char* path, const char* format,
                                    pappl_resource_cb_t cb, void* data) {
  using fn = void (*)(pappl_system_t*, const char*, const char*, pappl_resource_cb_t, void*);
  static const fn real = qv::printer_app::next_definition<fn>("papplSystemAddResourceCallback");
  qv::printer_app::put_behind_gate(&cb, &data);
  real(system, path, format, cb, data);
}

}  // extern "C"
