// SPDX-License-Identifier: Apache-2.0
#include "platform/text_stream.h"

#include <cstring>

#include "platform/services.h"

namespace qv {

namespace {

void fail(out_stream* s) {
  if (s->failed) return;
  s->failed = true;
  const char* why = os_last_error(*s->svc);
  std::strncpy(s->reason, why ? why : "", sizeof s->reason - 1);
}

// Hands the first n buffered bytes to the handle and keeps the rest.
void hand_over(out_stream* s, size_t n) {
  if (n == 0) return;
  if (!s->failed && s->handle >= 0) {
    if (os_write(*s->svc, s->handle, s->buf, n) < 0) {
      fail(s);
    } else {
      s->written += n;
    }
    s->line_open = s->buf[n - 1] != '\n';
  }
  if (s->failed) n = s->used;  // a failed stream drops what it holds
  std::memmove(s->buf, s->buf + n, s->used - n);
  s->used -= n;
}

// A read that failed ends the input there.
void fail(in_stream* s) {
  s->at_end = true;
  if (s->failed) return;
  s->failed = true;
  const char* why = os_last_error(*s->svc);
  std::strncpy(s->reason, why ? why : "", sizeof s->reason - 1);
}

void drain(out_stream* s) { hand_over(s, s->used); }

// Hands over the bytes up to the next multiple of stream_buffer_size of
// all bytes written, or all there are when they end before it.
void hand_over_unit(out_stream* s) {
  const size_t k = stream_buffer_size - static_cast<size_t>(s->written % stream_buffer_size);
  hand_over(s, k < s->used ? k : s->used);
}

void put(out_stream* s, const char* p, size_t n) {
  while (n > 0) {
    while (s->used >= stream_buffer_size) hand_over_unit(s);
    size_t room = stream_buffer_size - s->used;
    size_t k = n < room ? n : room;
    std::memcpy(s->buf + s->used, p, k);
    s->used += k;
    p += k;
    n -= k;
  }
}

}  // namespace

void out_attach(out_stream* s, const services& svc, int handle) {
  s->svc = &svc;
  s->handle = handle;
  s->failed = false;
  s->reason[0] = '\0';
  s->used = 0;
  s->written = 0;
  s->line_open = false;
}

void out_text(out_stream* s, const char* p, size_t n) {
  const char* end = p + n;
  while (p < end) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!lf) {
      put(s, p, static_cast<size_t>(end - p));
      return;
    }
    put(s, p, static_cast<size_t>(lf - p));
    put(s, "\r\n", 2);
    p = lf + 1;
  }
}

void out_text(out_stream* s, const char* nul_terminated) {
  out_text(s, nul_terminated, std::strlen(nul_terminated));
}

void out_raw_slow(out_stream* s, const void* p, size_t n) {
  put(s, static_cast<const char*>(p), n);
}

void out_spaces(out_stream* s, long count) {
  while (count > 0) {
    while (s->used >= stream_buffer_size) hand_over_unit(s);
    size_t room = stream_buffer_size - s->used;
    size_t k = static_cast<size_t>(count) < room ? static_cast<size_t>(count) : room;
    std::memset(s->buf + s->used, ' ', k);
    s->used += k;
    count -= static_cast<long>(k);
  }
}

void out_make_room(out_stream* s, size_t n) {
  while (s->used + n > stream_buffer_size + stream_reserve) hand_over_unit(s);
}

bool out_flush(out_stream* s) {
  drain(s);
  return !s->failed;
}

bool out_close(out_stream* s) {
  drain(s);
  if (s->handle >= 0) {
    if (os_close(*s->svc, s->handle) != 0) fail(s);
    s->handle = -1;
  }
  return !s->failed;
}

void report_error(out_stream* console, std::initializer_list<const char*> pieces) {
  out_flush(console);
  const services& svc = *console->svc;
  const auto put_error = [&svc](const char* text) {
    os_write(svc, error_handle, text, std::strlen(text));
  };
  if (console->line_open) put_error("\n");
  put_error("quivan: ");
  for (const char* piece : pieces) put_error(piece);
  put_error("\n");
}

void in_attach(in_stream* s, const services& svc, int handle) {
  s->svc = &svc;
  s->handle = handle;
  s->at_end = false;
  s->pos = 0;
  s->len = 0;
  s->short_read = false;
  s->failed = false;
  s->reason[0] = '\0';
}

size_t in_read_line(in_stream* s, char* dst, size_t max) {
  size_t got = 0;
  while (got < max) {
    if (s->pos == s->len) {
      if (s->at_end || s->handle < 0) break;
      long n = os_read(*s->svc, s->handle, s->buf, stream_buffer_size);
      if (n <= 0) {
        if (n < 0) fail(s);
        s->at_end = true;
        break;
      }
      s->pos = 0;
      s->len = static_cast<size_t>(n);
      s->short_read = s->len < stream_buffer_size;
    }
    size_t avail = s->len - s->pos;
    size_t want = max - got;
    size_t k = avail < want ? avail : want;
    const char* from = s->buf + s->pos;
    const char* lf = static_cast<const char*>(std::memchr(from, '\n', k));
    if (lf) k = static_cast<size_t>(lf - from) + 1;
    std::memcpy(dst + got, from, k);
    got += k;
    s->pos += k;
    if (lf) break;
  }
  dst[got] = '\0';
  return got;
}

size_t in_fill_line_slow(in_stream* s, size_t max) {
  for (;;) {
    const size_t avail = s->len - s->pos;
    if (avail >= max) return avail;
    // After a short read the source may be a pipe or a terminal: a line
    // already at hand is taken rather than waiting for more.
    if ((s->short_read || s->at_end) && std::memchr(s->buf + s->pos, '\n', avail)) return avail;
    if (s->at_end || s->handle < 0) return avail;
    std::memmove(s->buf, s->buf + s->pos, avail);
    s->pos = 0;
    s->len = avail;
    const size_t want = stream_buffer_size;
    const long n = os_read(*s->svc, s->handle, s->buf + avail, want);
    if (n < 0) {
      fail(s);
    } else if (n == 0) {
      s->at_end = true;
    } else {
      s->len += static_cast<size_t>(n);
      s->short_read = static_cast<size_t>(n) < want;
    }
  }
}

void in_close(in_stream* s) {
  if (s->handle >= 0) os_close(*s->svc, s->handle);
  s->handle = -1;
}

}  // namespace qv
