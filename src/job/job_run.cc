// SPDX-License-Identifier: Apache-2.0
#include "job/job_run.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "job/job_services.h"
#include "printer/charset.h"
#include "run/run.h"
#include "run/run_state.h"

namespace qv {

namespace {

constexpr size_t name_limit = sizeof(printed_file::file_name) - 1;

// A refused request: nothing read, nothing written.
job_result refused(const char* what, long value) {
  job_result r{};
  r.code = 1;
  std::snprintf(r.message, sizeof r.message, "%s%ld", what, value);
  return r;
}
job_result refused(const char* what) {
  job_result r{};
  r.code = 1;
  std::snprintf(r.message, sizeof r.message, "%s", what);
  return r;
}

// The name of a job whose name ends up empty.
constexpr const char untitled[] = "(UNTITLED)";

// The document's name as the run's argument: no leading '@', at most the
// 99 bytes of the run's file name, whole UTF-8 characters, every control
// byte (below 32, and DEL) as '?', so that no name carries printer commands
// into the stream; "(UNTITLED)" when nothing is left.
std::vector<char> argument_for(const job_request& request) {
  const char* name = request.document_name ? request.document_name : "";
  while (*name == '@') ++name;
  size_t n = std::strlen(name);
  if (n == 0) return std::vector<char>(untitled, untitled + sizeof untitled);
  if (n > name_limit) {
    n = name_limit;
    if (request.settings.input == input_encoding::utf8) n = utf8_whole_prefix(name, n);
  }
  std::vector<char> argument(name, name + n);
  for (char& c : argument) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  argument.push_back('\0');
  return argument;
}

}  // namespace

job_result run_print_job(const job_request& request, const job_io& io) {
  if (!request.settings.family) return refused("no printer family given");
  if (request.settings.lines_per_page < 8) {
    return refused("body lines per page must be 8 or more, not ", request.settings.lines_per_page);
  }
  if (request.copies < 1) return refused("copies must be 1 or more, not ", request.copies);
  if (!io.read || !io.write) return refused("the job has no input or no output");

  run_settings settings = request.settings;
  settings.spool_dir = nullptr;  // printer mode: the stream goes to the job's output
  settings.queue_program = nullptr;
  settings.files_follow_on = true;  // the copies follow one another, no blank form between

  auto rs = std::make_unique<run_state>();
  reset_run_state(rs.get());
  job_context ctx{};
  ctx.request = &request;
  ctx.io = &io;
  const services svc = job_services(&ctx);

  // One file a copy, each printed as the run prints a file it is named.
  const std::vector<char> name = argument_for(request);
  std::vector<char> argument = name;
  char* const argv[] = {argument.data()};
  const bool started = start_run(svc, rs.get(), settings, 1, argv);
  int64_t pages = 0;
  int copies_whole = 0;
  for (int copy = 0; started && copy < request.copies && run_goes_on(*rs); ++copy) {
    if (copy > 0 && !rewind_document(&ctx)) break;
    argument = name;  // the run upper-cases the name it prints
    const file_outcome printed = print_argument_file(rs.get(), argument.data());
    pages += printed.pages;
    if (!printed.read_whole) break;
    ++copies_whole;
  }
  const int code = end_run(rs.get(), started);

  job_result r{};
  r.pages = pages;
  if (ctx.reason[0] != '\0') {
    std::snprintf(r.message, sizeof r.message, "%s", ctx.reason);
  } else if (ctx.fault) {
    std::snprintf(r.message, sizeof r.message, "the run asked for a service a job lacks: %s",
                  ctx.fault_name);
  } else if (code != 0) {
    std::snprintf(r.message, sizeof r.message, "the run ended with exit code %d", code);
  } else if (copies_whole != request.copies) {
    std::snprintf(r.message, sizeof r.message, "the document was not printed every time");
  }
  r.code = r.message[0] != '\0' ? 1 : 0;
  return r;
}

}  // namespace qv
