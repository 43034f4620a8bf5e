// SPDX-License-Identifier: Apache-2.0
#include "preview/pcl_syntax.h"

#include <algorithm>
#include <cmath>

namespace qv::preview {

namespace {

// Splits a PCL byte stream into calls on a handler: text, control codes, two-character escapes,
// whole commands and display-mode bytes. All progress is held in members, so a sequence may be cut
// anywhere between two calls of feed, and finish settles what is still open at the end. feed runs
// through text, binary data, PJL lines and HP-GL/2 in bulk and passes the other states to step
// byte by byte. step handles the bulk states as well, because bytes held back while undecided are
// replayed through it.
constexpr unsigned char esc = 0x1B;
constexpr std::string_view universal_exit = "\x1b%-12345X";
// Larger values are cut to this, which also bounds the length of a command's data.
constexpr double max_value = 32767;  // PCL's range of values

// The two ranges lie exactly 32 apart, so taking 32 from a lower character gives its upper
// partner.
bool lower(unsigned char c) { return c >= 96 && c <= 126; }
bool upper(unsigned char c) { return c >= 64 && c <= 94; }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

// For these commands the value is a count of bytes that follow, which must not be read as PCL.
bool carries_data(const pcl_command& c) {
  return c.parameter == 'W' || (c.introducer == '*' && c.group == 'b' && c.parameter == 'V') ||
         (c.introducer == '&' && c.group == 'p' && c.parameter == 'X');
}

// PJL lines that follow a universal exit; returns where PCL goes on.
std::size_t skip_pjl(std::string_view s, std::size_t i) {
  while (s.substr(i, 4) == "@PJL" || s.substr(i, 4) == "@pjl") {
    const std::size_t lf = s.find('\n', i);
    // A last line without a line feed uses up the rest of the stream.
    i = lf == std::string_view::npos ? s.size() : lf + 1;
  }
  return i;
}

}  // namespace

void pcl_parser::feed(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    switch (st_) {
      case state::text:
        for (; i < s.size(); ++i) {
          const auto c = static_cast<unsigned char>(s[i]);
          if (c == esc) {
            st_ = state::escape;
            ++i;
            // Leaves only the inner loop; the outer one then looks at the new state.
            break;
          }
          if (c < 0x20)
            h_.control(c);
          else
            h_.text(c);
        }
        break;
      case state::data: {
        const std::size_t take = std::min(data_left_, s.size() - i);
        data_.append(s.substr(i, take));
        i += take;
        data_left_ -= take;
        if (data_left_ == 0) command_done();
        break;
      }
      case state::pjl_line: {
        const std::size_t lf = s.find('\n', i);
        // The state stays as it is, so the next call goes on skipping the same line.
        if (lf == std::string_view::npos) return;
        i = lf + 1;
        st_ = state::pjl_start;
        break;
      }
      case state::hpgl: {
        const std::size_t e = s.find(static_cast<char>(esc), i);
        if (e == std::string_view::npos) return;
        i = e + 1;
        // The ESC is held because only the bytes after it tell whether HP-GL/2 ends here.
        held_.assign(1, static_cast<char>(esc));
        st_ = state::hpgl_escape;
        break;
      }
      default:
        step(static_cast<unsigned char>(s[i++]));
    }
  }
}

// A data command cut short is delivered with the bytes it got, and an ESC pending in display mode
// is shown. Any other unfinished sequence is dropped. The loop repeats because settling one state
// can open another.
void pcl_parser::finish() {
  for (bool again = true; again;) {
    again = false;
    if (st_ == state::data) {
      data_left_ = 0;
      command_done();
      again = true;
    } else if (st_ == state::pjl_start && !held_.empty()) {
      // Fewer than four bytes: not a PJL line, so they are read as they come.
      const std::string bytes = std::move(held_);
      held_.clear();
      after_command();
      replay(bytes);
      again = true;
    } else if (st_ == state::display_escape) {
      h_.display(esc);
    }
  }
  st_ = state::text;
  held_.clear();
  data_.clear();
}

// The caller sets the state to resume in first, and passes a string other than held_, which step
// may change during the loop.
void pcl_parser::replay(const std::string& bytes) {
  for (unsigned char c : bytes) step(c);
}

// The introducer and group are kept, so that commands can be chained: ESC &l1o2E gives &l1O and
// then &l2E.
void pcl_parser::start_value() {
  st_ = state::value;
  cmd_.is_signed = false;
  negative_ = false;
  value_ = 0;
  scale_ = 0.1;
}

void pcl_parser::after_command() {
  // A capital parameter ends the sequence; a lower one is followed by the next value.
  if (last_)
    st_ = state::text;
  else
    start_value();
}

void pcl_parser::step(unsigned char c) {
  switch (st_) {
    case state::text:
      if (c == esc)
        st_ = state::escape;
      else if (c < 0x20)
        h_.control(c);
      else
        h_.text(c);
      return;
    case state::escape:
      if (c >= 48 && c <= 126) {
        if (c == 'Y') {
          st_ = state::display;
          return;
        }
        st_ = state::text;
        h_.escape(static_cast<char>(c));
      } else if (c >= 33 && c <= 47) {
        cmd_ = pcl_command{};
        cmd_.introducer = static_cast<char>(c);
        st_ = state::group;
      } else {
        st_ = state::text;  // not a sequence: the ESC alone is dropped
        step(c);
      }
      return;
    case state::group:
      // Comes before the test because the group is optional: in ESC (8U the 8 is already the first
      // byte of the value, and the group stays 0.
      start_value();
      if (lower(c))
        cmd_.group = static_cast<char>(c);
      else
        value_byte(c);
      return;
    case state::value:
    case state::integer:
    case state::fraction:
      return value_byte(c);
    case state::data:
      data_ += static_cast<char>(c);
      // This state is entered only with at least one byte to come, so the count cannot wrap below
      // zero.
      if (--data_left_ == 0) command_done();
      return;
    case state::pjl_start: {
      held_ += static_cast<char>(c);
      const std::string_view pjl_upper = "@PJL", pjl_lower = "@pjl";
      if (held_ == pjl_upper || held_ == pjl_lower) {
        held_.clear();
        st_ = state::pjl_line;
      } else if (held_ != pjl_upper.substr(0, held_.size()) &&
                 held_ != pjl_lower.substr(0, held_.size())) {
        // Taken out of held_ before the replay, which can begin a new held sequence. after_command
        // picks the state the bytes are read in, as if no PJL had been looked for.
        const std::string bytes = std::move(held_);
        held_.clear();
        after_command();
        replay(bytes);
      }
      return;
    }
    case state::pjl_line:
      if (c == '\n') st_ = state::pjl_start;
      return;
    case state::hpgl:
      if (c == esc) {
        held_.assign(1, static_cast<char>(esc));
        st_ = state::hpgl_escape;
      }
      return;
    case state::hpgl_escape:
      return hpgl_byte(c);
    case state::display:
      if (c == esc)
        st_ = state::display_escape;
      else
        h_.display(c);
      return;
    case state::display_escape:
      // The ESC is shown whatever follows. Only ESC Z ends the mode, and its Z is shown too.
      h_.display(esc);
      if (c == 'Z') {
        h_.display('Z');
        st_ = state::text;
        return;
      }
      st_ = state::display;
      return step(c);
  }
}

// A value: an optional sign, digits with an optional decimal point, then the
// parameter character.
void pcl_parser::value_byte(unsigned char c) {
  if (st_ == state::value) {
    st_ = state::integer;
    if (c == '+' || c == '-') {
      cmd_.is_signed = true;
      negative_ = c == '-';
      return;
    }
  }
  if (digit(c)) {
    if (st_ == state::integer) {
      value_ = value_ * 10 + (c - '0');
    } else {
      // For 7.25 the scale goes 0.1, then 0.01: 7 + 0.2 + 0.05. A second point is no parameter
      // character and ends the sequence.
      value_ += (c - '0') * scale_;
      scale_ /= 10;
    }
    return;
  }
  if (c == '.' && st_ == state::integer) {
    st_ = state::fraction;
    return;
  }
  parameter_end(c);
}

// The byte after a value: a parameter character completes the command; any
// other byte ends the sequence and is read again as data.
void pcl_parser::parameter_end(unsigned char c) {
  if (!(lower(c) || upper(c))) {
    st_ = state::text;
    return step(c);
  }
  last_ = upper(c);
  cmd_.parameter = static_cast<char>(last_ ? c : c - 32);
  const double v = std::min(value_, max_value);
  cmd_.value = negative_ ? -v : v;
  cmd_.data = {};
  data_.clear();
  data_left_ = 0;
  if (carries_data(cmd_)) {
    // The count ignores the sign and drops a fraction. A count of zero completes the command at
    // once, without entering the data state.
    data_left_ = static_cast<std::size_t>(v);
    if (data_left_ > 0) {
      st_ = state::data;
      return;
    }
  }
  command_done();
}

void pcl_parser::command_done() {
  cmd_.data = data_;
  h_.command(cmd_);
  // PJL may follow a universal exit. last_ is left alone, so after_command can still resume
  // correctly if none does.
  if (cmd_.introducer == '%' && cmd_.parameter == 'X' && cmd_.value == -12345) {
    held_.clear();
    st_ = state::pjl_start;
    return;
  }
  if (cmd_.introducer == '%' && cmd_.parameter == 'B') {
    st_ = state::hpgl;  // HP-GL/2 runs until ESC %#A (or a reset or universal exit)
    return;
  }
  after_command();
}

// After an ESC in HP-GL/2: ESC E and ESC %#A or ESC %#X end it and are then
// read as PCL; anything else goes on as HP-GL/2. Of the leading zeros one is
// held, and no digit past the twelfth: the value they give is the same.
void pcl_parser::hpgl_byte(unsigned char c) {
  const bool percent = held_.size() >= 2;
  bool ends = false;
  if (!percent && c == 'E') {
    ends = true;
  } else if (!percent && c == '%') {
    held_ += static_cast<char>(c);
    return;
  } else if (percent && held_.size() == 2 && (c == '+' || c == '-')) {
    held_ += static_cast<char>(c);
    return;
  } else if (percent && digit(c)) {
    const std::size_t first = held_.find_first_of("123456789");
    // For a held ESC %-12345 the size is 8 and the first nonzero digit is at 3, so 5 digits are
    // significant.
    const std::size_t significant = first == std::string::npos ? 0 : held_.size() - first;
    const bool zero_held = significant == 0 && held_.back() == '0';
    if (c == '0' && significant == 0 ? !zero_held : significant < 12) held_ += static_cast<char>(c);
    return;
  } else if (percent && (c == 'A' || c == 'X')) {
    ends = true;
  }
  if (ends) {
    std::string bytes = std::move(held_);
    bytes += static_cast<char>(c);
    held_.clear();
    // The sequence is replayed from its ESC in the text state, so the handler gets it as an
    // ordinary escape or command.
    st_ = state::text;
    return replay(bytes);
  }
  held_.clear();
  st_ = state::hpgl;
  // The byte that breaks off one sequence may itself be the ESC of the next.
  if (c == esc) {
    held_.assign(1, static_cast<char>(esc));
    st_ = state::hpgl_escape;
  }
}

// True only when ESC E comes first, or first after a universal exit and its PJL lines; a universal
// exit alone is not enough.
bool starts_with_pcl_reset(std::string_view stream) {
  std::size_t i = 0;
  if (stream.substr(0, universal_exit.size()) == universal_exit)
    i = skip_pjl(stream, universal_exit.size());
  // The literal is in two pieces because E is a hexadecimal digit and would otherwise be read as
  // part of the escape.
  return stream.substr(i, 2) ==
         "\x1b"
         "E";
}

}  // namespace qv::preview
