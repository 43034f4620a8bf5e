// SPDX-License-Identifier: Apache-2.0
// Runs the whole program over a control file of any bytes, read whole and
// then with a read that fails half way. Some of the names it may hold exist
// as small files. Every name looked up must be one line's name by the
// control-file rules, in order, and the exit code must say whether every
// name was printed and the control file read.
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/scripted.h"
#include "run/run.h"

namespace {

const std::set<std::string> existing = {"A", "@LIST", "", "LIST"};

// The names of the lines in `bytes`: each line is its bytes up to its LF or
// the end; its name the bytes before a NUL, without the final LF and a CR
// before it, in upper case. A last line without LF counts only when the
// whole file was read. Names longer than 99 bytes are never looked up.
std::vector<std::string> names_of(const std::string& bytes, bool whole, bool* all_printable) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t lf = bytes.find('\n', start);
    if (lf == std::string::npos && !whole) break;
    const size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
    std::string line = bytes.substr(start, end - start);
    start = end;
    const size_t nul = line.find('\0');
    if (nul != std::string::npos) {
      line.resize(nul);
    } else if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    for (char& c : line) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    if (line.size() > 99) {
      *all_printable = false;
      continue;
    }
    if (!existing.count(line)) *all_printable = false;
    names.push_back(line);
  }
  return names;
}

void run_once(const std::string& bytes, long fail_after) {
  static auto rs = std::make_unique<qv::run_state>();
  qv::scripted_platform os;
  qv::reset_run_state(rs.get());
  os.clock = qv::clock_reading{2026, 12, 22, 16, 21, 5};
  os.env = {{"QV_SPOOL", ""}, {"QV_DPRINT", "LP"}, {"QV_LINES", "9"}};
  os.vectors[0x28] = 0x1000;
  os.vectors[0x2F] = 0x2000;
  os.files["LIST"].bytes = bytes;
  os.files["LIST"].fail_after = fail_after;
  os.files["A"].bytes = "a\tb\fc\r\n";
  os.files["@LIST"].bytes = "@LIST\n";
  os.files[""].bytes = "";
  std::string list_arg = "@list", a_arg = "a";
  char* argv[] = {list_arg.data(), a_arg.data(), nullptr};
  const int code = qv::run(*os.record(), rs.get(), 2, argv);

  const bool whole = fail_after < 0;
  bool all_printable = true;
  const std::vector<std::string> expected = names_of(
      whole ? bytes : bytes.substr(0, static_cast<size_t>(fail_after)), whole, &all_printable);
  std::vector<std::string> opened;
  for (const std::string& call : os.calls) {
    if (call.rfind("open_read ", 0) == 0) opened.push_back(call.substr(10));
  }
  // The control file first, then its names, then the argument after it.
  if (opened.size() != expected.size() + 2 || opened.front() != "LIST" || opened.back() != "A")
    abort();
  for (size_t i = 0; i < expected.size(); ++i) {
    if (opened[i + 1] != expected[i]) abort();
  }
  if (code != (all_printable && whole ? 0 : qv::exit_input_failed)) abort();
  if ((os.errors.find("reading LIST failed") != std::string::npos) == whole) abort();
  if (!os.unexpected.empty()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  run_once(bytes, -1);
  run_once(bytes, static_cast<long>(size / 2));
  return 0;
}
