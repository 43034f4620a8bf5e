// SPDX-License-Identifier: Apache-2.0
// The mend of PAPPL 1.3's web pages, which offered every change to every
// visitor (web_buttons.h).
//
// - papplClientHTMLPrintf, papplClientHTMLPuts: each piece of a page is
//   written without the buttons the client may not use. A piece is one
//   call's text, and PAPPL writes each button and each link in one call.
//   papplClientHTMLPrintf formats as PAPPL's does before the piece is
//   sorted.
#include <pappl/pappl.h>

#include <cstdarg>
#include <string>

#include "printer_app/pappl_mends/next_definition.h"
#include "printer_app/web/web_buttons.h"

namespace {

using puts_fn = void (*)(pappl_client_t*, const char*);

puts_fn real_puts() {
  static const puts_fn real = qv::printer_app::next_definition<puts_fn>("papplClientHTMLPuts");
  return real;
}

}  // namespace

extern "C" {

void papplClientHTMLPuts(pappl_client_t* client, const char* s) {
  if (!client || !s || !qv::printer_app::page_written_for(client)) return real_puts()(client, s);
  real_puts()(client, qv::printer_app::piece_for(client, s).c_str());
}

void papplClientHTMLPrintf(pappl_client_t* client, const char* format, ...) {
  if (!client || !format) return;
  va_list ap;
  va_start(ap, format);
  const std::string html =
      qv::printer_app::piece_for(client, qv::printer_app::html_formatted(format, ap));
  va_end(ap);
  httpWrite2(papplClientGetHTTP(client), html.data(), html.size());
}

}  // extern "C"
