// SPDX-License-Identifier: Apache-2.0
// Where a resident background PRINT shows itself, as the spool hand-off
// looks for it and the host's services show it: the two interrupt vectors
// it takes over, the memory its handlers lie in, and its command tail.
#pragma once

#include <cstdint>

namespace qv {

// The vectors a resident PRINT takes over: the idle interrupt 28h, which
// the system calls while it waits, and the multiplex interrupt 2Fh, which
// PRINT answers. PRINT is resident when both lead into one segment.
inline constexpr uint8_t idle_vector = 0x28;
inline constexpr uint8_t multiplex_vector = 0x2F;

// The highest segment a resident program's handlers are taken to lie in;
// vectors that lead above it lead into the system's own code.
inline constexpr uint16_t highest_resident_segment = 0x3000;

// A program's segment prefix lies 10h paragraphs (256 bytes) below the
// segment its code starts in.
inline constexpr uint16_t prefix_paragraphs = 0x10;

// Where the command tail stands in the segment prefix: a length byte, then
// the text of the command line after the program's name (PRINT's
// /D:device among it).
inline constexpr uint16_t command_tail_offset = 0x0080;

}  // namespace qv
