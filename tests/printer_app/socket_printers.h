// SPDX-License-Identifier: Apache-2.0
// Network printers on the loopback, for the application's socket://
// devices: a silent one that takes connections and reads nothing, and one
// that reads everything it is sent. Each listens with a small receive
// buffer, so that a job's writes to a printer that does not read soon
// fill the connection.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

namespace qvtest {

// A printer that takes connections and never reads a byte: a job's writes
// block once the connection's buffers are full.
class silent_printer {
 public:
  // Listens on `port` of 127.0.0.1, or on a free port when 0; port() is 0
  // when it cannot.
  explicit silent_printer(int port = 0);
  ~silent_printer();
  silent_printer(const silent_printer&) = delete;
  silent_printer& operator=(const silent_printer&) = delete;

  int port() const { return port_; }
  std::string uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }

  // Waits (bounded) until a job has connected and filled the connection:
  // the bytes that wait unread on it stop growing, so the job's writes
  // block. True when they did within `limit`.
  bool wait_until_full(std::chrono::steady_clock::duration limit);

 private:
  int listener_ = -1;
  int connection_ = -1;  // the job's, taken and never read
  int port_ = 0;
};

// A printer that takes every connection at once and reads each to its end
// on a thread of its own (the application may hold one open between jobs
// while a job opens another), until it is destroyed.
class reading_printer {
 public:
  // Listens on `port` of 127.0.0.1, or on a free port when 0; port() is 0
  // when it cannot.
  explicit reading_printer(int port = 0);
  ~reading_printer();
  reading_printer(const reading_printer&) = delete;
  reading_printer& operator=(const reading_printer&) = delete;

  int port() const { return port_; }
  std::string uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  // The bytes read so far, over every connection.
  std::size_t bytes_read() const { return read_; }

 private:
  void read_all();

  int listener_ = -1;
  int port_ = 0;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> read_{0};
};

}  // namespace qvtest
