// SPDX-License-Identifier: Apache-2.0
// Feeds any bytes through the line path: tab expansion and page layout,
// with the family, the lines per page and the margin taken from the first
// bytes, read as bytes or as UTF-8. Every page that is begun must also be
// ended.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "pages/file_pages.h"
#include "pages/layout.h"
#include "platform/scripted.h"
#include "printer/profiles.h"
#include "run/run_state.h"
#include "run/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static auto rs = std::make_unique<qv::run_state>();
  qv::scripted_platform os;
  qv::reset_run_state(rs.get());
  rs->svc = os.record();
  const char* families[] = {"EPSON", "HP", "PRO"};
  os.env["QV_PRINTER"] = families[data[0] % 3];
  os.env["QV_LINES"] = std::to_string(8 + data[1] % 120);
  os.env["QV_OFFSET"] = std::to_string(static_cast<int>(data[2] % 24) - 4);
  os.files["F"].bytes.assign(reinterpret_cast<const char*>(data + 3), size - 3);

  qv::out_attach(&rs->console, *rs->svc, qv::console_handle);
  qv::out_attach(&rs->destination, *rs->svc, qv::error_handle + 1);
  os.handles[qv::error_handle + 1] = {"PRN", 0, false};
  qv::run_settings settings;
  qv::read_settings(*rs->svc, &settings);
  qv::select_printer(&rs->layout.printer, &rs->console, *settings.family);
  rs->layout.left_offset = settings.left_offset;
  if (qv::set_up_pages(&rs->layout, &rs->console, settings.lines_per_page, false) != 0) abort();
  rs->file.encoding = data[0] & 4 ? qv::input_encoding::utf8 : qv::input_encoding::bytes;
  std::strcpy(rs->file.file_name, "F");
  qv::print_file(*rs->svc, &rs->file);
  qv::out_flush(&rs->destination);

  size_t footers = 0;
  for (size_t at = os.printer.find("Page - "); at != std::string::npos;
       at = os.printer.find("Page - ", at + 1))
    ++footers;
  // A file's text may itself hold "Page - ", so there are at least as many.
  if (footers < static_cast<size_t>(rs->layout.page_number)) abort();
  if (os.printer.empty() || os.printer.back() != '\f') abort();
  return 0;
}
