// SPDX-License-Identifier: Apache-2.0
// No text a client hands in becomes structure: a name or text with a
// control byte is refused at the entry, over TCP and through the local
// socket, and never reaches the state file, where a job's name could have
// named the admin group and made a printer at the next start.
#include "printer_app/access/client_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace {

using qvtest::job_outcome;
using qvtest::PrinterApp;

const char* const local_refusal =
    "Changing printers is for root and the server's admin group: run the sub-command as root, "
    "or start the server with -o admin-group=GROUP.";

std::string refusal_of(const char* name) {
  char text[256];
  qv::printer_app::control_byte_refusal(name, text, sizeof text);
  return text;
}

TEST(ClientText, ControlBytesAreTheBytesBelowSpaceAndDel) {
  const struct {
    const char* text;
    bool control;
  } rows[] = {
      {"", false},       {"plain name", false}, {"Caf\xc3\xa9 \xe2\x80\x93 \xc3\xbc", false},
      {"~", false},      {"\x80\xff", false},   {"a\nb", true},
      {"\r", true},      {"tab\there", true},   {"\x01", true},
      {"\x1b[2J", true}, {"del\x7f", true},     {"\x1f", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(qv::printer_app::has_control_byte(row.text), row.control);
  }
  EXPECT_FALSE(qv::printer_app::has_control_byte(nullptr));
}

// The attribute named is the one that holds the byte: in a value, in a
// language, in a collection's member (named by the collection), or in a
// name; an octet string is bytes, not text.
TEST(ClientText, TheAttributeHoldingAControlByteIsNamed) {
  const auto request = [] {
    ipp_t* r = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "tester");
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "clean");
    return r;
  };
  ipp_t* clean = request();
  ippAddOctetString(clean, IPP_TAG_JOB, "opaque-bytes", "\n\x01", 2);
  ippAddInteger(clean, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", 10);
  EXPECT_EQ(qv::printer_app::attribute_with_control_byte(clean), nullptr);
  ippDelete(clean);

  const auto named = [](ipp_t* r) {
    const char* name = qv::printer_app::attribute_with_control_byte(r);
    std::string copy = name ? name : "(none)";
    ippDelete(r);
    return copy;
  };
  ipp_t* value = request();
  const char* two[] = {"fine", "not\nfine"};
  ippAddStrings(value, IPP_TAG_JOB, IPP_TAG_KEYWORD, "finishings-names", 2, nullptr, two);
  EXPECT_EQ(named(value), "finishings-names");

  ipp_t* language = request();
  ippAddString(language, IPP_TAG_JOB, IPP_TAG_TEXTLANG, "job-message-to-operator", "en\r", "hello");
  EXPECT_EQ(named(language), "job-message-to-operator");

  ipp_t* member = request();
  ipp_t* size = ippNew();
  ippAddInteger(size, IPP_TAG_ZERO, IPP_TAG_INTEGER, "x-dimension", 21000);
  ipp_t* col = ippNew();
  ippAddCollection(col, IPP_TAG_ZERO, "media-size", size);
  ippAddString(col, IPP_TAG_ZERO, IPP_TAG_KEYWORD, "media-source", nullptr, "tractor\x7f");
  ippAddCollection(member, IPP_TAG_JOB, "media-col", col);
  ippDelete(size);
  ippDelete(col);
  EXPECT_EQ(named(member), "media-col");

  ipp_t* name = request();
  ippAddString(name, IPP_TAG_JOB, IPP_TAG_KEYWORD, "bad\nname", nullptr, "value");
  EXPECT_EQ(named(name), "an attribute name");

  const cups_option_t fields[] = {{const_cast<char*>("session"), const_cast<char*>("abc")},
                                  {const_cast<char*>("location"), const_cast<char*>("a\nb")}};
  EXPECT_EQ(qv::printer_app::field_with_control_byte(1, fields), nullptr);
  EXPECT_STREQ(qv::printer_app::field_with_control_byte(2, fields), "location");
  const cups_option_t bad_name[] = {{const_cast<char*>("lo\tcation"), const_cast<char*>("x")}};
  EXPECT_STREQ(qv::printer_app::field_with_control_byte(1, bad_name), "a field name");
}

// The status and message of an IPP request, with a document when it has
// one.
struct ipp_answer {
  ipp_status_t status = IPP_STATUS_ERROR_INTERNAL;
  std::string message;
};

ipp_answer send(http_t* http, ipp_t* request, const std::string& resource,
                const std::string& document = "") {
  ipp_answer a;
  if (!http) return a;
  if (cupsSendRequest(http, request, resource.c_str(), ippLength(request) + document.size()) ==
          HTTP_STATUS_CONTINUE &&
      (document.empty() ||
       cupsWriteRequestData(http, document.data(), document.size()) == HTTP_STATUS_CONTINUE)) {
    ippDelete(cupsGetResponse(http, resource.c_str()));
  }
  a.status = cupsLastError();
  a.message = cupsLastErrorString();
  ippDelete(request);
  return a;
}

http_t* local_to(const qvtest::app_server& server) {
  return httpConnect2(server.socket_path().c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1,
                      10000, nullptr);
}

// A name that closes its printer's section of the state file, names an
// admin group, and opens a printer of its own.
const std::string planted_lines =
    "x\n</Printer>\nAdminGroup nogroup\n<Printer did=\"\" driver=\"quivan_epson\" id=\"9\" "
    "name=\"planted\" uri=\"socket://127.0.0.1:9\">\nJob id=\"9\" name=\"y";

// The job's name is refused at the entry over TCP and through the local
// socket (as nobody); after a restart the state holds no admin group and
// no printer of the sender's, every printer is there (lx300 is saved after
// laserjet, whose job it would have followed), and nobody still may add
// none.
TEST_F(PrinterApp, AJobsNameMakesNothingOfTheStateFile) {
  add("lx300", "quivan_epson");
  add("laserjet", "quivan_hp");
  const std::string refusal = refusal_of("job-name");

  const job_outcome tcp =
      qvtest::print_job(*server_, "laserjet", "doc\n", "text/plain", planted_lines, {}, "nobody");
  EXPECT_EQ(tcp.status, IPP_STATUS_ERROR_BAD_REQUEST);
  EXPECT_EQ(cupsLastErrorString(), refusal);
  const bool as_nobody = qvtest::other_user_unavailable().empty();
  if (as_nobody) {
    chmod(dir_.path.c_str(), 0711);  // nobody may reach the socket's name
    qvtest::write_file(dir_.file("notes.txt"), "for everyone\n");
    chmod(dir_.file("notes.txt").c_str(), 0644);
    const auto local =
        server_->app({"submit", "-d", "lx300", "-t", planted_lines, dir_.file("notes.txt")}, true);
    EXPECT_NE(local.exit_code, 0);
    EXPECT_NE(local.err.find(refusal), std::string::npos) << local.err;
  }
  EXPECT_TRUE(qvtest::job_states(*server_, "laserjet").empty());
  EXPECT_EQ(server_->log().find("\nAdminGroup"), std::string::npos) << "a log line was made";

  start();
  const std::string state = qvtest::read_file(dir_.file("quivan-printer-app.state"));
  EXPECT_EQ(state.find("\nAdminGroup"), std::string::npos) << state;
  EXPECT_EQ(state.find("planted"), std::string::npos) << state;
  const std::string printers = server_->app({"printers"}).out;
  EXPECT_NE(printers.find("lx300\n"), std::string::npos) << printers;
  EXPECT_NE(printers.find("laserjet\n"), std::string::npos) << printers;
  EXPECT_EQ(printers.find("planted"), std::string::npos) << printers;
  if (as_nobody) {
    const auto add_as_nobody = server_->app(
        {"add", "-d", "evil", "-m", "quivan_epson", "-v", "parallel:///dev/lp9"}, true);
    EXPECT_NE(add_as_nobody.exit_code, 0);
    EXPECT_NE(add_as_nobody.err.find(local_refusal), std::string::npos) << add_as_nobody.err;
  }
}

// Every kind of name and text a client hands in is refused with a control
// byte in it, the attribute named, and nothing is made or changed: a job's
// names and its user's over TCP, its media, a printer's name, description,
// place and organisation from root through the local socket. A job with a
// clean UTF-8 name prints.
TEST_F(PrinterApp, EveryNameAndTextWithAControlByteIsRefusedByName) {
  add("lx300", "quivan_epson");
  const std::string printer_uri = server_->printer_uri("lx300");
  const std::string system_uri =
      "ipp://127.0.0.1:" + std::to_string(server_->port()) + "/ipp/system";
  const auto print_job = [&](const char* attr, ipp_tag_t group, ipp_tag_t tag, const char* value) {
    ipp_t* r = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri.c_str());
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, "text/plain");
    if (std::strcmp(attr, "requesting-user-name") != 0)
      ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "tester");
    ippAddString(r, group, tag, attr, nullptr, value);
    return r;
  };
  const auto set_printer = [&](const char* attr, const char* value) {
    ipp_t* r = ippNewRequest(IPP_OP_SET_PRINTER_ATTRIBUTES);
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri.c_str());
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, attr, nullptr, value);
    return r;
  };
  const auto create_printer = [&](const char* name) {
    ipp_t* r = ippNewRequest(IPP_OP_CREATE_PRINTER);
    ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr, system_uri.c_str());
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-driver", nullptr, "quivan_epson");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "smi55357-device-uri", nullptr,
                 ("file://" + dir_.file("lx300")).c_str());
    return r;
  };
  const std::string geo = qvtest::printer_attribute(*server_, "lx300", "printer-geo-location");
  const struct {
    const char* name;
    ipp_t* request;
    bool local;
  } rows[] = {
      {"job-name", print_job("job-name", IPP_TAG_OPERATION, IPP_TAG_NAME, "a\nb"), false},
      {"document-name", print_job("document-name", IPP_TAG_OPERATION, IPP_TAG_NAME, "doc\x1b[2J"),
       false},
      {"requesting-user-name",
       print_job("requesting-user-name", IPP_TAG_OPERATION, IPP_TAG_NAME, "root\r"), false},
      {"job-originating-user-name",
       print_job("job-originating-user-name", IPP_TAG_OPERATION, IPP_TAG_NAME, "u\x01"), false},
      {"media", print_job("media", IPP_TAG_JOB, IPP_TAG_KEYWORD, "na_letter_8.5x11in\x7f"), false},
      {"printer-location", set_printer("printer-location", "Room\n1"), true},
      {"printer-info", set_printer("printer-info", "info\tline"), true},
      {"printer-organization", set_printer("printer-organization", "Org\n"), true},
      {"printer-name", create_printer("made\nhere"), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    http_t* http = row.local ? local_to(*server_) : qvtest::connect_to(*server_);
    const std::string resource = row.local && std::strcmp(row.name, "printer-name") == 0
                                     ? "/ipp/system"
                                     : "/ipp/print/lx300";
    const ipp_answer a = send(http, row.request, resource, row.local ? "" : "doc\n");
    httpClose(http);
    EXPECT_EQ(a.status, IPP_STATUS_ERROR_BAD_REQUEST);
    EXPECT_EQ(a.message, refusal_of(row.name));
  }
  EXPECT_TRUE(qvtest::job_states(*server_, "lx300").empty());
  EXPECT_EQ(server_->app({"printers"}).out, "lx300\n");
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "printer-location"), "");
  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "printer-organization"), "");
  // (PAPPL 1.3 stores each of the three as the printer's geo-location.)

  EXPECT_EQ(qvtest::printer_attribute(*server_, "lx300", "printer-geo-location"), geo);
  const std::string utf8 = "Caf\xc3\xa9 \xe2\x80\x93 \xc3\xbc";
  const job_outcome job = print("lx300", "plain\n", utf8);
  EXPECT_EQ(job.state, IPP_JSTATE_COMPLETED) << job.message;
}

}  // namespace
