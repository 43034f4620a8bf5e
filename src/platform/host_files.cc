// SPDX-License-Identifier: Apache-2.0
// Files: DOS names looked up as spelt, then case-insensitively through the
// run's directory listings; raw reads and writes; the creation of new files
// only; and the directory search.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "datetime/dtg.h"
#include "platform/host_internal.h"

namespace qv::host {

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string folded(const std::string& name) {
  std::string f = name;
  for (char& c : f) c = fold(c);
  return f;
}

// The listing of `dir`, read on its first use in the run.
const directory_listing& listing_of(listing_cache* cache, const std::string& dir) {
  auto [it, fresh] = cache->try_emplace(dir);
  if (!fresh) return it->second;
  directory_listing& listing = it->second;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return listing;
  while (const dirent* e = readdir(d)) {
    listing.names.insert(e->d_name);
    auto [at, added] = listing.first_folded.try_emplace(folded(e->d_name), e->d_name);
    if (!added && std::strcmp(e->d_name, at->second.c_str()) < 0) at->second = e->d_name;
  }
  closedir(d);
  return listing;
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

// The name with "\" as "/": the path of exactly this spelling.
std::string slashed(const char* name) {
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

int failed(void* ctx, int error) {
  as_context(ctx).last_errno = error;
  return -1;
}

// resolve_name with the run's listings, the last answer remembered.
const std::string& resolved(context& c, const char* spelling) {
  if (c.lookup.spelling != spelling || c.lookup.path.empty()) {
    c.lookup.spelling = spelling;
    c.lookup.path = resolve_name(spelling, &c.listings);
  }
  return c.lookup.path;
}

int open_path(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

const char* lookup_spelling(const char* name, const char* typed) {
  if (!typed) return name;
  size_t i = 0;
  for (; name[i] && typed[i]; ++i) {
    if (fold(name[i]) != fold(typed[i])) return name;
  }
  return name[i] == typed[i] ? typed : name;
}

std::string resolve_name(const char* name, listing_cache* cache) {
  const std::string given = slashed(name);
  std::string path = !given.empty() && given[0] == '/' ? "/" : "";
  size_t start = 0;
  while (start <= given.size()) {
    size_t end = given.find('/', start);
    if (end == std::string::npos) end = given.size();
    const std::string component = given.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    const std::string exact = joined(path, component);
    // Before its directory is listed, the disk tells whether the name is
    // there as spelt; after, the listing does.
    if (component == "." || component == ".." || (!cache->count(path) && exists(exact))) {
      path = exact;
      continue;
    }
    const directory_listing& listing = listing_of(cache, path);
    if (listing.names.count(component)) {
      path = exact;
      continue;
    }
    const auto match = listing.first_folded.find(folded(component));
    path = joined(path, match == listing.first_folded.end() ? component : match->second);
  }
  // "NAME/" must stay a directory's name, so that a file named so fails.
  if (!given.empty() && given.back() == '/' && !path.empty() && path.back() != '/') {
    path += '/';
  }
  return path;
}

// The path of the exact spelling is tried first: a file that is there as
// typed needs no directory listing, so it is found also in a directory that
// may be searched but not listed.
bool find_first(void* ctx, const char* name, const char* typed, dir_entry* entry) {
  if (!name || !*name) return false;
  const char* spelling = lookup_spelling(name, typed);
  struct stat st;
  if (stat(slashed(spelling).c_str(), &st) != 0 &&
      stat(resolved(as_context(ctx), spelling).c_str(), &st) != 0) {
    return false;
  }
  if (!S_ISREG(st.st_mode)) return false;
  entry->size = static_cast<int64_t>(st.st_size);
  const file_stamp stamp = pack_file_stamp(local_reading(st.st_mtime));
  entry->time_word = stamp.time_word;
  entry->date_word = stamp.date_word;
  return true;
}

int open_read(void* ctx, const char* name, const char* typed) {
  if (!name || !*name) return failed(ctx, ENOENT);
  const char* spelling = lookup_spelling(name, typed);
  const std::string exact = slashed(spelling);
  int fd = open_path(exact);
  if (fd < 0) {
    const int error = errno;
    const std::string path = resolved(as_context(ctx), spelling);
    fd = path == exact ? -1 : open_path(path);
    if (fd < 0) return failed(ctx, path == exact ? error : errno);
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return failed(ctx, EISDIR);
  }
  return fd;
}

// The same two paths as open_read, asked by stat, which opens nothing.
bool name_reaches(void* ctx, const char* name, const char* typed, int handle) {
  struct stat held;
  if (fstat(handle, &held) != 0) return true;
  if (!name || !*name) return false;
  const char* spelling = lookup_spelling(name, typed);
  const std::string exact = slashed(spelling);
  struct stat st;
  if (stat(exact.c_str(), &st) != 0) {
    const std::string& path = resolved(as_context(ctx), spelling);
    if (path == exact || stat(path.c_str(), &st) != 0) return false;
  }
  return st.st_dev == held.st_dev && st.st_ino == held.st_ino;
}

// Only a new file is created (O_EXCL): whatever is found at the name, also
// under another case, a planted FIFO, a file of another user or a symbolic
// link, is left alone and the name counts as taken. Mode 0600: the file is
// a copy of the user's documents, often in a shared directory, and the
// queue program runs as the same user.
int create_new(void* ctx, const char* name, char* path, size_t path_size) {
  if (!name || !*name) return failed(ctx, ENOENT);
  context& c = as_context(ctx);
  const std::string resolved = resolve_name(name, &c.listings);
  if (resolved.size() >= path_size) return failed(ctx, ENAMETOOLONG);
  int fd;
  do {
    fd = ::open(resolved.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    failed(ctx, errno);
    return c.last_errno == EEXIST ? name_taken : -1;
  }
  // The new name belongs in any listing taken before.
  c.listings.clear();
  c.lookup = {};
  std::memcpy(path, resolved.c_str(), resolved.size() + 1);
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
  handle = write_target(as_context(ctx), handle);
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
  context& c = as_context(ctx);
  if (handle >= 0 && handle == c.printer.file) return close_held_printer(c);
  if (::close(handle) != 0 && errno != EINTR) return failed(ctx, errno);
  return 0;
}

const char* last_error(void* ctx) { return std::strerror(as_context(ctx).last_errno); }

}  // namespace qv::host
