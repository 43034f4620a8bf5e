// SPDX-License-Identifier: Apache-2.0
#include "run/usage.h"

#include <cstring>

namespace qv {

namespace {

constexpr const char usage[] =
    "Usage: quivan FILE... @CONTROL-FILE...\n"
    "       quivan --help | --version\n"
    "Print text files as pages on Epson, IBM Proprinter and HP LaserJet printers:\n"
    "a header with the run's and the file's date and time and the file's name, a\n"
    "column ruler, the body behind a margin with TABs expanded, a page number.\n"
    "@CONTROL-FILE names a file that lists one file to print per line.\n"
    "\n"
    "Settings (environment):\n"
    "  QV_PRINTER  printer family by its first letter: h HP LaserJet,\n"
    "              p IBM Proprinter, anything else Epson (default)\n"
    "  QV_LINES    body lines per page, at least 8 (default 75)\n"
    "  QV_OFFSET   left margin of the body in columns (default 0)\n"
    "  QV_SPOOL    prefix of the spool file's path, e.g. ~/spool/ (spool mode\n"
    "              with QV_DPRINT)\n"
    "  QV_DPRINT   queue program handed the spool file, e.g. /usr/bin/lp\n"
    "  QV_INPUT    utf-8: files are UTF-8 text, printed in the printer's set;\n"
    "              when not set, bytes as they are (a UTF-8 file's accented\n"
    "              letters print as two signs each): QV_INPUT=utf-8 quivan FILE\n"
    "  QV_PRN      printer device of printer mode (default /dev/lp0);\n"
    "              - writes the printer stream to standard output and the\n"
    "              console to standard error\n"
    "  SOURCE_DATE_EPOCH  fixes the clock; TZ the time zone\n"
    "\n"
    "Exit status:\n"
    "  0    every file printed\n"
    "  1    no printer connected, or a key pressed while it was not ready\n"
    "  2    the printer device or the spool file could not be opened or\n"
    "       stopped taking bytes\n"
    "  3    the queue program could not be started or reported a failure\n"
    "  4    a file or control file could not be opened or read\n"
    "  255  QV_LINES gives fewer than 8 lines\n"
    "\n"
    "The manual page is quivan(1): man quivan.\n";

constexpr const char version[] = "quivan (QUIVAN) " QV_VERSION "\n";

}  // namespace

info_request info_request_of(int argc, char** argv) {
  if (argc != 1) return info_request::none;
  const char* a = argv[0];
  if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) return info_request::help;
  if (std::strcmp(a, "--version") == 0 || std::strcmp(a, "-V") == 0) {
    return info_request::version;
  }
  return info_request::none;
}

const char* info_text(info_request request) {
  switch (request) {
    case info_request::help:
      return usage;
    case info_request::version:
      return version;
    case info_request::none:
      break;
  }
  return "";
}

}  // namespace qv
