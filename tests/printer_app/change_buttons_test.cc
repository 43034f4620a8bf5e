// SPDX-License-Identifier: Apache-2.0
// What a visitor who may not change printers is not offered, in pieces of
// pages as PAPPL 1.3 and the application write them: the changes' buttons
// go, every other link and control stays as it was.
#include "printer_app/web/change_buttons.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qv::printer_app::without_change_buttons;
using qv::printer_app::without_login_link;

struct piece {
  const char* html;
  const char* for_visitor;
};

TEST(ChangeButtons, OnlyTheChangesGo) {
  const piece pieces[] = {
      // The printers page: Change, Add Printer, a printer's Delete.
      {"<h1 class=\"title\">Configuration <a class=\"btn\" href=\"http://h:8000/config\">Change"
       "</a></h1>\n",
       "<h1 class=\"title\">Configuration </h1>\n"},
      {"          <a class=\"btn\" href=\"https://h:8000/addprinter\">Add Printer</a>\n",
       "          \n"},
      {"<h2 class=\"title\"><a href=\"/lx/\">lx</a> <a class=\"btn\" "
       "href=\"http://h:8000/lx/delete\">Delete</a></h2>\n",
       "<h2 class=\"title\"><a href=\"/lx/\">lx</a> </h2>\n"},
      // A printer's forms and its Delete Printer and Cancel All Jobs.
      {"<input type=\"hidden\" name=\"action\" value=\"set-as-default\"><input type=\"submit\" "
       "value=\"Set as Default\"></form>",
       "<input type=\"hidden\" name=\"action\" value=\"set-as-default\"></form>"},
      {" <a class=\"btn\" href=\"http://h:8000/lx/cancelall\">Cancel All Jobs</a></h1>\n",
       " </h1>\n"},
      {"<a class=\"btn\" href=\"/lx/delete?x=1\">Delete Printer</a>", ""},
      // The application's Save Changes, and one unquoted.
      {"<tr><th></th><td><input type=\"submit\" value=\"Save Changes\"></td></tr>",
       "<tr><th></th><td></td></tr>"},
      {"<input value=\"Go\" type=submit>", ""},
      // What reads stays: the navigation, the defaults' and media pages,
      // the jobs' pages, the fields, a link not drawn as a button.
      {"<a class=\"btn\" href=\"/lx/printing\">Printing Defaults</a> <a class=\"btn\" "
       "href=\"/lx/media\">Media</a> <a class=\"btn\" href=\"/lx/jobs?job-index=11\">2</a>",
       nullptr},
      {"<input type=\"number\" name=\"quivan-body-lines\" value=\"60\"><input type=\"text\" "
       "name=\"submit\" value=\"type=\\\"submit\\\"\">",
       nullptr},
      {"<a href=\"/lx/delete\">lx</a> <a class=\"btn\" href=\"/deleted/\">deleted</a>", nullptr},
      // Pieces cut short are written as they are.
      {"<a class=\"btn\" href=\"/lx/delete\">Delete", nullptr},
      {"<input type=\"submit\"", nullptr},
  };
  for (const piece& p : pieces) {
    EXPECT_EQ(without_change_buttons(p.html), p.for_visitor ? p.for_visitor : p.html) << p.html;
  }
}

TEST(ChangeButtons, AnAdminIsOfferedNoLogin) {
  const std::string nav =
      "<a class=\"btn\" href=\"/\"><img src=\"/navicon.png\"></a>\n"
      "<a class=\"btn\" href=\"http://h:8000/login\">Log In</a>\n"
      "<a class=\"btn\" href=\"http://h:8000/addprinter\">Add Printer</a>\n";
  EXPECT_EQ(without_login_link(nav),
            "<a class=\"btn\" href=\"/\"><img src=\"/navicon.png\"></a>\n\n"
            "<a class=\"btn\" href=\"http://h:8000/addprinter\">Add Printer</a>\n");
  // The visitor keeps the login and loses Add Printer.
  EXPECT_EQ(without_change_buttons(nav),
            "<a class=\"btn\" href=\"/\"><img src=\"/navicon.png\"></a>\n"
            "<a class=\"btn\" href=\"http://h:8000/login\">Log In</a>\n\n");
}

}  // namespace
