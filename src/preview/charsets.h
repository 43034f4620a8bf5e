// SPDX-License-Identifier: Apache-2.0
// The character sets the printers print from, mapped to Unicode.
//
// to_unicode gives the character a code stands for in a set, or 0 where the
// set has none. It says nothing about control codes: which codes a printer
// obeys as controls is the interpreter's business; the code page 437 glyphs
// of 0x01 to 0x1F and 0x7F are there for the Proprinter's print-all-characters
// commands.
#pragma once

namespace qv::preview {

enum class charset {
  ascii,        // 0x20 to 0x7E
  roman8,       // HP Roman-8
  pc437,        // IBM code page 437, the dot-matrix printers' graphics table
  latin1,       // ISO 8859-1
  windows1252,  // Windows Latin 1
};

char32_t to_unicode(charset set, unsigned char code);

}  // namespace qv::preview
