#include "preview/pcl_syntax.h"

#include <algorithm>
#include <cmath>

namespace qv::preview {

namespace {

constexpr unsigned char esc = 0x1B;
constexpr std::string_view universal_exit = "\x1b%-12345X";
constexpr double max_value = 32767;  // PCL's range of values

bool lower(unsigned char c) { return c >= 96 && c <= 126; }
bool upper(unsigned char c) { return c >= 64 && c <= 94; }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

bool carries_data(const pcl_command& c) {
  return c.parameter == 'W' || (c.introducer == '*' && c.group == 'b' && c.parameter == 'V') ||
         (c.introducer == '&' && c.group == 'p' && c.parameter == 'X');
}

// PJL lines that follow a universal exit; returns where PCL goes on.
std::size_t skip_pjl(std::string_view s, std::size_t i) {
  while (s.substr(i, 4) == "@PJL" || s.substr(i, 4) == "@pjl") {
    const std::size_t lf = s.find('\n', i);
    i = lf == std::string_view::npos ? s.size() : lf + 1;
  }
  return i;
}

class parser {
 public:
  parser(std::string_view s, pcl_handler& h) : s_(s), h_(h) {}

  void run() {
    while (i_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == esc) {
        escape_sequence();
        continue;
      }
      ++i_;
      if (c < 0x20)
        h_.control(c);
      else
        h_.text(c);
    }
  }

 private:
  unsigned char at(std::size_t k) const {
    return k < s_.size() ? static_cast<unsigned char>(s_[k]) : 0;
  }

  void escape_sequence() {
    if (i_ + 1 >= s_.size()) {
      i_ = s_.size();
      return;
    }
    const unsigned char c = at(i_ + 1);
    if (c >= 48 && c <= 126) {
      i_ += 2;
      if (c == 'Y') return display_functions();
      h_.escape(static_cast<char>(c));
    } else if (c >= 33 && c <= 47) {
      i_ += 2;
      parameterised(static_cast<char>(c));
    } else {
      ++i_;  // not a sequence: the ESC alone is dropped
    }
  }

  void display_functions() {
    while (i_ < s_.size()) {
      if (at(i_) == esc && at(i_ + 1) == 'Z') {
        h_.display(esc);
        h_.display('Z');
        i_ += 2;
        return;
      }
      h_.display(at(i_++));
    }
  }

  // Reads one value and its parameter character; false when the sequence
  // ends without one (the byte that ended it is read again as data).
  bool parameter(pcl_command& cmd, bool& last) {
    cmd.is_signed = at(i_) == '+' || at(i_) == '-';
    const bool negative = at(i_) == '-';
    if (cmd.is_signed) ++i_;
    double v = 0;
    while (digit(at(i_))) v = v * 10 + (at(i_++) - '0');
    if (at(i_) == '.') {
      ++i_;
      for (double scale = 0.1; digit(at(i_)); scale /= 10) v += (at(i_++) - '0') * scale;
    }
    const unsigned char p = at(i_);
    if (i_ >= s_.size() || !(lower(p) || upper(p))) return false;
    ++i_;
    last = upper(p);
    cmd.parameter = static_cast<char>(last ? p : p - 32);
    v = std::min(v, max_value);
    cmd.value = negative ? -v : v;
    cmd.data = {};
    if (carries_data(cmd)) {
      const auto n = static_cast<std::size_t>(v);
      cmd.data = s_.substr(i_, std::min(n, s_.size() - i_));
      i_ += cmd.data.size();
    }
    return true;
  }

  void parameterised(char introducer) {
    pcl_command cmd;
    cmd.introducer = introducer;
    if (lower(at(i_))) cmd.group = static_cast<char>(at(i_++));
    for (bool last = false; !last;) {
      if (!parameter(cmd, last)) return;
      h_.command(cmd);
      if (introducer == '%' && cmd.parameter == 'X' && cmd.value == -12345) i_ = skip_pjl(s_, i_);
      if (introducer == '%' && cmd.parameter == 'B') return skip_hpgl();
    }
  }

  // HP-GL/2 runs until ESC %#A (or a reset or universal exit).
  void skip_hpgl() {
    for (;;) {
      const std::size_t e = s_.find(static_cast<char>(esc), i_);
      if (e == std::string_view::npos) {
        i_ = s_.size();
        return;
      }
      i_ = e;
      if (at(e + 1) == 'E') return;
      if (at(e + 1) == '%') {
        std::size_t k = e + 2;
        if (at(k) == '+' || at(k) == '-') ++k;
        while (digit(at(k))) ++k;
        if (at(k) == 'A' || at(k) == 'X') return;
      }
      i_ = e + 1;
    }
  }

  std::string_view s_;
  pcl_handler& h_;
  std::size_t i_ = 0;
};

}  // namespace

void parse_pcl(std::string_view stream, pcl_handler& handler) { parser(stream, handler).run(); }

bool starts_with_pcl_reset(std::string_view stream) {
  std::size_t i = 0;
  if (stream.substr(0, universal_exit.size()) == universal_exit)
    i = skip_pjl(stream, universal_exit.size());
  return stream.substr(i, 2) ==
         "\x1b"
         "E";
}

}  // namespace qv::preview
