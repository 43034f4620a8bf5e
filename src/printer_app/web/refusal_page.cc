// SPDX-License-Identifier: Apache-2.0
#include "printer_app/web/refusal_page.h"

#include "printer_app/web/change_buttons.h"
#include "printer_app/web/html_text.h"

namespace qv::printer_app {

// Builds the whole page as one string, escaping the path, the status and the reason as they go in,
// then sends the response head, PAPPL's page header, the page and the footer, in that order.
void answer_refusal_page(pappl_client_t* client, const std::string& text, http_status_t status,
                         bool after_form, bool offer_login) {
  const char* uri = papplClientGetURI(client);
  // A browser reads a link that starts with two slashes as naming another host, so "//host/x",
  // like a missing URI, becomes "/".
  const bool own_path = uri && uri[0] == '/' && uri[1] != '/';
  const std::string path = own_path ? uri : "/";
  const std::string what = after_form ? "The change sent from " + path + " was not made."
                                      : "The page " + path + " is not shown.";
  const std::string page =
      "    <div class=\"content\">\n      <div class=\"row\">\n        <div class=\"col-12\">\n"
      "          <h1 class=\"title\">" +
      html_escaped(httpStatus(status)) + "</h1>\n          <div class=\"banner\">" +
      html_escaped(what) + "</div>\n          <p>" + html_escaped(text) +
      "</p>\n          <p><a class=\"btn\" href=\"" + html_escaped(after_form ? path : "/") +
      "\">Back</a>" +
      (offer_login ? std::string(" <a class=\"btn\" href=\"") + login_path + "\">Log In</a>" : "") +
      "</p>\n        </div>\n      </div>\n    </div>\n";
  papplClientRespond(client, status, nullptr, "text/html", 0, 0);
  // The head has gone out by now, and a HEAD answer carries no body.
  if (papplClientGetMethod(client) == HTTP_STATE_HEAD) return;
  papplClientHTMLHeader(client, httpStatus(status), 0);
  // Written as plain text and not as a format, so a percent sign in the path stays as it is.
  papplClientHTMLPuts(client, page.c_str());
  papplClientHTMLFooter(client);
}

}  // namespace qv::printer_app
