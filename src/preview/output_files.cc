// SPDX-License-Identifier: Apache-2.0
#include "preview/output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace qv::preview {

namespace {

// The file behind a name, standard input or output for "-".
bool identity(const std::string& path, int dash_fd, struct stat* st) {
  // stat follows links, so a link is judged by the file it leads to. A name that does not exist
  // gives false.
  return path == "-" ? fstat(dash_fd, st) == 0 : stat(path.c_str(), st) == 0;
}

// One file that reading and writing would both reach. A terminal or another
// character device reads and writes apart.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && !S_ISCHR(a.st_mode);
}

// "a/b.pdf" gives "a", "b.pdf" gives "." and "/b.pdf" gives "/".
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new, empty file named `dir`/.`base`.XXXXXX (a random suffix), made with
// the mode that a new file of this process gets. Its name, or empty with
// errno set.
std::string new_temporary(const std::string& dir, const std::string& base) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The root adds nothing, since the slash follows anyway; out.pdf in /tmp becomes something
    // like /tmp/.out.pdf.k3x9qa.
    std::string name = (dir == "/" ? "" : dir) + "/." + base + ".";
    // sizeof counts the closing NUL of letters, which must not be picked.
    for (int i = 0; i < 6; ++i) name += letters[pick() % (sizeof letters - 1)];
    // O_EXCL fails on a name that is already there, even a dangling link, so no existing file is
    // opened. The umask narrows 0666 to the usual mode.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    // Only a name already taken is worth another try; other errors go to the caller through errno.
    if (errno != EEXIST) return {};
  }
  return {};
}

std::string cannot_write(const std::string& name, int error) {
  return "cannot write " + name + ": " + std::strerror(error);
}

void remove_written(const std::vector<output_name>& outputs) {
  // An output written in place is left alone, since its name may be a device or a FIFO.
  for (const output_name& o : outputs)
    if (o.written != o.real) unlink(o.written.c_str());
}

}  // namespace

std::string refuse_output_as_stream(const std::string& stream, const std::string& output) {
  struct stat in {
  }, out{};
  // An output that does not exist yet cannot be the stream, so a failed lookup refuses nothing.
  if (!identity(stream, 0, &in) || !identity(output, 1, &out) || !same_file(in, out)) return {};
  return "the output " + (output == "-" ? "standard output" : "'" + output + "'") +
         " is the stream itself";
}

std::string refuse_pngs_as_stream(const std::string& stream, const std::string& dir,
                                  const std::string& stem) {
  struct stat in {};
  if (!identity(stream, 0, &in)) return {};
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string refused;
  const std::string head = stem + "-";
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // The shortest match has three digits and ".png": for the stem "out", "out-001.png" with 11
    // characters.
    if (name.size() < head.size() + 3 + 4 || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - 4, 4, ".png") != 0)
      continue;
    const std::string number = name.substr(head.size(), name.size() - head.size() - 4);
    if (number.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat out {};
    const std::string path = dir + "/" + name;
    if (stat(path.c_str(), &out) == 0 && same_file(in, out)) {
      refused = "the output '" + path + "' is the stream itself";
      break;
    }
  }
  closedir(d);
  return refused;
}

// After put_in_place has succeeded, the first two lists are empty and only the reserved names are
// left to remove. After a failure the temporary files go too.
staged_outputs::~staged_outputs() {
  remove_written(pngs_);
  remove_written(files_);
  for (const std::string& name : reserved_) unlink(name.c_str());
}

std::string staged_outputs::stage(const std::string& real, std::string* error) {
  struct stat st {};
  const bool exists = stat(real.c_str(), &st) == 0;
  // Renaming over a device or FIFO would replace it with a plain file, so such an output keeps its
  // own name.
  if (real == "-" || (exists && !S_ISREG(st.st_mode))) return real;
  // A link to a file stays a link: the file it names is replaced.
  std::string target = real;
  if (exists) {
    // With a null buffer realpath allocates the result, which has to be freed here. If it fails,
    // the name as given is used.
    if (char* resolved = realpath(real.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  // Staying in the target's directory keeps the later rename within one file system as a rule;
  // rename cannot move a file across two.
  const std::string written = new_temporary(directory_of(target), base_of(target));
  if (written.empty()) {
    *error = cannot_write(real, errno);
    return {};
  }
  // Recorded as soon as the file exists, so the destructor removes it if a later step fails.
  files_.push_back({real, target, written});
  return written;
}

std::string staged_outputs::stage_png_stem(const std::string& dir, const std::string& stem,
                                           std::string* error) {
  // The file made here stays empty and only claims the name; its base, such as ".out.k3x9qa",
  // becomes the stem that the images are written under.
  const std::string reserved = new_temporary(dir, stem);
  if (reserved.empty()) {
    *error = cannot_write(dir + "/" + stem + "-001.png", errno);
    return {};
  }
  reserved_.push_back(reserved);
  return base_of(reserved);
}

void staged_outputs::add_png(const std::string& real, const std::string& written) {
  pngs_.push_back({real, real, written});
}

std::string staged_outputs::put_in_place() {
  for (std::vector<output_name>* outputs : {&pngs_, &files_}) {
    for (std::size_t done = 0; done < outputs->size(); ++done) {
      const output_name& o = (*outputs)[done];
      if (o.written == o.real || rename(o.written.c_str(), o.real.c_str()) == 0) continue;
      // The text is built before the erase, which would invalidate o.
      const std::string why = cannot_write(o.shown, errno);
      // Drops the entries already handled, so that the destructor does not act on them again. If
      // the third rename fails, done is 2: two outputs stay in place, and the third and later ones
      // are left for removal.
      outputs->erase(outputs->begin(), outputs->begin() + static_cast<std::ptrdiff_t>(done));
      return why;
    }
    outputs->clear();
  }
  return {};
}

std::string staged_outputs::as_real(std::string message) const {
  for (const std::vector<output_name>* outputs : {&pngs_, &files_}) {
    for (const output_name& o : *outputs) {
      if (o.written == o.real) continue;
      // The search goes on after the inserted name, so a shown name that contained the written one
      // could not loop forever.
      for (std::size_t at = message.find(o.written); at != std::string::npos;
           at = message.find(o.written, at + o.shown.size()))
        message.replace(at, o.written.size(), o.shown);
    }
  }
  return message;
}

}  // namespace qv::preview
