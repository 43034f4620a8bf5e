// Files: DOS names looked up case-insensitively, raw reads and writes, and
// the directory search.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host_internal.h"

namespace qv::host {

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool same_ignoring_case(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return a[i] == '\0' && i == b.size();
}

// The name in `dir` equal to `component` ignoring case, the first in byte
// order when several are; empty when there is none.
std::string match_in(const std::string& dir, const std::string& component) {
  std::string best;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return best;
  while (const dirent* e = readdir(d)) {
    if (same_ignoring_case(e->d_name, component) &&
        (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0)) {
      best = e->d_name;
    }
  }
  closedir(d);
  return best;
}

std::string joined(const std::string& dir, const std::string& component) {
  if (dir.empty()) return component;
  if (dir.back() == '/') return dir + component;
  return dir + "/" + component;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

int failed(void* ctx, int error) {
  as_context(ctx).last_errno = error;
  return -1;
}

}  // namespace

std::string resolve_name(const char* name) {
  std::string given(name);
  for (char& c : given) {
    if (c == '\\') c = '/';
  }
  std::string path = !given.empty() && given[0] == '/' ? "/" : "";
  size_t start = 0;
  while (start <= given.size()) {
    size_t end = given.find('/', start);
    if (end == std::string::npos) end = given.size();
    const std::string component = given.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    const std::string exact = joined(path, component);
    if (component == "." || component == ".." || exists(exact)) {
      path = exact;
      continue;
    }
    const std::string match = match_in(path, component);
    path = joined(path, match.empty() ? component : match);
  }
  // "NAME/" must stay a directory's name, so that a file named so fails.
  if (!given.empty() && given.back() == '/' && !path.empty() && path.back() != '/') {
    path += '/';
  }
  return path;
}

void pack_stamp(const clock_reading& t, dir_entry* entry) {
  clock_reading c = t;
  if (c.year < 1980) c = clock_reading{1980, 1, 1, 0, 0, 0};
  if (c.year > 2107) c = clock_reading{2107, 12, 31, 23, 59, 58};
  entry->time_word = static_cast<uint16_t>(c.hour << 11 | c.minute << 5 | c.second / 2);
  entry->date_word = static_cast<uint16_t>((c.year - 1980) << 9 | c.month << 5 | c.day);
}

bool find_first(void*, const char* name, dir_entry* entry) {
  if (!name || !*name) return false;
  struct stat st;
  if (stat(resolve_name(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  entry->size = static_cast<int64_t>(st.st_size);
  pack_stamp(local_reading(st.st_mtime), entry);
  return true;
}

int open_read(void* ctx, const char* name) {
  if (!name || !*name) return failed(ctx, ENOENT);
  const std::string path = resolve_name(name);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(ctx, errno);
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return failed(ctx, EISDIR);
  }
  return fd;
}

// The file is created as named when no name matches. A symbolic link in its
// place is refused (O_NOFOLLOW), so a planted link cannot redirect the
// output onto another file.
int create_write(void* ctx, const char* name) {
  if (!name || !*name) return failed(ctx, ENOENT);
  const std::string path = resolve_name(name);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failed(ctx, errno);
  return fd;
}

long read(void* ctx, int handle, void* buf, size_t n) {
  ssize_t got;
  do {
    got = ::read(handle, buf, n);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return failed(ctx, errno);
  return static_cast<long>(got);
}

long write(void* ctx, int handle, const void* buf, size_t n) {
  if (handle == console_handle) handle = as_context(ctx).console_fd;
  const char* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    const ssize_t put = ::write(handle, p + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return failed(ctx, errno);
    }
    if (put == 0) return failed(ctx, EIO);
    done += static_cast<size_t>(put);
  }
  return static_cast<long>(n);
}

// EINTR from close still releases the handle on Linux; it is not a failure
// to write.
int close(void* ctx, int handle) {
  if (::close(handle) != 0 && errno != EINTR) return failed(ctx, errno);
  return 0;
}

const char* last_error(void* ctx) { return std::strerror(as_context(ctx).last_errno); }

}  // namespace qv::host
