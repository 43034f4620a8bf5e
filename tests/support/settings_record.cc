// SPDX-License-Identifier: Apache-2.0
#include "support/settings_record.h"

#include <cstring>
#include <string>

namespace qvtest {
namespace {

// Builds the settings record a test expects and compares it with the one that was read.
// same_settings passes each pair of fields through one generic lambda, where overloading picks the
// same and shown that fit the field's type. The differences gather in one string, so a single
// failure lists them all instead of stopping at the first.
std::string shown(const qv::printer_family* f) { return f ? f->name : "(none)"; }
std::string shown(qv::input_encoding e) {
  return e == qv::input_encoding::utf8 ? "utf8" : e == qv::input_encoding::bytes ? "bytes" : "?";
}
// The quotes tell an empty text from a null pointer in the failure message.
std::string shown(const char* text) { return text ? '"' + std::string(text) + '"' : "nullptr"; }
std::string shown(bool b) { return b ? "true" : "false"; }
std::string shown(int16_t n) { return std::to_string(n); }

// Equal pointers, two nulls among them, agree at once; strcmp runs only when both are non-null, so
// a null never equals a text.
bool same(const char* a, const char* b) { return a == b || (a && b && std::strcmp(a, b) == 0); }
template <typename T>
bool same(const T& a, const T& b) {
  // For the family pointer this compares addresses, so both records must point to the same family
  // object.
  return a == b;
}

}  // namespace

qv::run_settings print_job_settings(const qv::printer_family* family, int lines, int margin,
                                    qv::input_encoding input) {
  qv::run_settings s{};
  s.family = family;
  // The record holds 16-bit numbers, so lines and margin must fit int16_t.
  s.lines_per_page = static_cast<int16_t>(lines);
  s.left_offset = static_cast<int16_t>(margin);
  s.input = input;
  s.spool_dir = nullptr;
  s.queue_program = nullptr;
  s.simd = nullptr;
  s.first_sheet_fresh = true;
  s.files_follow_on = false;
  return s;
}

::testing::AssertionResult same_settings(const qv::run_settings& got,
                                         const qv::run_settings& want) {
  // Fails to build when the record gains a field, which is then compared
  // here too.
  [[maybe_unused]] const auto& [family, lines, margin, input, spool, queue, simd, fresh,
                                follow_on] = got;
  std::string differ;
  auto field = [&](const char* name, const auto& g, const auto& w) {
    // Each entry starts its own line, as in "lines_per_page: 66, not 75", with the value read
    // first and the expected one second.
    if (!same(g, w)) differ += std::string("\n  ") + name + ": " + shown(g) + ", not " + shown(w);
  };
  field("family", got.family, want.family);
  field("lines_per_page", got.lines_per_page, want.lines_per_page);
  field("left_offset", got.left_offset, want.left_offset);
  field("input", got.input, want.input);
  field("spool_dir", got.spool_dir, want.spool_dir);
  field("queue_program", got.queue_program, want.queue_program);
  field("simd", got.simd, want.simd);
  field("first_sheet_fresh", got.first_sheet_fresh, want.first_sheet_fresh);
  field("files_follow_on", got.files_follow_on, want.files_follow_on);
  if (differ.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the settings differ:" << differ;
}

}  // namespace qvtest
