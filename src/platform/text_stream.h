// SPDX-License-Identifier: Apache-2.0
// Buffered streams over platform handles.
//
// An out_stream is written in text mode (out_text: every LF goes out as
// CR LF, every other byte unchanged) or raw (out_raw: bytes as they are).
// The first failed write marks the stream failed and keeps the system's
// reason; later writes are dropped. An in_stream reads raw bytes; a failed
// read ends its bytes like the end of the file, marks it failed and keeps
// the system's reason.
//
// Bytes go to and come from the handle stream_buffer_size at a time, at
// offsets that are multiples of it, whole large pages of the system's file
// cache. Beyond those bytes each buffer has stream_reserve bytes of room
// for writers that use out_room and for the rest of a line that
// in_fill_line keeps, and then stream_slack bytes, so that a writer may
// store, and a reader may load, 64 bytes at a time across the end of the
// bytes that count.
//
// A stream keeps the services record it was attached with and reaches its
// handle only through it; the record must outlive the stream's use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/services.h"

namespace qv {

inline constexpr size_t stream_buffer_size = 64 * 1024;
inline constexpr size_t stream_reserve = 8 * 1024;
inline constexpr size_t stream_slack = 64;

struct out_stream {
  const services* svc = nullptr;  // the services the handle belongs to
  int handle = -1;               // -1 while closed
  bool failed = false;           // a write or the close failed
  char reason[128] = {};         // the system's reason for the failure
  size_t used = 0;               // bytes waiting in buf
  uint64_t written = 0;          // bytes handed to the handle so far
  bool line_open = false;        // the last byte handed over was not an LF
  char buf[stream_buffer_size + stream_reserve + stream_slack];
};

struct in_stream {
  const services* svc = nullptr;  // the services the handle belongs to
  int handle = -1;               // -1 while closed
  bool at_end = false;           // end of file or a failed read seen
  bool failed = false;           // a read failed: the bytes before it are all there are
  char reason[128] = {};         // the system's reason for the failure
  size_t pos = 0;                // next byte in buf
  size_t len = 0;                // bytes in buf
  bool short_read = false;       // the last read gave less than was asked
  char buf[stream_buffer_size + stream_reserve + stream_slack];
};

void out_attach(out_stream* s, const services& svc, int handle);
void out_text(out_stream* s, const char* p, size_t n);
void out_text(out_stream* s, const char* nul_terminated);
void out_raw_slow(out_stream* s, const void* p, size_t n);
inline void out_raw(out_stream* s, const void* p, size_t n) {
  if (s->used + n <= stream_buffer_size) {
    std::memcpy(s->buf + s->used, p, n);
    s->used += n;
  } else {
    out_raw_slow(s, p, n);
  }
}
void out_spaces(out_stream* s, long count);  // count <= 0 writes nothing
// Hands the buffered bytes to the handle. False when the stream has failed.
bool out_flush(out_stream* s);
// Makes room for n <= stream_reserve bytes at s->buf + s->used, handing
// buffered bytes to the handle when they do not fit. The caller writes
// there directly and raises `used`, which may then pass stream_buffer_size.
void out_make_room(out_stream* s, size_t n);
inline void out_room(out_stream* s, size_t n) {
  if (s->used + n > stream_buffer_size + stream_reserve) out_make_room(s, n);
}
// True when the last byte written to the stream, waiting or handed over,
// was not an LF.
inline bool out_line_open(const out_stream* s) {
  return s->used ? s->buf[s->used - 1] != '\n' : s->line_open;
}
// Flushes and closes. False when the stream has failed at any point.
bool out_close(out_stream* s);

// Writes "quivan: ", the pieces and a line end on the error handle. The
// console's text goes out first, so that both keep their order where they
// meet, and a line end goes first when the console's line is open. The
// console must be attached: its services write the error handle.
void report_error(out_stream* console, std::initializer_list<const char*> pieces);

void in_attach(in_stream* s, const services& svc, int handle);
// Reads the bytes up to and including the next LF, at most `max` of them,
// into dst and puts a NUL after them. Returns the count read; 0 at the end.
size_t in_read_line(in_stream* s, char* dst, size_t max);
// Makes the next line available in place at s->buf + s->pos: reads until
// the buffer holds `max` bytes (max <= stream_reserve), or an LF, or
// everything up to the end of the file. Returns the count available there,
// 0 at the end; the caller takes bytes with in_skip.
size_t in_fill_line_slow(in_stream* s, size_t max);
inline size_t in_fill_line(in_stream* s, size_t max) {
  const size_t avail = s->len - s->pos;
  return avail >= max ? avail : in_fill_line_slow(s, max);
}
inline void in_skip(in_stream* s, size_t n) { s->pos += n; }
void in_close(in_stream* s);

}  // namespace qv
