// The syntax of a PCL 5 stream: it splits the bytes into text, control
// codes and commands, and leaves their meaning to the handler.
//
// Parameterised sequences are read as PCL defines them: ESC, a parameterised
// character (! to /), an optional group character (` to ~), then values with
// parameter characters; a lower-case parameter character continues the
// sequence, so ESC &a540v0H is two commands, and an upper-case one ends it.
// A parameter character with no value before it has the value 0 (so in
// ESC &a540va0H the second "a" names the command &a#A, with value 0).
// Values are held to PCL's range, -32767 to 32767. Commands whose parameter
// is W, and ESC *b#V, ESC &p#X, carry that many bytes of data. HP-GL/2 (from ESC %#B to ESC %#A),
// the PJL lines after ESC %-12345X and the text of display functions (ESC Y to ESC Z) are read
// whole, so that their bytes never reach the handler as text.
#pragma once

#include <string_view>

namespace qv::preview {

struct pcl_command {
  char introducer = 0;     // the parameterised character: & ( ) * % ...
  char group = 0;          // the group character in lower case, or 0
  char parameter = 0;      // the parameter character in upper case
  double value = 0;        // the value, 0 when there is none
  bool is_signed = false;  // the value had a + or -, so it is relative
  std::string_view data;   // the data of a data-bearing command
};

class pcl_handler {
 public:
  virtual ~pcl_handler() = default;
  virtual void text(unsigned char code) = 0;       // a byte to print
  virtual void control(unsigned char code) = 0;    // a byte below 0x20
  virtual void escape(char final_char) = 0;        // ESC E, ESC 9, ESC = ...
  virtual void command(const pcl_command& c) = 0;  // one parameterised command
  virtual void display(unsigned char code) = 0;    // a byte of display functions
};

void parse_pcl(std::string_view stream, pcl_handler& handler);

// True when the stream opens with a PCL reset, ESC E, possibly after a
// universal exit and PJL lines.
bool starts_with_pcl_reset(std::string_view stream);

}  // namespace qv::preview
