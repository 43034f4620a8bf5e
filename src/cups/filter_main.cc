// SPDX-License-Identifier: Apache-2.0
// quivan-cups: the print system's filter "quivan". Called as
//   quivan job user title copies options [file]
// it prints the file (or standard input) as the formatter's pages for the
// family the queue's PPD names, and writes the printer stream to standard
// output. Messages go to standard error in the print system's form: INFO:,
// PAGE: total N, ERROR:. Exit status 0 only when the whole job was written.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cups/filter_options.h"
#include "job/job_run.h"

namespace {

// The document on a file descriptor and the stream on standard output.
struct fd_job {
  int in;
  int error = 0;  // errno of the last failure
};

long read_in(void* ctx, void* buf, size_t n) {
  fd_job* j = static_cast<fd_job*>(ctx);
  for (;;) {
    const ssize_t got = ::read(j->in, buf, n);
    if (got >= 0) return got;
    if (errno != EINTR) {
      j->error = errno;
      return -1;
    }
  }
}

bool rewind_in(void* ctx) {
  fd_job* j = static_cast<fd_job*>(ctx);
  if (lseek(j->in, 0, SEEK_SET) == 0) return true;
  j->error = errno;
  return false;
}

// All n bytes to file descriptor 1, as it is.
long write_out(void* ctx, const void* buf, size_t n) {
  fd_job* j = static_cast<fd_job*>(ctx);
  const char* p = static_cast<const char*>(buf);
  for (size_t left = n; left > 0;) {
    const ssize_t put = ::write(STDOUT_FILENO, p, left);
    if (put < 0) {
      if (errno == EINTR) continue;
      j->error = errno;
      return -1;
    }
    p += put;
    left -= static_cast<size_t>(put);
  }
  return static_cast<long>(n);
}

const char* error_text(void* ctx) { return std::strerror(static_cast<fd_job*>(ctx)->error); }

// Standard input that cannot be read again for a later copy is copied once
// into an unnamed temporary file. Returns its descriptor, or -1.
int spooled_input(char* message, size_t size) {
  const char* dir = std::getenv("TMPDIR");
  char path[4096];
  std::snprintf(path, sizeof path, "%s/quivan-XXXXXX", dir && *dir ? dir : "/tmp");
  const int fd = mkstemp(path);
  if (fd < 0) {
    std::snprintf(message, size, "cannot make a temporary file in %s: %s",
                  dir && *dir ? dir : "/tmp", std::strerror(errno));
    return -1;
  }
  unlink(path);
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    bool ok = got > 0;
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t put = ::write(fd, buf + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      if (ok) done += put;
    }
    if (!ok) {
      std::snprintf(message, size, "copying standard input failed: %s", std::strerror(errno));
      ::close(fd);
      return -1;
    }
  }
  if (lseek(fd, 0, SEEK_SET) != 0) {
    std::snprintf(message, size, "copying standard input failed: %s", std::strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

// The standard descriptors that were closed when the filter started, each
// then opened on /dev/null, so that no file opened later takes its number:
// a copy of the input made on descriptor 0 would be read as the input
// itself, and a stream on 1 would go into a file.
struct standard_handles {
  bool closed[3];
};

standard_handles hold_standard_handles() {
  standard_handles h{};
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    h.closed[fd] = true;
    const int null_fd = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
  return h;
}

// False when `fd` was closed or is not open for `mode` (O_RDONLY to read,
// O_WRONLY to write).
bool usable(const standard_handles& h, int fd, int mode) {
  if (h.closed[fd]) return false;
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != (mode == O_RDONLY ? O_WRONLY : O_RDONLY);
}

int fail(const char* message) {
  std::fprintf(stderr, "ERROR: quivan: %s\n", message);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job user title copies options [file]\n",
                 argc > 0 ? argv[0] : "quivan-cups");
    return 1;
  }
  const standard_handles standard = hold_standard_handles();
  // A reader that goes away is a failed write with its reason, not a signal.
  signal(SIGPIPE, SIG_IGN);
  char message[512];
  if (!usable(standard, STDOUT_FILENO, O_WRONLY)) {
    return fail("cannot write the printer stream to standard output: Bad file descriptor");
  }

  qv::ppd_settings ppd;
  if (!qv::read_ppd_settings(std::getenv("PPD"), &ppd, message, sizeof message)) {
    return fail(message);
  }
  qv::job_request request{};
  if (!qv::map_filter_options(argv[5], ppd, &request.settings, message, sizeof message)) {
    return fail(message);
  }
  request.copies = qv::job_copies(argv[4]);
  if (request.copies == 0) {
    std::snprintf(message, sizeof message, "bad copies \"%s\": must be 1 to 9999", argv[4]);
    return fail(message);
  }
  char name[512];
  qv::job_document_name(argv[5], argv[3], name, sizeof name);
  request.document_name = name;
  qv::job_dates(argv[5], std::getenv("SOURCE_DATE_EPOCH"), std::time(nullptr), &request.processing,
                &request.created);

  fd_job job{STDIN_FILENO};
  if (argc == 7) {
    job.in = open(argv[6], O_RDONLY | O_CLOEXEC);
    if (job.in < 0) {
      std::snprintf(message, sizeof message, "cannot open %s: %s", argv[6], std::strerror(errno));
      return fail(message);
    }
  } else if (!usable(standard, STDIN_FILENO, O_RDONLY)) {
    return fail("cannot read standard input: Bad file descriptor");
  } else if (request.copies > 1 && lseek(STDIN_FILENO, 0, SEEK_CUR) < 0) {
    job.in = spooled_input(message, sizeof message);
    if (job.in < 0) return fail(message);
  }

  std::fprintf(stderr, "INFO: Printing %s for the %s family, %d lines a page, %d %s\n",
               name[0] ? name : "the job", request.settings.family->name,
               request.settings.lines_per_page, request.copies,
               request.copies == 1 ? "copy" : "copies");
  const qv::job_io io{&job, read_in, rewind_in, write_out, error_text};
  const qv::job_result result = qv::run_print_job(request, io);
  std::fprintf(stderr, "PAGE: total %lld\n", static_cast<long long>(result.pages));
  if (result.code != 0) return fail(result.message);
  std::fprintf(stderr, "INFO: Printed %lld pages\n", static_cast<long long>(result.pages));
  return 0;
}
