// SPDX-License-Identifier: Apache-2.0
// The state file written whole (state_file.h), around PAPPL 1.3's save and
// load of its state and the libcups writes that carry the stored values
// while it saves.
//
// PAPPL 1.3 rewrites its state file in place: a server that ends while it
// saves (a crash, kill -9, a full disk, a power cut) leaves the file empty
// or cut short, and the next start reads what is left, losing printers.
// It writes values as they are, so that a value holding a line's end (a
// job's name from any client) is read back as lines of directives of its
// own, and it puts a backslash before a value's first '#' that its loader
// keeps (one more at every save). Here PAPPL writes its text to a file in
// memory (cupsFileOpen), its values with no line's end and no backslash of
// its own, and the jobs' attributes to new files (papplJobOpenFile); the
// text is checked, written whole beside the old file and renamed over it.
#include "printer_app/state/whole_state.h"

#include <fcntl.h>
#include <pappl/pappl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "printer_app/state/state_file.h"

namespace {

using qv::printer_app::save_function;

// Set on the thread that saves while PAPPL writes its text: the libcups
// writes on that thread are the state's.
thread_local bool saving_state = false;

// While PAPPL saves or loads the state on this thread: the file in memory
// it writes or reads in place of the one it names, and that name.
thread_local int state_memory_fd = -1;
thread_local const char* state_memory_name = nullptr;

// The jobs' attributes files that the save on this thread writes anew: the
// new file, its name, and the file it takes the place of.
struct job_file {
  int fd;
  std::string temp;
  std::string path;
};
thread_local std::vector<job_file>* job_files = nullptr;

// Each job's new attributes file that reads back whole takes the place of
// the old one, flushed to disk first; one that holds what the old holds is
// dropped (most saves change no job's attributes, and a flush of each of
// 500 jobs' files made a save three times as long). Those not whole are
// removed, the old ones kept.
void settle_job_files(pappl_system_t* system, const std::vector<job_file>& files) {
  for (const job_file& f : files) {
    ipp_t* attrs = ippNew();
    const bool whole = lseek(f.fd, 0, SEEK_SET) == 0 && ippReadFile(f.fd, attrs) == IPP_STATE_DATA;
    ippDelete(attrs);
    std::string written, old;
    const bool same = whole && qv::printer_app::read_state_file(f.temp, &written) &&
                      qv::printer_app::read_state_file(f.path, &old) && written == old;
    const bool flushed = whole && !same && fsync(f.fd) == 0;
    ::close(f.fd);
    if (flushed && rename(f.temp.c_str(), f.path.c_str()) == 0) continue;
    if (!same)
      papplLog(system, PAPPL_LOGLEVEL_ERROR, "Job attributes not saved to '%s': %s", f.path.c_str(),
               whole ? std::strerror(errno) : "they were not written whole");
    unlink(f.temp.c_str());
  }
}

// A file in memory; fd < 0 when none could be made.
struct memory_file {
  int fd = memfd_create("quivan-printer-app-state", MFD_CLOEXEC);
  memory_file() = default;
  ~memory_file() {
    if (fd >= 0) ::close(fd);
  }
  memory_file(const memory_file&) = delete;
  memory_file& operator=(const memory_file&) = delete;
};

// PAPPL's save or load of `name` (`run`), which opens `memory` in its place.
bool in_memory(const memory_file& memory, const char* name, const std::function<bool()>& run) {
  state_memory_fd = memory.fd;
  state_memory_name = name;
  const bool done = run();
  state_memory_fd = -1;
  state_memory_name = nullptr;
  return done;
}

bool read_memory_file(int fd, std::string* text) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  text->resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < text->size()) {
    const ssize_t n = pread(fd, text->data() + done, text->size() - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool write_memory_file(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// PAPPL's loader over `text` (what the state file `from` holds between its
// marks), read from memory; from the file itself when no file in memory
// can be had (PAPPL then warns of the marks, which it does not know).
bool load_text(pappl_system_t* system, save_function load, const std::string& text,
               const std::string& from) {
  memory_file memory;
  if (memory.fd < 0 || !write_memory_file(memory.fd, text)) return load(system, from.c_str());
  return in_memory(memory, from.c_str(), [&] { return load(system, from.c_str()); });
}

// Where a state file that does not read back whole is kept: beside it,
// named for the time it was found.
std::string aside_path(const std::string& path) {
  const time_t now = time(nullptr);
  struct tm t;
  gmtime_r(&now, &t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &t);
  return path + ".damaged-" + stamp;
}

}  // namespace

namespace qv::printer_app {

bool state_being_saved() { return saving_state; }

bool saves_job_attributes(const char* ext, const char* mode) {
  return saving_state && ext && mode && std::strcmp(ext, "ipp") == 0 && std::strcmp(mode, "w") == 0;
}

int open_job_file_while_saving(const char* path) {
  // Named for no job, so that nothing that looks for a job's files in the
  // spool takes it for one.
  const std::string name = path;
  const size_t slash = name.rfind('/');
  const std::string base =
      (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + ".job-attributes";
  if (job_files && job_files->empty()) remove_unfinished_saves(base);  // left by a save cut off
  std::string temp = base + ".new-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // PAPPL closes the descriptor it is given; this one stays for the check.
  const int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (kept < 0 || !job_files) {
    const int e = errno;
    if (kept >= 0) ::close(kept);
    ::close(fd);
    unlink(temp.c_str());
    errno = e;
    return -1;
  }
  job_files->push_back({kept, temp, path});
  return fd;
}

bool save_state_whole(pappl_system_t* system, const char* filename, save_function real) {
  if (!system || !filename) return real(system, filename);
  memory_file memory;
  if (memory.fd < 0) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "State not saved to '%s': %s", filename,
             std::strerror(errno));
    return false;
  }
  std::vector<job_file> jobs;
  saving_state = true;
  job_files = &jobs;
  const bool written = in_memory(memory, filename, [&] { return real(system, filename); });
  saving_state = false;
  job_files = nullptr;
  settle_job_files(system, jobs);
  std::string text;
  if (!written || !read_memory_file(memory.fd, &text)) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "State not saved to '%s': PAPPL could not write it.",
             filename);
    return false;
  }
  text = qv::printer_app::fit_state_lines(text);
  char why[512];
  if (!qv::printer_app::state_text_whole(text, why, sizeof why)) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR,
             "State not saved to '%s': it would not read back whole (%s).", filename, why);
    return false;
  }
  if (!qv::printer_app::write_state_whole(filename, qv::printer_app::marked_state(text), why,
                                          sizeof why)) {
    papplLog(system, PAPPL_LOGLEVEL_ERROR, "State not saved to '%s': %s", filename, why);
    return false;
  }
  papplLog(system, PAPPL_LOGLEVEL_DEBUG, "State saved to '%s'.", filename);
  return true;
}

bool load_state_whole(pappl_system_t* system, const char* filename, save_function real) {
  if (!system || !filename) return real(system, filename);
  const std::string path = filename;
  qv::printer_app::remove_unfinished_saves(path);
  std::string contents;
  // PAPPL says why a file that exists cannot be read, and nothing of none.
  if (!qv::printer_app::read_state_file(path, &contents)) return real(system, filename);
  std::string text;
  char why[512];
  if (qv::printer_app::state_file_text(contents, &text, why, sizeof why))
    return load_text(system, real, text, path);

  const std::string aside = aside_path(path);
  // Kept for its owner alone, as every state file is now: it may hold the
  // web interface's password hash.
  if (rename(path.c_str(), aside.c_str()) == 0 && chmod(aside.c_str(), 0600) == 0)
    papplLog(system, PAPPL_LOGLEVEL_ERROR,
             "The state file '%s' does not read back whole (%s): it is kept as '%s'.", path.c_str(),
             why, aside.c_str());
  else
    papplLog(system, PAPPL_LOGLEVEL_ERROR,
             "The state file '%s' does not read back whole (%s) and cannot be kept aside: %s",
             path.c_str(), why, std::strerror(errno));
  const std::string previous = qv::printer_app::previous_state_path(path);
  char previous_why[512];
  if (qv::printer_app::read_state_file(previous, &contents) &&
      qv::printer_app::state_file_text(contents, &text, previous_why, sizeof previous_why)) {
    papplLog(system, PAPPL_LOGLEVEL_WARN, "Starting from the state saved before it, '%s'.",
             previous.c_str());
    return load_text(system, real, text, previous);
  }
  papplLog(system, PAPPL_LOGLEVEL_ERROR,
           "No whole state was saved before it: the server starts without its printers.");
  return false;
}

// While the state is saved or loaded, PAPPL opens the file in memory in
// place of the state file it names.
cups_file_t* open_state_file(const char* filename, const char* mode, open_function real) {
  if (!filename || !state_memory_name || std::strcmp(filename, state_memory_name))
    return real(filename, mode);
  const int fd = fcntl(state_memory_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  cups_file_t* file = cupsFileOpenFd(fd, mode);
  if (!file) ::close(fd);
  return file;
}

// While the state is saved: PAPPL writes "Directive value" lines here, and
// libcups would put a backslash before the value's first '#', which the
// state's loader keeps. The line is written as the loader reads it, with
// no byte in the value that ends a line.
ssize_t put_state_directive(cups_file_t* fp, const char* directive, const char* value,
                            put_conf_function real) {
  if (!saving_state) return real(fp, directive, value);
  if (!fp || !directive || !*directive) return -1;
  const std::string line = qv::printer_app::state_value(directive) + " " +
                           qv::printer_app::state_value(value ? value : "") + "\n";
  return cupsFilePuts(fp, line.c_str()) < 0 ? -1 : static_cast<ssize_t>(line.size());
}

// While the state is saved, PAPPL writes quoted values (a job's name and
// owner, a printer's name, device ID and URI) here, and the lines' ends
// elsewhere: no byte written here ends a line.
ssize_t write_state_bytes(cups_file_t* fp, const char* buf, size_t bytes,
                          write_function real) {
  if (!saving_state || !buf || !qv::printer_app::ends_a_line(std::string_view(buf, bytes)))
    return real(fp, buf, bytes);
  const std::string safe = qv::printer_app::state_value(std::string_view(buf, bytes));
  return real(fp, safe.data(), safe.size());
}

}  // namespace qv::printer_app
