// SPDX-License-Identifier: Apache-2.0
#include "cups/filter_options.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/clock.h"

namespace qv {

namespace {

void copy_value(char* dst, size_t size, const char* begin, const char* end) {
  size_t n = static_cast<size_t>(end - begin);
  if (n >= size) n = size - 1;
  std::memcpy(dst, begin, n);
  dst[n] = '\0';
}

enum class ppd_line { other, value, malformed };

// A PPD line "*Keyword: value" or "*Keyword: "value"": the value without
// its quotes and surrounding blanks. A NUL byte in the value makes the line
// malformed: it would end the value early, as another value.
ppd_line line_value(const char* line, const char* end, const char* keyword, char* dst,
                    size_t size) {
  const size_t k = std::strlen(keyword);
  if (static_cast<size_t>(end - line) < k + 2 || line[0] != '*' ||
      std::strncmp(line + 1, keyword, k) != 0 || line[k + 1] != ':') {
    return ppd_line::other;
  }
  const char* v = line + k + 2;
  while (v < end && (*v == ' ' || *v == '\t')) ++v;
  const char* e = end;
  while (e > v && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r')) --e;
  if (e - v >= 2 && *v == '"' && e[-1] == '"') {
    ++v;
    --e;
  }
  if (std::memchr(v, '\0', static_cast<size_t>(e - v))) return ppd_line::malformed;
  copy_value(dst, size, v, e);
  return ppd_line::value;
}

// A whole decimal number from `low` to `high`, after an optional "Custom.".
bool number_value(const char* text, long low, long high, int16_t* out) {
  if (std::strncmp(text, "Custom.", 7) == 0) text += 7;
  if (*text == '\0') return false;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9' || value > high) return false;
    value = value * 10 + (*p - '0');
  }
  if (value < low || value > high) return false;
  *out = static_cast<int16_t>(value);
  return true;
}

struct job_options_list {
  int count = 0;
  cups_option_t* options = nullptr;
  explicit job_options_list(const char* text) {
    count = cupsParseOptions(text ? text : "", 0, &options);
  }
  ~job_options_list() { cupsFreeOptions(count, options); }
  const char* get(const char* name) const { return cupsGetOption(name, count, options); }
};

// The value in force: the job's, else the PPD's default, else `builtin`;
// `from` tells where it came from, for messages.
const char* value_in_force(const job_options_list& job, const char* name, const char* ppd,
                           const char* builtin, const char** from) {
  if (const char* v = job.get(name)) {
    *from = "the job's option";
    return v;
  }
  if (*ppd) {
    *from = "the PPD's default";
    return ppd;
  }
  *from = "the built-in default";
  return builtin;
}

}  // namespace

size_t parse_ppd_settings(const char* text, size_t n, ppd_settings* out) {
  *out = ppd_settings{};
  const struct {
    const char* keyword;
    char* value;
    size_t size;
  } wanted[] = {{"QuivanFamily", out->family, sizeof out->family},
                {"DefaultQuivanLines", out->lines, sizeof out->lines},
                {"DefaultQuivanMargin", out->margin, sizeof out->margin},
                {"DefaultQuivanInput", out->input, sizeof out->input}};
  const char* end = text + n;
  size_t number = 1;
  for (const char* line = text; line < end; ++number) {
    const char* eol = static_cast<const char*>(std::memchr(line, '\n', end - line));
    if (!eol) eol = end;
    for (const auto& w : wanted) {
      const ppd_line got = line_value(line, eol, w.keyword, w.value, w.size);
      if (got == ppd_line::malformed) return number;
      if (got == ppd_line::value) break;
    }
    if (eol == end) break;
    line = eol + 1;
  }
  return 0;
}

bool read_ppd_settings(const char* path, ppd_settings* out, char* message, size_t size) {
  *out = ppd_settings{};
  if (!path || !*path) {
    std::snprintf(message, size, "no PPD file is given (PPD is not set)");
    return false;
  }
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::snprintf(message, size, "cannot read the PPD file %s: %s", path, std::strerror(errno));
    return false;
  }
  std::string text;
  char buf[8192];
  for (size_t got; (got = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, got);
  // A directory opens but reads nothing; it is no PPD without a family.
  const int read_error = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (read_error != 0) {
    std::snprintf(message, size, "cannot read the PPD file %s: %s", path,
                  std::strerror(read_error));
    return false;
  }
  if (const size_t line = parse_ppd_settings(text.data(), text.size(), out); line != 0) {
    std::snprintf(message, size,
                  "the PPD file %s has a malformed line %zu: a NUL byte in its value", path, line);
    return false;
  }
  if (out->family[0] == '\0') {
    std::snprintf(message, size, "the PPD file %s names no *QuivanFamily", path);
    return false;
  }
  return true;
}

bool map_filter_options(const char* job_options, const ppd_settings& ppd, run_settings* out,
                        char* message, size_t size) {
  *out = run_settings{};
  out->family = family_by_name(ppd.family);
  out->first_sheet_fresh = true;
  if (!out->family) {
    std::snprintf(message, size, "unknown printer family \"%s\" in the PPD", ppd.family);
    return false;
  }
  const job_options_list job(job_options);
  const char* from;
  const char* lines =
      value_in_force(job, lines_option, ppd.lines, lines_setting.fallback_text, &from);
  if (!number_value(lines, lines_setting.lowest, lines_setting.highest, &out->lines_per_page)) {
    std::snprintf(message, size, "bad %s \"%s\" (%s): body lines per page must be %d to %d",
                  lines_option, lines, from, lines_setting.lowest, lines_setting.highest);
    return false;
  }
  const char* margin =
      value_in_force(job, margin_option, ppd.margin, margin_setting.fallback_text, &from);
  if (!number_value(margin, margin_setting.lowest, margin_setting.highest, &out->left_offset)) {
    std::snprintf(message, size, "bad %s \"%s\" (%s): the left margin must be %d to %d columns",
                  margin_option, margin, from, margin_setting.lowest, margin_setting.highest);
    return false;
  }
  const char* input = value_in_force(job, input_option, ppd.input, input_setting.fallback, &from);
  if (!input_of_spelling(input, &out->input)) {
    std::snprintf(message, size, "bad %s \"%s\" (%s): the input text must be utf-8 or bytes",
                  input_option, input, from);
    return false;
  }
  return true;
}

void job_document_name(const char* job_options, const char* title, char* store, size_t size) {
  const job_options_list job(job_options);
  const char* name = job.get("document-name-supplied");
  if (!name || !*name) name = title ? title : "";
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  copy_value(store, size, name, name + std::strlen(name));
}

void job_dates(const char* job_options, const char* source_date_epoch, time_t now,
               clock_reading* processing, clock_reading* created) {
  time_t fixed;
  if (epoch_seconds(source_date_epoch, &fixed)) {
    *processing = *created = local_reading(fixed);
    return;
  }
  const job_options_list job(job_options);
  time_t at;
  *processing = local_reading(epoch_seconds(job.get("time-at-processing"), &at) ? at : now);
  *created = local_reading(epoch_seconds(job.get("time-at-creation"), &at) ? at : now);
}

int job_copies(const char* text) {
  int16_t copies = 0;
  if (!text || std::strncmp(text, "Custom.", 7) == 0) return 0;
  return number_value(text, 1, 9999, &copies) ? copies : 0;
}

}  // namespace qv
