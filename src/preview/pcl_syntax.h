// SPDX-License-Identifier: Apache-2.0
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
//
// pcl_parser takes the stream in pieces of any size: a sequence, a value or
// a command's data that a piece ends inside goes on with the next piece, so
// the handler sees the same calls however the stream is cut. What it holds
// between pieces is bounded: at most one command's data (32,767 bytes).
#pragma once

#include <string>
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

class pcl_parser {
 public:
  explicit pcl_parser(pcl_handler& handler) : h_(handler) {}
  void feed(std::string_view piece);
  // The end of the stream: a command whose data it cuts short is passed on
  // with the data there is; an unfinished sequence is dropped.
  void finish();

 private:
  enum class state {
    text,
    escape,         // after ESC
    group,          // after ESC and a parameterised character
    value,          // at the start of a value: sign, digits or the parameter character
    integer,        // in the digits before a decimal point
    fraction,       // in the digits after it
    data,           // in the data of a data-bearing command
    pjl_start,      // after a universal exit, at the start of a line: is it @PJL?
    pjl_line,       // in a PJL line, up to its line feed
    hpgl,           // in HP-GL/2, looking for an ESC
    hpgl_escape,    // after an ESC in HP-GL/2: is it a reset or ESC %#A / ESC %#X?
    display,        // in display functions
    display_escape  // after an ESC in display functions
  };
  void step(unsigned char c);
  void replay(const std::string& bytes);
  void start_value();
  void after_command();
  void value_byte(unsigned char c);
  void parameter_end(unsigned char c);
  void command_done();
  void hpgl_byte(unsigned char c);

  pcl_handler& h_;
  state st_ = state::text;
  pcl_command cmd_;
  bool negative_ = false, last_ = false;
  double value_ = 0, scale_ = 0.1;
  std::size_t data_left_ = 0;
  std::string data_;
  std::string held_;  // the bytes a decision waits on (@PJL, ESC %#A in HP-GL/2)
};

// True when the stream opens with a PCL reset, ESC E, possibly after a
// universal exit and PJL lines.
bool starts_with_pcl_reset(std::string_view stream);

}  // namespace qv::preview
