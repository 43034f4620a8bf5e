// SPDX-License-Identifier: Apache-2.0
#include "printer_app/devices/file_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "printer_app/devices/device_rules.h"

namespace qv::printer_app {

namespace {

void refuse(opened_file* out, const char* uri, const char* reason) {
  out->refused = true;
  device_refusal_text(out->why, sizeof out->why, uri, reason);
}

void fail(opened_file* out, const char* what, const std::string& path) {
  out->failed = true;
  std::snprintf(out->why, sizeof out->why, "Unable to %s '%s': %s", what, path.c_str(),
                std::strerror(errno));
}

// The names a directory device tries for a job's file, in order:
// JOBNAME.EXT, then JOBNAME-2.EXT to JOBNAME-999.EXT, every byte of the
// job's name that is a control, not ASCII or a slash made '_'.
constexpr int job_file_names = 999;
std::string job_file_name(const char* job_name, const char* uri, int n) {
  std::string ext = "prn";
  if (const char* q = std::strchr(uri, '?')) {
    if (std::strncmp(q + 1, "ext=", 4) == 0 && !std::strchr(q + 1, '/')) ext = q + 5;
  }
  std::string name = std::string(job_name ? job_name : "");
  if (n > 1) name += "-" + std::to_string(n);
  name += "." + ext;
  for (char& c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < ' ' || b == 0x7f || (b & 0x80) || c == '/') c = '_';
  }
  return name;
}

// Opens `name` in the directory `at` without following a link; checks that
// what was opened is of the type and, for regular files, the file that
// fstatat saw, with no other link. The descriptor blocks again once open.
int open_checked(int at, const char* name, int flags, const struct stat& seen, opened_file* out,
                 const char* uri) {
  const int fd = openat(at, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    if (errno == ELOOP)
      refuse(out, uri, "a symbolic link was put in the device's place");
    else
      fail(out, "open", name);
    return -1;
  }
  struct stat st;
  const bool same = fstat(fd, &st) == 0 && (st.st_mode & S_IFMT) == (seen.st_mode & S_IFMT) &&
                    (S_ISCHR(st.st_mode) ? st.st_rdev == seen.st_rdev
                                         : st.st_dev == seen.st_dev && st.st_ino == seen.st_ino);
  if (!same) {
    close(fd);
    refuse(out, uri, "the device was changed while it was opened");
    return -1;
  }
  if (S_ISREG(st.st_mode) && st.st_nlink != 1) {
    close(fd);
    refuse(out, uri, "a file with other links (it may be a file elsewhere)");
    return -1;
  }
  const int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

// Opens what `name` in the directory `at` is: a directory's job file, a
// regular file, a character device; nothing for anything else; a new file
// when there is none.
void open_entry(int at, const char* name, const char* job_name, const char* uri, opened_file* out) {
  struct stat seen;
  if (fstatat(at, name, &seen, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) {
      fail(out, "look at", name);
      return;
    }
    out->fd = openat(at, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out->fd < 0) fail(out, "create", name);
    return;
  }
  if (S_ISLNK(seen.st_mode)) {
    refuse(out, uri, "a symbolic link was put in the device's place");
  } else if (S_ISDIR(seen.st_mode)) {
    const int dir = open_checked(at, name, O_RDONLY | O_DIRECTORY, seen, out, uri);
    if (dir < 0) return;
    // A new file, for the server's user alone, under the first name that
    // nothing in the directory has: never a file that is there already
    // (an earlier job's, or one that someone who may write there planted,
    // a link among them).
    for (int n = 1; n <= job_file_names && out->fd < 0; ++n) {
      const std::string file = job_file_name(job_name, uri, n);
      out->fd =
          openat(dir, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (out->fd < 0 && errno != EEXIST) {
        fail(out, "create", file);
        break;
      }
    }
    if (out->fd < 0 && !out->failed)
      refuse(out, uri, "every name for the job's file in the directory is taken");
    close(dir);
  } else if (S_ISREG(seen.st_mode)) {
    out->fd = open_checked(at, name, O_WRONLY | O_APPEND, seen, out, uri);
  } else if (S_ISCHR(seen.st_mode)) {
    out->fd = open_checked(at, name, O_WRONLY | O_EXCL, seen, out, uri);
  }
}

}  // namespace

opened_file open_device_file(const std::string& dir, const char* uri, const char* job_name) {
  opened_file out;
  char path[PATH_MAX];
  if (!uri || !device_uri_path(uri, path, sizeof path)) {
    refuse(&out, uri ? uri : "", "no device path");
    return out;
  }
  std::string real;
  if (dir.empty()) {
    // No directory: wherever the path's links lead.
    if (canonical_path(path, &real)) return open_beneath("/", real, uri, job_name);
    fail(&out, "open", path);
    return out;
  }
  if (!canonical_path(path, &real) || !path_inside(real, dir)) {
    refuse(&out, uri, ("outside file-device-dir (" + dir + ")").c_str());
    return out;
  }
  return open_beneath(dir, real.substr(dir.size()), uri, job_name);
}

opened_file open_beneath(const std::string& dir, const std::string& rest, const char* uri,
                         const char* job_name) {
  opened_file out;
  int at = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (at < 0) {
    fail(&out, "open", dir);
    return out;
  }
  // The components beneath the directory, none a link; the last is opened
  // by open_entry.
  size_t from = rest.find_first_not_of('/');
  if (from == std::string::npos) {
    open_entry(at, ".", job_name, uri, &out);
    close(at);
    return out;
  }
  while (true) {
    const size_t slash = rest.find('/', from);
    const std::string part = rest.substr(from, slash == std::string::npos ? slash : slash - from);
    if (slash == std::string::npos) {
      open_entry(at, part.c_str(), job_name, uri, &out);
      break;
    }
    const int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      if (errno == ELOOP || errno == ENOTDIR)
        refuse(&out, uri, "a symbolic link was put in the place of a directory on its way");
      else
        fail(&out, "open", part);
      break;
    }
    close(at);
    at = next;
    from = slash + 1;
  }
  close(at);
  return out;
}

bool open_file_device(pappl_device_t* device, const char* uri, const char* job_name) {
  auto* data = static_cast<file_device*>(std::calloc(1, sizeof(file_device)));
  if (!data) {
    papplDeviceError(device, "Unable to allocate memory for file: %s", std::strerror(errno));
    return false;
  }
  data->fd = -1;
  opened_file opened;
  if (!device_allowed(uri, opened.why, sizeof opened.why))
    opened.refused = true;
  else
    opened = open_device_file(file_device_dir(), uri, job_name);
  if (opened.failed) {
    papplDeviceError(device, "%s", opened.why);
    std::free(data);
    return false;
  }
  data->fd = opened.fd;
  if (opened.refused) {
    std::snprintf(data->refusal, sizeof data->refusal, "%s", opened.why);
    papplDeviceError(device, "%s", opened.why);
  }
  papplDeviceSetData(device, data);
  return true;
}

bool made_by_first_job(const char* uri) {
  char path[PATH_MAX];
  struct stat st;
  return uri && std::strncmp(uri, "file:", 5) == 0 && !file_device_dir().empty() &&
         device_uri_path(uri, path, sizeof path) && lstat(path, &st) != 0 && errno == ENOENT;
}

}  // namespace qv::printer_app
