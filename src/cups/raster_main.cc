// SPDX-License-Identifier: Apache-2.0
// quivan-raster: the print system's filter "quivan-raster". Called as
//   quivan-raster job user title copies options [file]
// it prints the CUPS raster pages of the file (or standard input) in the
// bit-image graphics of the family the queue's PPD names, and writes the
// printer stream to standard output (raster_pages.h). The copies are made
// before it, by the filters that made the raster. Messages go to standard
// error in the print system's form: PAGE: N 1 after each page, ERROR:.
// Exit status 0 only when every page was written.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cups/filter_options.h"
#include "cups/raster_pages.h"

namespace {

long write_out(void*, const void* buf, size_t n) {
  const char* p = static_cast<const char*>(buf);
  for (size_t left = n; left > 0;) {
    const ssize_t put = ::write(STDOUT_FILENO, p, left);
    if (put < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    p += put;
    left -= static_cast<size_t>(put);
  }
  return static_cast<long>(n);
}

void page_done(void*, long page) {
  std::fprintf(stderr, "PAGE: %ld 1\n", page);
  std::fflush(stderr);
}

int fail(const char* message) {
  std::fprintf(stderr, "ERROR: quivan-raster: %s\n", message);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job user title copies options [file]\n",
                 argc > 0 ? argv[0] : "quivan-raster");
    return 1;
  }
  // A reader that goes away is a failed write with its reason, not a signal.
  signal(SIGPIPE, SIG_IGN);
  char message[512];
  qv::ppd_settings ppd;
  if (!qv::read_ppd_settings(std::getenv("PPD"), &ppd, message, sizeof message)) {
    return fail(message);
  }
  const qv::printer_family* family = qv::family_by_name(ppd.family);
  if (!family) {
    std::snprintf(message, sizeof message, "the PPD names the unknown family \"%s\"", ppd.family);
    return fail(message);
  }
  int in = STDIN_FILENO;
  if (argc == 7) {
    in = open(argv[6], O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      std::snprintf(message, sizeof message, "cannot open %s: %s", argv[6], std::strerror(errno));
      return fail(message);
    }
  }
  auto raster = std::make_unique<qv::raster::raster_stream>();
  if (!qv::raster::open_raster_stream(*raster, qv::raster::read_fd, &in))
    return fail("cannot read the raster stream");
  std::fprintf(stderr, "INFO: Printing page images for the %s family\n", family->name);
  const qv::cups_raster::raster_outcome result =
      qv::cups_raster::print_raster_pages(*raster, family->id, write_out, nullptr, page_done);
  if (!result.ok) return fail(result.message);
  std::fprintf(stderr, "INFO: Printed %ld pages\n", result.pages);
  return 0;
}
