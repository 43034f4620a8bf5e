// SPDX-License-Identifier: Apache-2.0
#include "printer_app/state/state_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qv::printer_app {

namespace {

// The system's directives as PAPPL 1.3 writes them, each once, before the
// printers' blocks.
constexpr const char* system_directives[] = {"DNSSDName",
                                             "Location",
                                             "Geolocation",
                                             "Organization",
                                             "OrganizationalUnit",
                                             "Contact",
                                             "AdminGroup",
                                             "DefaultPrintGroup",
                                             "Password",
                                             "DefaultPrinterID",
                                             "MaxImageSize",
                                             "NextPrinterID",
                                             "UUID"};
constexpr size_t system_directive_count = sizeof system_directives / sizeof system_directives[0];

// The index in system_directives, which state_text_whole uses for its `seen` array, or -1 for a
// word that is not there. Case is ignored.
int system_directive(std::string_view word) {
  for (size_t i = 0; i < system_directive_count; ++i) {
    // The lengths are compared first because a string_view has no end byte of its own: "UUIDs"
    // must not pass for "UUID" on its first four letters.
    if (word.size() == std::strlen(system_directives[i]) &&
        strncasecmp(word.data(), system_directives[i], word.size()) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

bool same_word(std::string_view word, const char* name) {
  return word.size() == std::strlen(name) && strncasecmp(word.data(), name, word.size()) == 0;
}

// A line's directive: up to its first space.
std::string_view directive_of(std::string_view line) { return line.substr(0, line.find(' ')); }

// Lines whose value is a list of name="value" (PAPPL's write_options).
bool holds_options(std::string_view directive) {
  // The first three must match as whole words, while "media-col" is only a prefix, so longer names
  // that start with it count too.
  return same_word(directive, "<Printer") || same_word(directive, "Job") ||
         same_word(directive, "Contact") ||
         (directive.size() >= 9 && strncasecmp(directive.data(), "media-col", 9) == 0);
}

// True when every quoted value of `line` ends on it (a backslash takes the
// byte after it, as libcups reads options).
bool quotes_closed(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\') {
      // A backslash as the last byte has lost the byte it escapes, so the line counts as cut even
      // when no quote is open.
      if (++i == line.size()) return false;
    } else if (line[i] == '"') {
      quoted = !quoted;
    }
  }
  return !quoted;
}

// How many bytes of `s` from its start may be kept within `limit`: never
// half an escape ("\x") or half a UTF-8 character.
size_t cut_point(std::string_view s, size_t limit, bool escapes) {
  // `i` moves by whole units and stops before the first that would pass `limit`. For the bytes a,
  // b, \, ", c with escapes and a limit of 3, it takes a and b, finds that the escape would end at
  // 4, and returns 2.
  size_t i = 0;
  while (i < s.size()) {
    size_t step = 1;
    if (escapes && s[i] == '\\') {
      step = 2;
    } else {
      // Bytes of the form 10xxxxxx continue a UTF-8 character and are counted with the byte before
      // them.
      while (i + step < s.size() && (static_cast<unsigned char>(s[i + step]) & 0xC0) == 0x80)
        ++step;
    }
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

// One name="value" of an options line, the value as written (escaped).
struct quoted_option {
  std::string name;
  // Kept escaped so that fit_line can write it back unchanged; a shortened value must therefore be
  // cut between escapes.
  std::string value;
};

// Reads an options line ("Directive a="x" b="y"" and ">" after a block's
// start); false when it is not one.
bool read_options(std::string_view line, std::string* directive,
                  std::vector<quoted_option>* options, bool* closes) {
  const size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  *directive = std::string(line.substr(0, space));
  *closes = line[0] == '<';
  // The space stays at the front of `rest`, since each turn of the loop below expects one before
  // the option's name.
  std::string_view rest = line.substr(space);
  if (*closes) {
    if (rest.empty() || rest.back() != '>') return false;
    rest.remove_suffix(1);
  }
  while (!rest.empty()) {
    if (rest[0] != ' ') return false;
    const size_t eq = rest.find("=\"");
    if (eq == std::string_view::npos) return false;
    quoted_option o{std::string(rest.substr(1, eq - 1)), {}};
    size_t i = eq + 2;
    while (i < rest.size() && rest[i] != '"') i += rest[i] == '\\' ? 2 : 1;
    // The scan steps two bytes over an escape, so a backslash at the very end takes `i` past the
    // size; hence >= and not ==.
    if (i >= rest.size()) return false;
    o.value = std::string(rest.substr(eq + 2, i - eq - 2));
    options->push_back(std::move(o));
    rest = rest.substr(i + 1);
  }
  return true;
}

// Shortens an options line by its values, so that its names, quotes and closing ">" survive. A
// line of another kind, or one read_options refuses, is cut at its end instead.
std::string fit_line(std::string_view line) {
  std::string directive;
  std::vector<quoted_option> options;
  bool closes = false;
  if (holds_options(directive_of(line)) && read_options(line, &directive, &options, &closes)) {
    size_t length = line.size();
    // `length` is the size the rebuilt line will have. Each pass takes at least one byte from the
    // longest value, so the loop ends: either the line fits or the longest value is empty and
    // nothing is left to shorten.
    while (length > state_line_most) {
      quoted_option* longest = nullptr;
      for (quoted_option& o : options) {
        if (!longest || o.value.size() > longest->value.size()) longest = &o;
      }
      if (!longest || longest->value.empty()) break;
      const size_t excess = length - state_line_most;
      // With a line of 2100 bytes and a longest value of 300, the excess is 54 and up to 246 bytes
      // are kept, or 245 when byte 246 would split an escape. When the excess is as large as the
      // value, the value is emptied and the next pass takes the rest from another.
      const size_t keep = excess >= longest->value.size()
                              ? 0
                              : cut_point(longest->value, longest->value.size() - excess, true);
      length -= longest->value.size() - keep;
      longest->value.resize(keep);
    }
    std::string out = directive;
    for (const quoted_option& o : options) out += " " + o.name + "=\"" + o.value + "\"";
    if (closes) out += ">";
    // Still too long only when the names and quotes alone pass the limit; the plain cut below then
    // applies.
    if (out.size() <= state_line_most) return out;
  }
  // Backslashes are ordinary bytes for this cut; only UTF-8 characters are kept together.
  return std::string(line.substr(0, cut_point(line, state_line_most, false)));
}

// Between a state file's name and the six letters of a new one's.
constexpr const char* new_file_infix = ".new-";

void say(char* why, size_t why_size, size_t line, const char* what) {
  if (line)
    std::snprintf(why, why_size, "line %zu: %s", line, what);
  else
    std::snprintf(why, why_size, "%s", what);
}

}  // namespace

bool ends_a_line(std::string_view value) {
  return value.find_first_of("\r\n") != std::string_view::npos;
}

// One byte is replaced by one byte, so the size stays the same and CR LF becomes two spaces.
// write_state_bytes relies on this: it passes on as many bytes as it was given.
std::string state_value(std::string_view value) {
  std::string out(value);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

std::string fit_state_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (line.size() > state_line_most)
      out += fit_line(line);
    else
      out += line;
    // A last line without its LF is left without one, so that state_text_whole can still tell that
    // the text was cut off.
    if (end == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(end + 1);
  }
  return out;
}

bool state_text_whole(std::string_view text, char* why, size_t why_size) {
  if (text.empty()) return say(why, why_size, 0, "it is empty"), false;
  // The loop below needs this too: with an LF at the end, each find succeeds. Without one, `end +
  // 1` would wrap to 0 and the loop would never advance.
  if (text.back() != '\n') return say(why, why_size, 0, "its last line is cut off"), false;
  bool seen[system_directive_count] = {};
  bool in_printer = false;
  size_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    ++number;
    if (line.find('\0') != std::string_view::npos)
      return say(why, why_size, number, "a NUL byte"), false;
    if (line.find('\r') != std::string_view::npos)
      return say(why, why_size, number, "a carriage return"), false;
    if (line.size() > state_line_most)
      return say(why, why_size, number, "longer than the loader reads"), false;
    const std::string_view directive = directive_of(line);
    if (holds_options(directive) && !quotes_closed(line))
      return say(why, why_size, number, "a quoted value does not end"), false;
    if (same_word(directive, "<Printer")) {
      if (in_printer) return say(why, why_size, number, "a printer inside a printer"), false;
      // `line` cannot be empty here, as its directive has just matched, so back() is valid.
      if (line.back() != '>') return say(why, why_size, number, "a printer's start is cut"), false;
      in_printer = true;
    } else if (line == "</Printer>") {
      if (!in_printer)
        return say(why, why_size, number, "a printer's end without its start"), false;
      in_printer = false;
    } else if (!in_printer) {
      // Only lines outside a printer's block are held against the table; those inside pass with
      // the checks above. An empty line or a "#" line out here has no entry and is refused, which
      // is why the marks must be taken off first.
      const int d = system_directive(directive);
      if (d < 0) return say(why, why_size, number, "not a directive of the system"), false;
      if (seen[d]) return say(why, why_size, number, "a directive of the system again"), false;
      seen[d] = true;
    }
  }
  if (in_printer) return say(why, why_size, 0, "the last printer does not end"), false;
  // "UUID" is in the table, so the index is never -1.
  if (!seen[system_directive("UUID")]) return say(why, why_size, 0, "no UUID"), false;
  return true;
}

std::string marked_state(std::string_view text) {
  std::string out;
  out.reserve(state_start_mark.size() + text.size() + state_end_mark.size());
  out += state_start_mark;
  out += text;
  out += state_end_mark;
  return out;
}

bool state_file_text(std::string_view contents, std::string* text, char* why, size_t why_size) {
  // Without the start mark nothing is stripped and the contents go to the same check, so an end
  // mark left there is refused as an unknown directive.
  if (contents.substr(0, state_start_mark.size()) == state_start_mark) {
    contents.remove_prefix(state_start_mark.size());
    // The size is tested first, since the subtraction would wrap on contents shorter than the
    // mark. The start mark is already gone, so the two marks cannot share bytes.
    if (contents.size() < state_end_mark.size() ||
        contents.substr(contents.size() - state_end_mark.size()) != state_end_mark)
      return say(why, why_size, 0, "it does not end with its end mark"), false;
    contents.remove_suffix(state_end_mark.size());
  }
  // `text` is set only after this check, so a caller's string is unchanged on failure.
  if (!state_text_whole(contents, why, why_size)) return false;
  *text = std::string(contents);
  return true;
}

std::string previous_state_path(const std::string& path) { return path + ".previous"; }

bool write_state_whole(const std::string& path, std::string_view contents, char* why,
                       size_t why_size) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  // The new file is in the same directory because rename replaces a file in one step only within a
  // file system. mkostemp fills in the six X's and creates the file under a name not yet in use.
  std::string temp = path + new_file_infix + "XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    std::snprintf(why, why_size, "cannot make a new file beside it: %s", std::strerror(errno));
    return false;
  }
  // The name of the first step that failed, null while all went well; later steps test it, so the
  // message tells of the first failure.
  const char* step = nullptr;
  size_t done = 0;
  // A write may take only part of the bytes; the next one goes on from `done`. An interrupted
  // write is tried again.
  while (!step && done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR)
      step = "write";
  }
  // The data must be on disk before the rename, or a power cut could leave the new name on a file
  // without its contents.
  if (!step && fsync(fd) != 0) step = "flush";
  if (::close(fd) != 0 && !step) step = "close";
  if (step) {
    std::snprintf(why, why_size, "%s of '%s' failed: %s", step, temp.c_str(), std::strerror(errno));
    unlink(temp.c_str());
    return false;
  }
  // The old state is kept as the previous one; `path` stays meanwhile.
  const std::string previous = previous_state_path(path);
  // Without it (no old file, or no links on this file system) no previous
  // state is kept.
  [[maybe_unused]] const bool kept = (unlink(previous.c_str()) == 0 || errno == ENOENT) &&
                                     link(path.c_str(), previous.c_str()) == 0;
  // The previous state is a second link to the old file, so replacing `path` here does not touch
  // its contents.
  if (rename(temp.c_str(), path.c_str()) != 0) {
    std::snprintf(why, why_size, "rename of '%s' failed: %s", temp.c_str(), std::strerror(errno));
    unlink(temp.c_str());
    return false;
  }
  // The rename is a change to the directory, which has to be flushed for it to outlast a power
  // cut. A failure here is not reported: the new file is already in place.
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

// Names cannot tell an abandoned file from one being written, so this must not run while a save
// for the same `path` has its new file open.
void remove_unfinished_saves(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The slash is kept, so a file in the root directory gives "/" with no case of its own.
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  // The new files' names: the file's, the infix and mkostemp's six letters
  // or digits.
  const std::string start = base + new_file_infix;
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    // For a `path` ending in "app.state", "app.state.new-Ab3dE9" goes on to the letter check,
    // while "app.state" and "app.state.previous" are passed over.
    if (name.size() != start.size() + 6 || name.substr(0, start.size()) != start) continue;
    bool six = true;
    for (const char c : name.substr(start.size()))
      six = six && std::isalnum(static_cast<unsigned char>(c));
    // Removed relative to the open directory, since the entry's name has no folder in it.
    if (six) unlinkat(dirfd(d), e->d_name, 0);
  }
  closedir(d);
}

bool read_state_file(const std::string& path, std::string* contents) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Cleared only once the file is open: a failed open leaves `contents` as it was, while a failed
  // read leaves the part read so far.
  contents->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      contents->append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // close may change errno, and callers report the read's error.
      const int e = errno;
      ::close(fd);
      errno = e;
      return false;
    }
  }
  ::close(fd);
  return true;
}

}  // namespace qv::printer_app
