// SPDX-License-Identifier: Apache-2.0
#include "printer_app/devices/device_rules.h"

#include <linux/major.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/printer_port.h"

namespace qv::printer_app {

namespace {

// Written once at start, before any thread; never destroyed, since a
// job's thread may still read it while the process exits.
std::string& rules_dir() {
  static std::string* dir = new std::string;
  return *dir;
}

bool& local_only() {
  static bool local = false;  // written once at start, before any thread
  return local;
}

// The type is tested first because st_rdev has a meaning only for device nodes. Only the major
// number counts, so each port of either class passes.
bool printer_port_node(const struct stat& st) {
  return S_ISCHR(st.st_mode) &&
         (major(st.st_rdev) == LP_MAJOR || major(st.st_rdev) == usb_printer_major);
}

}  // namespace

// `path` with every symbolic link followed; for a path that does not exist
// yet (a file a job creates), its directory's, followed by its name.
bool canonical_path(const char* path, std::string* out) {
  char resolved[PATH_MAX];
  if (realpath(path, resolved)) {
    *out = resolved;
    return true;
  }
  // Only a missing path goes on to the directory; a link loop or a denied search fails here. With
  // /a/link leading to /data, a missing /a/link/new.prn gives /data/new.prn.
  if (errno != ENOENT) return false;
  const char* slash = std::strrchr(path, '/');
  if (!slash || slash[1] == '\0') return false;
  const std::string dir(path, static_cast<size_t>(slash - path));
  // The directory part is empty for a path such as /x, which lies in the root.
  if (!realpath(dir.empty() ? "/" : dir.c_str(), resolved)) return false;
  std::string name = slash + 1;
  // The last name is appended without being resolved, so a ".." here would make a path that is not
  // canonical and defeat the prefix test in path_inside.
  if (name == "." || name == "..") return false;
  *out = std::string(resolved) + (std::strcmp(resolved, "/") ? "/" : "") + name;
  return true;
}

bool path_inside(const std::string& path, const std::string& dir) {
  if (path == dir) return true;
  // The character after the prefix must be a slash: with dir /srv/out, /srv/out/a is inside, but
  // /srv/outside has an 's' at index 8 and is not. The root already ends in its slash, so it needs
  // no such test.
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         (path[dir.size()] == '/' || dir == "/");
}

bool has_scheme(const char* uri, const char* scheme) {
  const size_t n = std::strlen(scheme);
  // The colon must follow at once, so "file" matches file:/x but not files:/x. Equal first n
  // characters mean that uri[n] is within the string.
  return uri && std::strncmp(uri, scheme, n) == 0 && uri[n] == ':';
}

void device_refusal_text(char* why, size_t size, const char* uri, const char* reason) {
  std::snprintf(why, size, "Device '%s' refused: %s.", uri, reason);
}

bool set_file_device_dir(const char* dir) {
  // Cleared before the checks, so a call that returns false leaves no directory set.
  rules_dir().clear();
  if (!dir || !*dir) return true;
  char resolved[PATH_MAX];
  struct stat st;
  if (!realpath(dir, resolved) || stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  rules_dir() = resolved;
  return true;
}

const std::string& file_device_dir() { return rules_dir(); }

bool is_printer_port(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && printer_port_node(st);
}

bool device_uri_path(const char* uri, char* path, size_t size) {
  const char* p = std::strchr(uri, ':');
  if (!p) return false;
  ++p;
  if (std::strncmp(p, "//", 2) == 0) {
    p = std::strchr(p + 2, '/');  // past an (empty) host
    if (!p) return false;
  }
  const size_t n = std::strcspn(p, "?");
  // Refuses a relative path, and one that would leave no room for the closing NUL; `path` is then
  // left unwritten.
  if (*p != '/' || n >= size) return false;
  std::memcpy(path, p, n);
  path[n] = '\0';
  return true;
}

// `why` is written only on a refusal. The scheme decides first, so URIs of other schemes pass
// without their path being looked at.
bool device_allowed(const char* uri, char* why, size_t why_size) {
  if (!uri) {
    std::snprintf(why, why_size, "No device.");
    return false;
  }
  const bool parallel = has_scheme(uri, "parallel");
  const bool file = has_scheme(uri, "file");
  if (!parallel && !file) return true;
  char path[PATH_MAX];
  if (!device_uri_path(uri, path, sizeof path)) {
    device_refusal_text(why, why_size, uri, "no device path");
    return false;
  }
  if (parallel) {
    struct stat st;
    // stat follows links, so a link to a printer port is judged by the node it leads to.
    if (stat(path, &st) != 0 || !printer_port_node(st)) {
      device_refusal_text(
          why, why_size, uri,
          "not a printer device (a parallel port /dev/lpN or a USB printer /dev/usb/lpN)");
      return false;
    }
    return true;
  }
  const std::string& dir = rules_dir();
  if (dir.empty()) {
    // Goes by the effective user, whose rights the opens will have.
    if (geteuid() != 0) return true;
    device_refusal_text(
        why, why_size, uri,
        "file-device-dir is not set (a server running as root takes file: devices only "
        "inside -o file-device-dir=DIR)");
    return false;
  }
  std::string real;
  // Both sides are canonical here, so a link inside the directory that leads out of it, or a ".."
  // in the URI, is judged by where it ends.
  if (!canonical_path(path, &real) || !path_inside(real, dir)) {
    std::string reason = "outside file-device-dir (" + dir + ")";
    device_refusal_text(why, why_size, uri, reason.c_str());
    return false;
  }
  return true;
}

bool dnssd_daemon_running() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", "/run/avahi-daemon/socket");
  // A connection is proof enough and nothing is sent; a socket file left by a daemon that has
  // ended refuses it.
  const bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return up;
}

bool set_device_discovery(const char* value) {
  // A null value, for an option not given, counts as "all". An unknown value returns false and
  // keeps the earlier setting.
  if (!value || std::strcmp(value, "all") == 0) {
    local_only() = false;
    return true;
  }
  if (std::strcmp(value, "local") != 0) return false;
  local_only() = true;
  return true;
}

bool local_discovery_only() { return local_only(); }

}  // namespace qv::printer_app
