// SPDX-License-Identifier: Apache-2.0
// The parallel-port device: open, write, read, close and status over the
// kernel's lp character devices.
#include "printer_app/devices/parallel_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/printer_port.h"
#include "printer/readiness.h"
#include "printer_app/devices/device_rules.h"

namespace qv::printer_app {

namespace {

constexpr uint8_t paper_out_bit = 0x20;
constexpr pappl_preason_t managed_reasons =
    PAPPL_PREASON_MEDIA_EMPTY | PAPPL_PREASON_OFFLINE | PAPPL_PREASON_OTHER;

// The descriptor comes first: the job's output writes to it directly
// (job_output.h).
struct port {
  int fd = -1;
};

port* port_of(pappl_device_t* device) { return static_cast<port*>(papplDeviceGetData(device)); }

bool list_ports(pappl_device_cb_t cb, void* data, pappl_deverror_cb_t, void*) {
  for (int n = 0; n < 4; ++n) {
    char path[32], uri[64], info[64];
    std::snprintf(path, sizeof path, "/dev/lp%d", n);
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    std::snprintf(uri, sizeof uri, "parallel://%s", path);
    std::snprintf(info, sizeof info, "Parallel port %d (%s)", n + 1, path);
    if (cb(info, uri, "", data)) return true;
  }
  return false;
}

bool open_port(pappl_device_t* device, const char* device_uri, const char*) {
  char path[256];
  char why[512];
  if (!device_allowed(device_uri, why, sizeof why)) {
    papplDeviceError(device, "%s", why);
    return false;
  }
  if (!device_uri_path(device_uri, path, sizeof path)) {
    papplDeviceError(device, "Bad parallel port URI '%s'.", device_uri);
    return false;
  }
  // Opened without waiting, so that the lp driver lets a printer that is
  // out of paper or off line be opened and asked for its status; writes
  // then wait for the printer as usual.
  const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    papplDeviceError(device, "Unable to open '%s': %s", path, std::strerror(errno));
    return false;
  }
  if (!is_printer_port(fd)) {
    ::close(fd);
    papplDeviceError(device, "Device '%s' refused: not a printer device.", device_uri);
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  port* p = new port;
  p->fd = fd;
  papplDeviceSetData(device, p);
  return true;
}

void close_port(pappl_device_t* device) {
  port* p = port_of(device);
  if (!p) return;
  if (p->fd >= 0) ::close(p->fd);
  delete p;
  papplDeviceSetData(device, nullptr);
}

ssize_t read_port(pappl_device_t* device, void* buffer, size_t bytes) {
  port* p = port_of(device);
  if (!p) return -1;
  ssize_t n;
  do {
    n = ::read(p->fd, buffer, bytes);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t write_port(pappl_device_t* device, const void* buffer, size_t bytes) {
  port* p = port_of(device);
  if (!p) return -1;
  const char* at = static_cast<const char*>(buffer);
  size_t left = bytes;
  while (left > 0) {
    const ssize_t n = ::write(p->fd, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd writable{p->fd, POLLOUT, 0};
        poll(&writable, 1, 1000);
        continue;
      }
      papplDeviceError(device, "Unable to write to the parallel port: %s", std::strerror(errno));
      return -1;
    }
    at += n;
    left -= static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(bytes);
}

// The reasons for the port open as `fd`.
pappl_preason_t fd_status(int fd) { return parallel_reasons(bios_status(probe_port(fd))); }

pappl_preason_t port_status(pappl_device_t* device) {
  port* p = port_of(device);
  if (!p) return PAPPL_PREASON_OTHER;
  return fd_status(p->fd);
}

}  // namespace

pappl_preason_t parallel_reasons(uint8_t bios_status) {
  switch (readiness_code(bios_status)) {
    case state_ready:
    case state_wait:
      return PAPPL_PREASON_NONE;
    case state_off_line:
    case state_switched_off:
    case state_no_printer:
      return PAPPL_PREASON_OFFLINE;
    default:
      return (bios_status & paper_out_bit) ? PAPPL_PREASON_MEDIA_EMPTY : PAPPL_PREASON_OTHER;
  }
}

pappl_preason_t parallel_managed_reasons() { return managed_reasons; }

pappl_preason_t parallel_status_of(const char* uri) {
  char path[256];
  char why[512];
  if (!device_allowed(uri, why, sizeof why) || !device_uri_path(uri, path, sizeof path))
    return PAPPL_PREASON_OFFLINE;
  const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == EBUSY ? parallel_busy : pappl_preason_t{PAPPL_PREASON_OFFLINE};
  if (!is_printer_port(fd)) {
    ::close(fd);
    return PAPPL_PREASON_OFFLINE;
  }
  const pappl_preason_t reasons = fd_status(fd);
  ::close(fd);
  return reasons;
}

void add_parallel_scheme() {
  // PAPPL adds its own schemes (file, socket, usb, ...) only while it knows
  // of none, so they are brought in before this one.
  papplDeviceIsSupported("socket://localhost");
  papplDeviceAddScheme2(parallel_scheme, PAPPL_DEVTYPE_CUSTOM_LOCAL, list_ports, open_port,
                        close_port, read_port, write_port, port_status, nullptr, nullptr);
}

}  // namespace qv::printer_app
