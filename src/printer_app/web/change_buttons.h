// SPDX-License-Identifier: Apache-2.0
// The buttons of the web interface that lead to a change: each form's
// submit button (<input type="submit">), and the links drawn as buttons
// (<a class="btn">) to the pages that add, change or delete a printer or
// the server's settings or cancel jobs: /addprinter, /config, and a
// printer's .../config, .../delete and .../cancelall, with or without
// the scheme and host PAPPL puts before some of them. A visitor who may
// not change printers is shown PAPPL's pages and the application's own
// with none of them (web_buttons.cc).
#pragma once

#include <string>
#include <string_view>

namespace qv::printer_app {

// The path of the login page (login_page.h).
inline constexpr const char* login_path = "/login";

// `html`, a piece of a page as one write of it holds it, without the
// buttons above; every other byte as it was.
std::string without_change_buttons(std::string_view html);

// `html` without the button-drawn links to the login page: for a visitor
// already let in.
std::string without_login_link(std::string_view html);

}  // namespace qv::printer_app
