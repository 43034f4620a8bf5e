// SPDX-License-Identifier: Apache-2.0
#include "printer_app/web/web_buttons.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "printer_app/web/change_buttons.h"

namespace qv::printer_app {

namespace {

// Rewrites pieces of HTML according to who is being shown the page. start_page_for records whether
// a client may make changes, and until end_page_for removes that entry, piece_for takes the login
// link out for those who may and the change buttons out for those who may not. A client with no
// entry gets its HTML unchanged. The entries sit in one map shared by all threads and are reached
// only under its lock. html_formatted stands apart from the map: it expands a printf-style format
// and escapes the text arguments.
enum class page_mode { as_is, for_admin, for_visitor };

// The clients being shown a page, and for whom; a client is served on one
// thread, one request at a time.
struct pages_shown {
  std::mutex lock;
  std::map<const pappl_client_t*, bool> may_change;
};

pages_shown& shown() {
  static pages_shown s;
  return s;
}

page_mode mode_of(const pappl_client_t* client) {
  pages_shown& s = shown();
  std::lock_guard<std::mutex> hold(s.lock);
  const auto at = s.may_change.find(client);
  if (at == s.may_change.end()) return page_mode::as_is;
  return at->second ? page_mode::for_admin : page_mode::for_visitor;
}

// Stops at the length or at a NUL, whichever comes first, so a text shorter than the length given
// is not read past its end.
void append_escaped(std::string* out, const char* s, size_t length) {
  for (size_t i = 0; i < length && s[i]; ++i) {
    switch (s[i]) {
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      case '"':
        *out += "&quot;";
        break;
      default:
        *out += s[i];
    }
  }
}

}  // namespace

// Takes each conversion apart to learn its argument's type, rebuilds it in `conversion` and lets
// snprintf format the numbers and pointers. Arguments must be taken from the list in order and
// with the right type, or the later ones are misread.
std::string html_formatted(const char* format, va_list ap) {
  std::string out;
  while (*format) {
    if (*format != '%') {
      // The format's own text is the page's markup and goes out unescaped; only %c and %s
      // arguments are escaped.
      out += *format++;
      continue;
    }
    std::string conversion(1, *format++);
    if (*format == '%') {
      out += '%';
      ++format;
      continue;
    }
    if (*format && std::strchr(" -+#'", *format)) conversion += *format++;
    int width = 0;
    if (*format == '*') {
      ++format;
      width = va_arg(ap, int);
      // The width from the argument is written in as digits, so snprintf needs no extra argument:
      // "%*d" with 6 becomes "%6d".
      conversion += std::to_string(width);
    } else {
      while (std::isdigit(static_cast<unsigned char>(*format))) {
        width = width * 10 + (*format - '0');
        conversion += *format++;
      }
    }
    if (*format == '.') {
      conversion += *format++;
      if (*format == '*') {
        ++format;
        conversion += std::to_string(va_arg(ap, int));
      } else {
        while (std::isdigit(static_cast<unsigned char>(*format))) conversion += *format++;
      }
    }
    char size = 0;
    if (format[0] == 'l' && format[1] == 'l') {
      size = 'L';
      conversion += "ll";
      format += 2;
    } else if (*format == 'h' || *format == 'l' || *format == 'L') {
      size = *format;
      conversion += *format++;
    }
    // A format that ends inside a conversion ends the output there, and the unfinished piece is
    // dropped.
    if (!*format) break;
    const char type = *format++;
    conversion += type;
    char temp[1024];
    // A width of 1022 still fits and 1023 does not; a number or pointer that does not fit is left
    // out.
    const bool fits = static_cast<size_t>(width) + 2 <= sizeof temp;
    switch (type) {
      case 'E':
      case 'G':
      case 'e':
      case 'f':
      case 'g': {
        // Taken before the width is checked, so that a value left out still uses up its argument
        // and the next conversion gets its own.
        const double value = va_arg(ap, double);
        if (!fits) break;
        std::snprintf(temp, sizeof temp, conversion.c_str(), value);
        out += temp;
        break;
      }
      case 'B':
      case 'X':
      case 'b':
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
        if (size == 'L') {
          const long long value = va_arg(ap, long long);
          if (fits) std::snprintf(temp, sizeof temp, conversion.c_str(), value);
        } else if (size == 'l') {
          const long value = va_arg(ap, long);
          if (fits) std::snprintf(temp, sizeof temp, conversion.c_str(), value);
        } else {
          // Types shorter than int are passed as int in a variable argument list, so the h size is
          // read here too.
          const int value = va_arg(ap, int);
          if (fits) std::snprintf(temp, sizeof temp, conversion.c_str(), value);
        }
        if (fits) out += temp;
        break;
      case 'p': {
        void* value = va_arg(ap, void*);
        if (!fits) break;
        std::snprintf(temp, sizeof temp, conversion.c_str(), value);
        out += temp;
        break;
      }
      case 'c':
        // With a width above 1 the argument is a pointer to characters, not one character: "%5c"
        // writes up to five of them.
        if (width <= 1) {
          const char c = static_cast<char>(va_arg(ap, int));
          append_escaped(&out, &c, 1);
        } else {
          append_escaped(&out, va_arg(ap, char*), static_cast<size_t>(width));
        }
        break;
      case 's': {
        const char* s = va_arg(ap, const char*);
        if (!s) s = "(null)";
        // The string is written at its full length; the width and precision read above do not act
        // on it.
        append_escaped(&out, s, std::strlen(s));
        break;
      }
      default:
        break;
    }
  }
  return out;
}

void start_page_for(pappl_client_t* client, bool may_change) {
  pages_shown& s = shown();
  std::lock_guard<std::mutex> hold(s.lock);
  // Replaces an entry the client already has, so the latest call decides.
  s.may_change[client] = may_change;
}

// The map is keyed by the client's address, so the entry has to go before another client can be
// given the same address and inherit its mode. Removing one that is not there does nothing.
void end_page_for(pappl_client_t* client) {
  pages_shown& s = shown();
  std::lock_guard<std::mutex> hold(s.lock);
  s.may_change.erase(client);
}

bool page_written_for(const pappl_client_t* client) { return mode_of(client) != page_mode::as_is; }

std::string piece_for(pappl_client_t* client, const std::string& html) {
  // The mode is looked up afresh for each piece, and the lock is released again before the HTML is
  // searched.
  switch (mode_of(client)) {
    case page_mode::for_admin:
      return without_login_link(html);
    case page_mode::for_visitor:
      return without_change_buttons(html);
    case page_mode::as_is:
      break;
  }
  return html;
}

}  // namespace qv::printer_app
