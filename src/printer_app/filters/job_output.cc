// SPDX-License-Identifier: Apache-2.0
#include "printer_app/filters/job_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "printer_app/devices/device_claims.h"
#include "printer_app/devices/device_rules.h"
#include "printer_app/devices/file_device.h"

namespace qv::printer_app {

namespace {

// Bounds each wait for a busy device, and so how long a cancellation can go unnoticed during it.
constexpr int wait_step_ms = 200;

// PAPPL 1.3's file and socket devices keep their descriptor first in their
// device data (an int, or a record that starts with one), as does the
// parallel port (parallel_device.cc).
bool descriptor_known(const char* uri) {
  return has_scheme(uri, "file") || has_scheme(uri, "socket") || has_scheme(uri, "parallel");
}

// Given to papplDeviceOpen with the job_output as its data, so the reason for a failed open lands
// in `error`, cut to the buffer's size.
void keep_device_error(const char* message, void* data) {
  auto* out = static_cast<job_output*>(data);
  std::snprintf(out->error, sizeof out->error, "%s", message);
}

// Sets the flag as well as the text, so callers can tell a cancelled job from a failed device.
bool canceled(job_output* out) {
  if (!papplJobIsCanceled(out->job)) return false;
  out->canceled = true;
  std::snprintf(out->error, sizeof out->error, "The job was cancelled.");
  return true;
}

// Loops until everything is taken, checking for cancellation before each try. If 4096 of 65536
// bytes go out, the next try starts 4096 further on with 61440 left. After -1, part of the data
// may already be on the device.
long write_descriptor(job_output* out, const char* at, size_t n) {
  size_t left = n;
  while (left > 0) {
    if (canceled(out)) return -1;
    const ssize_t w = ::write(out->fd, at, left);
    if (w >= 0) {
      at += w;
      left -= static_cast<size_t>(w);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      pollfd ready{out->fd, POLLOUT, 0};
      // The result is not needed: ready or timed out, the loop checks for cancellation and lets
      // the next write decide.
      poll(&ready, 1, wait_step_ms);
      continue;
    }
    std::snprintf(out->error, sizeof out->error, "Unable to write to the printer: %s",
                  std::strerror(errno));
    return -1;
  }
  return static_cast<long>(n);
}

size_t counted(pappl_device_t* device) {
  pappl_devmetrics_t m{};
  papplDeviceGetMetrics(device, &m);
  return m.write_bytes;
}

}  // namespace

bool open_output(pappl_job_t* job, pappl_device_t* given, job_output* out) {
  out->job = job;
  const char* uri = papplPrinterGetDeviceURI(papplJobGetPrinter(job));
  if (!device_allowed(uri, out->error, sizeof out->error)) return false;
  const char* name = papplJobGetName(job);
  // A file: device names its file after the job that opened it.
  if (claim_device(given, uri, name, has_scheme(uri, "file"))) {
    out->device = given;
    out->claimed = true;
  } else {
    out->device = papplDeviceOpen(uri, name, keep_device_error, out);
    if (!out->device) {
      // The callback's own message, if it left one, says more than this one and is kept.
      if (!out->error[0])
        std::snprintf(out->error, sizeof out->error, "Unable to open the printer's device.");
      return false;
    }
    out->own = true;
  }
  if (descriptor_known(uri)) {
    const int* fd = static_cast<const int*>(papplDeviceGetData(out->device));
    if (!fd || *fd < 0) {
      // The file: device's record starts with its descriptor, so the same pointer leads to the
      // refusal text; it is read that way only for a file: URI.
      const auto* file =
          has_scheme(uri, "file") ? reinterpret_cast<const file_device*>(fd) : nullptr;
      if (file && file->refusal[0])
        std::snprintf(out->error, sizeof out->error, "%s", file->refusal);
      else
        std::snprintf(out->error, sizeof out->error,
                      "The printer's device cannot be written (no file, directory, character "
                      "device or connection).");
      close_output(out);
      return false;
    }
    // Bytes PAPPL still buffers must go out first, or the direct writes would overtake them.
    papplDeviceFlush(out->device);
    out->fd = *fd;
    // The old flags are kept because the descriptor may belong to a device PAPPL goes on using;
    // close_output puts them back.
    out->fd_flags = fcntl(out->fd, F_GETFL);
    if (out->fd_flags >= 0) fcntl(out->fd, F_SETFL, out->fd_flags | O_NONBLOCK);
  } else {
    // The device's count may not start at zero, so close_output compares only the growth from
    // here.
    out->counted_before = counted(out->device);
  }
  return true;
}

long write_output(job_output* out, const void* buf, size_t n) {
  if (n == 0) return 0;
  if (out->fd >= 0) return write_descriptor(out, static_cast<const char*>(buf), n);
  if (canceled(out)) return -1;
  if (papplDeviceWrite(out->device, buf, n) != static_cast<ssize_t>(n)) {
    if (!out->error[0])
      std::snprintf(out->error, sizeof out->error, "Unable to write to the printer.");
    return -1;
  }
  out->handed += n;
  return static_cast<long>(n);
}

bool close_output(job_output* out) {
  if (!out->device) return false;
  bool ok = true;
  if (out->fd >= 0) {
    // Direct writes leave nothing to flush or count. Their failures show only in write_output's
    // result, so callers need to check both.
    if (out->fd_flags >= 0) fcntl(out->fd, F_SETFL, out->fd_flags);
    out->fd = -1;
  } else {
    // The flush comes first so that the count includes buffered bytes. With 1000 counted before
    // and 5000 handed over, the count must now be 6000.
    papplDeviceFlush(out->device);
    const size_t reached = counted(out->device) - out->counted_before;
    if (reached != out->handed) {
      std::snprintf(out->error, sizeof out->error, "Only %zu of %zu bytes reached the printer.",
                    reached, out->handed);
      ok = false;
    }
  }
  // The job's own device is closed, a claimed one only released. Clearing the pointer afterwards
  // makes a second call return false without touching the device.
  if (out->own)
    papplDeviceClose(out->device);
  else if (out->claimed)
    release_device(out->device);
  out->device = nullptr;
  return ok;
}

}  // namespace qv::printer_app
