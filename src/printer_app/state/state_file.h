// SPDX-License-Identifier: Apache-2.0
// The server's state file (its printers, their defaults and jobs), as
// PAPPL 1.3 writes and reads it: a line for each value, "Directive value"
// or "Directive name="value" ..." (a value quoted, `"` and `\` after a
// backslash), each printer a block from "<Printer ...>" to "</Printer>".
// PAPPL reads a line into 2048 bytes (a longer one is read as two) and ends
// a line at CR as at LF.
//
// The application saves it whole (the wrappers of PAPPL's save and load,
// mends.h): PAPPL's text is checked, marked at its start and its end,
// written to a new file beside the old, flushed to disk and renamed over
// it, the old one kept as the previous state. At start a file that does
// not read back whole is kept aside and the previous state is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::printer_app {

// The longest line PAPPL reads back as one (its 2048 bytes less the end of
// the line and the string's end).
inline constexpr size_t state_line_most = 2046;

// The marks of a state file the application wrote: its first line and its
// last. PAPPL never reads them: the text between is handed to its loader.
inline constexpr std::string_view state_start_mark = "# quivan-printer-app state\n";
inline constexpr std::string_view state_end_mark = "# end of state\n";

// A value as it may be stored: the bytes that end a line (CR, LF) become
// spaces.
std::string state_value(std::string_view value);

// True when `value` holds a byte that ends a line.
bool ends_a_line(std::string_view value);

// PAPPL's text with every line of more than `state_line_most` bytes cut to
// that length: the longest quoted values of a "name=value" line are
// shortened (never inside an escape or a UTF-8 character), another line's
// value is cut at its end. Other lines are kept as they are.
std::string fit_state_lines(std::string_view text);

// True when `text` (PAPPL's text, without the marks) reads back whole:
// it ends a line at its end, holds no NUL or CR, no line longer than
// `state_line_most`; the system's directives are PAPPL's, each once, and
// its UUID is there; every block is closed and none inside another; every
// quoted value ends on its line. `why` says where it is not.
bool state_text_whole(std::string_view text, char* why, size_t why_size);

// The file's text for PAPPL's text: the marks around it.
std::string marked_state(std::string_view text);

// The text PAPPL reads from a file's contents, true when it is whole: the
// text between the marks; a file without the start mark (written by PAPPL
// itself, before this version) as it is. A marked file must end with the
// end mark; either way the text must be whole (state_text_whole).
bool state_file_text(std::string_view contents, std::string* text, char* why, size_t why_size);

// Where the state saved before the last is kept, beside `path`.
std::string previous_state_path(const std::string& path);

// Writes `contents` to a new file in the directory of `path` (mode 0600),
// flushes it to disk, keeps the file at `path` as the previous state and
// renames the new file over `path`, then flushes the directory. At every
// moment `path` is the old file or the new one, whole. False (and `why`)
// when any step before the rename failed: the new file is removed and
// `path` is as it was.
bool write_state_whole(const std::string& path, std::string_view contents, char* why,
                       size_t why_size);

// Removes the new files that saves cut off (a crash before the rename)
// left beside `path`.
void remove_unfinished_saves(const std::string& path);

// Reads the whole file; false (errno set) when it cannot be read.
bool read_state_file(const std::string& path, std::string* contents);

}  // namespace qv::printer_app
