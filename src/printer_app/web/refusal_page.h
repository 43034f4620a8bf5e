// SPDX-License-Identifier: Apache-2.0
// The page of a refusal, in the web interface's own style (PAPPL's header,
// stylesheet and footer): what was refused, why and how to get the right,
// a login link where a login could give it, and a link back.
#pragma once

#include <pappl/pappl.h>

#include <string>

namespace qv::printer_app {

// Answers `client` with the page: `status` as its title, `text` as the
// reason; after a form (`after_form`) it names the change not made and
// leads back to the form's own page, else the page not shown and the
// start; `offer_login` adds the Log In button. Nothing but the head for a
// HEAD request.
void answer_refusal_page(pappl_client_t* client, const std::string& text, http_status_t status,
                         bool after_form, bool offer_login);

}  // namespace qv::printer_app
